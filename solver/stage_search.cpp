// Stage search: completes a cube whose stage-0 block is home (in the frame of
// an orientation) by one table record per remaining stage, on piece codes.
//
// Only the pieces a stage needs are looked at, and only when the stages
// before it were accepted: their codes as the orientation sees them, turned
// by the moves of the earlier stages (the orientation's frame is the plan's,
// so the moves apply as decoded). A record is decoded only as far as the
// length test needs: its first moves may merge into the end of the list, but
// once two of them have been appended every later one is appended too (no
// record holds moves that merge among themselves), so from there on the
// stage's length is known without reading the rest.
#include "cube/cube.h"
#include "solver/cube_idx.h"
#include "solver/effects.h"
#include "solver/mtab.h"
#include "solver/piece_codes.h"
#include "solver/search.h"

namespace {

// The codes orientation k sees for the pieces of stage S, turned by the
// moves (plan frame) of the stages before it: each move turns all of them.
template <int S> void stage_pieces(const pieces& p, int k, const uint8_t* mv, int n, uint8_t* cc, uint8_t* ec)
{
    constexpr int c0 = plan_cn[S + 1], nc = plan_cn[S] - c0;
    constexpr int e0 = plan_en[S + 1], ne = plan_en[S] - e0;
    uint8_t x[nc], y[ne];
    for (int i = 0; i < nc; i++)
        x[i] = uint8_t(corner_seen(p, k, c0 + i));
    for (int j = 0; j < ne; j++)
        y[j] = uint8_t(edge_seen(p, k, e0 + j));
    for (int m = 0; m < n; m++) {
        const uint8_t* cmv = pt.cmove[mv[m]];
        const uint8_t* emv = pt.emove[mv[m]];
        for (int i = 0; i < nc; i++)
            x[i] = cmv[x[i]];
        for (int j = 0; j < ne; j++)
            y[j] = emv[y[j]];
    }
    for (int i = 0; i < nc; i++)
        cc[c0 + i] = x[i];
    for (int j = 0; j < ne; j++)
        ec[e0 + j] = y[j];
}

template <digits D> int seen_index(int s, const pieces& p, int k, const uint8_t* mv, int n)
{
    uint8_t cc[n_corners], ec[n_edges];
    switch (s) {
    case 1:
        stage_pieces<1>(p, k, mv, n, cc, ec);
        return stage_index<1, D>(cc, ec);
    case 2:
        stage_pieces<2>(p, k, mv, n, cc, ec);
        return stage_index<2, D>(cc, ec);
    default:
        stage_pieces<3>(p, k, mv, n, cc, ec);
        return stage_index<3, D>(cc, ec);
    }
}

// Stages s..3 of the cube with pieces p through crm entry k, recorded in c's
// list. Facelets: also turn c's facelets by every stage but the last one
// processed, as the stage search's contract says (the whole-cube search
// never reads them).
template <bool Facelets> bool complete_stages(const pieces& p, int k, int limit, int s, cube& c)
{
    CHECK(1 <= s);
    sc_counts.stage_searches++;
    const int32_t* fwd = crm[k]->fwd;
    uint8_t mv[max_stage_moves + 1] = {}; // the moves of the stages so far, plan frame
    int n_mv = 0;
    for (; s <= last_stage; s++) {
        // The search's pieces are whole; a cube's own stage search checks.
        constexpr digits D = Facelets ? digits::checked : digits::unchecked;
        const int i = seen_index<D>(s, p, k, mv, n_mv);
        if (i == 0)
            continue; // stage already home
        const mtab& t = mt[s];
        CHECK(0 <= i && i < t.sz);
        const uint8_t* data = t.data;
        CHECK(data != nullptr);
        const uint8_t* rec = data + (i - 1) * t.nb;
        CHECK(rec[0] != no_record); // the tables mark no record so
        const int n = record_length(rec, t.nb);
        // Each recorded move grows the list by at most one entry; a stage
        // that might not fit in the list is refused like one over the limit.
        if (c.mv_n + n > cube::max_moves)
            return false;
        // The first moves (from the first two bytes) may merge into the
        // list; the rest are decoded only for a stage that fits.
        uint8_t* out = mv + n_mv;
        int have = n < 3 ? n : 3;
        record_codes(rec, have, out);
        int m = 0;
        for (int appended = 0; m < n && appended < 2; m++) {
            if (m == have) {
                record_codes(rec, n, out);
                have = n;
            }
            const int before = c.mv_n;
            c.add_move(fwd[move_parts.face[out[m]]], move_parts.turn[out[m]]);
            appended += c.mv_n > before;
        }
        if (c.mv_n + (n - m) > limit)
            return false;
        if (have < n)
            record_codes(rec, n, out);
        int len = c.mv_n;
        for (; m < n; m++) {
            c.mv_f[len] = fwd[move_parts.face[out[m]]];
            c.mv_r[len] = move_parts.turn[out[m]];
            len++;
        }
        c.mv_n = len;
        if (s == last_stage)
            return true; // nothing reads the pieces after the last stage
        if (Facelets)
            for (m = 0; m < n; m++)
                c.rot(fwd[move_parts.face[out[m]]], move_parts.turn[out[m]]);
        n_mv += n;
    }
    return true;
}

// The list a completion would build, as far as its length tests read it:
// `off` entries no test reads, then the last n entries (cube-frame faces,
// turns as quarter turns 1..3). A test that would need an entry below them
// gives up (the caller then decodes).
struct list_tail {
    static constexpr int cap = 6;
    int off;
    int n;
    int8_t f[cap], q[cap];

    int len() const { return off + n; }
    // Only the last two entries, (f0, q0) before (f1, q1), are kept.
    void keep(int len, int f0, int q0, int f1, int q1)
    {
        off = len - 2;
        n = 2;
        f[0] = int8_t(f0);
        q[0] = int8_t(q0);
        f[1] = int8_t(f1);
        q[1] = int8_t(q1);
    }
};

enum { gave_up = -1, merged = 0, appended = 1 };

// cube::add_move on the tail.
inline __attribute__((always_inline)) int tail_add(list_tail& t, int f, int q)
{
    const int o = opposite(f);
    int i = t.n;
    while (i > 0) {
        const int g = t.f[i - 1];
        if (g != f && g != o)
            break;
        i--;
        if (g == f) {
            const int s = (t.q[i] + q) & 3;
            if (s != 0) {
                t.q[i] = int8_t(s);
                return merged;
            }
            t.n--;
            for (; i < t.n; i++) {
                t.f[i] = t.f[i + 1];
                t.q[i] = t.q[i + 1];
            }
            return merged;
        }
    }
    if ((i == 0 && t.off > 0) || t.n == list_tail::cap)
        return gave_up; // the entry below, or room, is not there
    t.f[t.n] = int8_t(f);
    t.q[t.n] = int8_t(q);
    t.n++;
    return appended;
}

// Cube-frame face of each move code per orientation (crm entry), and its
// quarter turns.
struct frame_moves {
    int8_t face[n_remaps][n_move_codes];
    int8_t quarters[n_move_codes];
    constexpr frame_moves()
        : face()
        , quarters()
    {
        for (int k = 0; k < n_remaps; k++)
            for (int m = 0; m < n_move_codes; m++)
                face[k][m] = int8_t(offs.fwd[face_pair(crm_pairs[k][0], crm_pairs[k][1])][move_face(m)]);
        for (int m = 0; m < n_move_codes; m++)
            quarters[m] = int8_t(m % 3 + 1);
    }
};
constexpr frame_moves frame;

// The record's first moves on the tail, as cube::add_move merges them; then
// complete_stages' length test. The head gives the first three moves; the
// record is decoded only when all of them merged.
verdict merge_stage(list_tail& t, record_head h, const uint8_t* rec, const int8_t* face, int limit, int& rest)
{
    const int n = h.length();
    CHECK(1 <= n && n <= max_record_moves);
    uint8_t code[32]; // room for any length a head can hold, as the compiler sees it
    const int have = n < 3 ? n : 3;
    for (int k = 0; k < have; k++)
        code[k] = uint8_t(h.move(k));
    int m = 0, added = 0;
    for (; m < have && added < 2; m++) {
        const int a = tail_add(t, face[code[m]], frame.quarters[code[m]]);
        if (a == gave_up)
            return verdict::unknown;
        added += a;
    }
    if (added < 2 && m < n) {
        // Rare: the first moves all merged. The rest, one by one.
        record_codes(rec, n, code);
        for (; m < n && added < 2; m++) {
            const int a = tail_add(t, face[code[m]], frame.quarters[code[m]]);
            if (a == gave_up)
                return verdict::unknown;
            added += a;
        }
    }
    rest = n - m;
    return t.len() + rest > limit ? verdict::refused : verdict::fits;
}

// The end of that list in registers: its length and its last two entries,
// (f1, q1) before (f2, q2). A face of -1 is an entry the list does not have
// (it is shorter), -2 one no test reads (not known here).
struct list_end {
    int len;
    int f1, q1, f2, q2;

    void keep(int n, int a, int qa, int b, int qb)
    {
        len = n;
        f1 = a;
        q1 = qa;
        f2 = b;
        q2 = qb;
    }
    // The list ends in the last two moves of the record with head h, at
    // length n (face and quarters as tail_stage reads them).
    __attribute__((always_inline)) void keep_record_end(
        int n, record_head h, const int8_t* face, const int8_t* quarters)
    {
        keep(n, face[h.before_last()], quarters[h.before_last()], face[h.last()], quarters[h.last()]);
    }
};

// The general merge on the list end: through a list_tail of the entries
// known, and back. Before the first record the end is the working list w's,
// so up to four of its entries are known; later only the end's two.
verdict merge_end(
    list_end& e, record_head h, const uint8_t* rec, const int8_t* face, int limit, int& rest, const cube* w)
{
    list_tail t;
    if (w) {
        t.n = w->mv_n < 4 ? w->mv_n : 4;
        t.off = w->mv_n - t.n;
        for (int x = 0; x < t.n; x++) {
            t.f[x] = int8_t(w->mv_f[t.off + x]);
            t.q[x] = int8_t(w->mv_r[t.off + x] & 3);
        }
    } else {
        t.n = e.f2 < 0 ? 0 : e.f1 < 0 ? 1 : 2;
        t.off = e.len - t.n;
        if (t.n == 2) {
            t.f[0] = int8_t(e.f1);
            t.q[0] = int8_t(e.q1);
        }
        if (t.n >= 1) {
            t.f[t.n - 1] = int8_t(e.f2);
            t.q[t.n - 1] = int8_t(e.q2);
        }
    }
    const verdict v = merge_stage(t, h, rec, face, limit, rest);
    const int unknown_face = t.off > 0 ? -2 : -1;
    e.len = t.len();
    e.f2 = t.n >= 1 ? t.f[t.n - 1] : unknown_face;
    e.q2 = t.n >= 1 ? t.q[t.n - 1] : 0;
    e.f1 = t.n >= 2 ? t.f[t.n - 2] : t.n == 1 ? unknown_face : -2;
    e.q1 = t.n >= 2 ? t.q[t.n - 2] : 0;
    return v;
}

// A record appended whole to the list end: nothing of it merges.
template <bool Last>
inline __attribute__((always_inline)) verdict appended_whole(
    list_end& e, record_head h, const int8_t* face, const int8_t* quarters, int limit)
{
    const int len = e.len;
    const int n = h.length();
    if (len + n > limit)
        return verdict::refused;
    if (!Last) {
        if (n >= 2)
            e.keep_record_end(len + n, h, face, quarters);
        else
            e.keep(len + 1, e.f2, e.q2, face[h.move(0)], quarters[h.move(0)]);
    }
    return verdict::fits;
}

// A record whose first moves leave the list one entry shorter than
// appended whole (a move merged without cancelling, when `merges`): the list
// then ends in the record's last two moves when it has at least k, else as
// short_end(n) keeps it. True with the verdict in v; false when nothing
// merges that way.
template <bool Last, class Short>
inline __attribute__((always_inline)) bool one_merged(list_end& e, record_head h, const int8_t* face,
    const int8_t* quarters, int limit, bool merges, int k, verdict& v, Short short_end)
{
    if (!merges)
        return false;
    const int len = e.len;
    const int n = h.length();
    v = len + n - 1 > limit ? verdict::refused : verdict::fits;
    if (!Last && v == verdict::fits) {
        if (n >= k)
            e.keep_record_end(len + n - 1, h, face, quarters);
        else
            short_end(n);
    }
    return true;
}

// The common cases of a stage's record on a list end that has a last entry,
// decided from the list's last two entries and the record's first two moves:
// - its first move is on a face neither equal nor opposite to the list's
//   last one: nothing merges (its second move could only look past the
//   first to a face adjacent to it), the record is appended whole;
// - on the last entry's face, without cancelling it: that entry takes the
//   move, and the next two moves are appended (each is on a face adjacent
//   to the one before it or opposite to it with a different face behind);
// - on the face opposite the last entry, with a different face (or none)
//   before that entry: appended whole unless its second move returns to the
//   last entry's face.
// True with complete_stages' verdict in v; false for anything else, which
// the general merge decides.
template <bool Last>
inline __attribute__((always_inline)) bool common_case(
    list_end& e, record_head h, const int8_t* face, int limit, verdict& v)
{
    const int len = e.len;
    const int n = h.length();
    const int8_t* quarters = frame.quarters;
    const int c0 = h.move(0);
    const int g0 = face[c0];
    const int f2 = e.f2, f1 = e.f1;
    const int o2 = opposite(f2);
    if (g0 != f2 && g0 != o2) {
        v = appended_whole<Last>(e, h, face, quarters, limit);
        return true;
    }
    if (f1 == -2)
        return false;
    const int c1 = h.move(1);
    const int g1 = n >= 2 ? face[c1] : -1;
    if (g0 == f2) {
        const int s = (e.q2 + quarters[c0]) & 3;
        return one_merged<Last>(
            e, h, face, quarters, limit, s != 0 && !(g1 == o2 && f1 == g1), 3, v, [&](int m) {
                if (m == 2)
                    e.keep(len + 1, f2, s, g1, quarters[c1]);
                else
                    e.keep(len, f1, e.q1, f2, s);
            });
    }
    if (f1 != g0 && g1 != f2) {
        v = appended_whole<Last>(e, h, face, quarters, limit);
        return true;
    }
    if (f1 != g0) {
        // Its second move returns to the last entry's face and takes that
        // entry's place behind the first, without cancelling it; the third
        // move is adjacent to the first (a record has no face on both sides
        // of its opposite), so from there on all is appended.
        const int s = (e.q2 + quarters[c1]) & 3;
        return one_merged<Last>(e, h, face, quarters, limit, s != 0, 4, v, [&](int m) {
            if (m == 3)
                e.keep(len + 2, g0, quarters[c0], face[h.move(2)], quarters[h.move(2)]);
            else
                e.keep(len + 1, f2, s, g0, quarters[c0]);
        });
    }
    if (g1 == f2)
        return false;
    // On the face before the last entry, across it: that entry takes the
    // move without cancelling; the next two are appended (the second is
    // adjacent to the last entry, the third cannot return behind it).
    const int s = (e.q1 + quarters[c0]) & 3;
    return one_merged<Last>(e, h, face, quarters, limit, s != 0, 3, v, [&](int m) {
        if (m == 2)
            e.keep(len + 1, f2, e.q2, g1, quarters[c1]);
        else
            e.keep(len, f1, s, f2, e.q2);
    });
}

// One stage's record (head h; the record itself at rec) on the list end,
// with complete_stages' tests: the common cases, else the general merge.
// Room: the list before the first stage leaves room for the longest records
// of all three, so no stage can overflow it.
template <bool Last, bool Room>
inline __attribute__((always_inline)) verdict tail_stage(
    list_end& e, record_head h, const uint8_t* rec, const int8_t* face, int limit, const cube* w = nullptr)
{
    if (!Room && e.len + h.length() > cube::max_moves)
        return verdict::refused;
    verdict v;
    if (e.f2 >= 0 && common_case<Last>(e, h, face, limit, v))
        return v;
    int rest;
    // Through a copy: the end itself stays in registers, where the common
    // cases keep it, instead of in memory for the general merge's sake.
    list_end m = e;
    v = merge_end(m, h, rec, face, limit, rest, w);
    e = m;
    if (v != verdict::fits || Last)
        return v;
    if (rest > 0) // appended unmerged: the list ends in the record's last two
        e.keep_record_end(e.len + rest, h, face, frame.quarters);
    return verdict::fits;
}

} // namespace

work_end end_of(const cube& w)
{
    const int n0 = w.mv_n;
    return work_end {n0, n0 >= 2 ? w.mv_f[n0 - 2] : -1, n0 >= 2 ? w.mv_r[n0 - 2] & 3 : 0,
        n0 >= 1 ? w.mv_f[n0 - 1] : -1, n0 >= 1 ? w.mv_r[n0 - 1] & 3 : 0};
}

namespace {

template <bool Room>
verdict foresee_stages(const pieces& p, int k, int limit, const cube& w, const work_end& end)
{
    const int8_t* face = frame.face[k];
    list_end t;
    t.keep(end.len, end.f1, end.q1, end.f2, end.q2);
    uint8_t cc[n_corners], ec[n_edges];
    // Stage 1: its pieces as the orientation sees them. (A stage has at most
    // three corners and three edges: the loops over them are unrolled.)
#pragma GCC unroll 3
    for (int i = plan_cn[2]; i < plan_cn[1]; i++)
        cc[i] = uint8_t(corner_seen(p, k, i));
#pragma GCC unroll 3
    for (int j = plan_en[2]; j < plan_en[1]; j++)
        ec[j] = uint8_t(edge_seen(p, k, j));
    const int i1 = stage_index<1, digits::unchecked>(cc, ec);
    const record_effect<1>& e1 = eff1[i1];
    if (i1 != 0) {
        const verdict v = tail_stage<false, Room>(t, e1.head, mtd1 + (i1 - 1) * mtb[1], face, limit, &w);
        if (v != verdict::fits)
            return v;
    }
    // Stage 2: its pieces after stage 1's record.
#pragma GCC unroll 3
    for (int i = plan_cn[3]; i < plan_cn[2]; i++)
        cc[i] = uint8_t(e1.corner(corner_seen(p, k, i)));
#pragma GCC unroll 3
    for (int j = plan_en[3]; j < plan_en[2]; j++)
        ec[j] = uint8_t(e1.edge(edge_seen(p, k, j)));
    const int i2 = stage_index<2, digits::unchecked>(cc, ec);
    const record_effect<2>& e2 = eff2[i2];
    if (i2 != 0) {
        const verdict v = tail_stage<false, Room>(t, e2.head, mtd2 + (i2 - 1) * mtb[2], face, limit);
        if (v != verdict::fits)
            return v;
    }
    // Stage 3: its pieces after both records.
#pragma GCC unroll 3
    for (int i = plan_cn[4]; i < plan_cn[3]; i++)
        cc[i] = uint8_t(e2.corner(e1.corner(corner_seen(p, k, i))));
#pragma GCC unroll 3
    for (int j = plan_en[4]; j < plan_en[3]; j++)
        ec[j] = uint8_t(e2.edge(e1.edge(edge_seen(p, k, j))));
    const int i3 = stage_index<3, digits::unchecked>(cc, ec);
    if (i3 != 0) {
        const uint8_t* rec = mtd3 + (i3 - 1) * mtb[3];
        return tail_stage<true, Room>(t, head_front(rec, mtb[3]), rec, face, limit);
    }
    // Stages home from some point on: the list as it stands.
    return t.len <= limit ? verdict::fits : verdict::refused;
}

} // namespace

verdict foresee(const pieces& p, int k, int limit, const cube& w, const work_end& end)
{
    // The whole-cube search's lists always leave that room (cube::solve(int)).
    if (end.len + max_stage_moves <= cube::max_moves)
        return foresee_stages<true>(p, k, limit, w, end);
    return foresee_stages<false>(p, k, limit, w, end);
}

bool complete(const pieces& p, int k, int limit, int s, cube& c)
{
    return complete_stages<false>(p, k, limit, s, c);
}

bool cube::solve(const remap& rm, int limit, int s)
{
    int k = 0;
    while (k < n_remaps && crm[k] != &rm)
        k++;
    CHECK(k < n_remaps);
    pieces p;
    read_pieces(*this, p);
    return complete_stages<true>(p, k, limit, s, *this);
}
