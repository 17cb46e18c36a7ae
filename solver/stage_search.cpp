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
#include "solver/mtab.h"
#include "solver/pieces.h"
#include "solver/search.h"

namespace {

constexpr int max_stage_moves = 9 + 12 + 16; // longest records of stages 1, 2, 3

// Face and turn of each move code, as tables (cube/move_code.h).
struct move_split {
    int8_t face[n_move_codes], turn[n_move_codes];
    constexpr move_split()
        : face()
        , turn()
    {
        for (int m = 0; m < n_move_codes; m++) {
            face[m] = int8_t(move_face(m));
            turn[m] = int8_t(move_turn(m));
        }
    }
};
constexpr move_split split;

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

int seen_index(int s, const pieces& p, int k, const uint8_t* mv, int n)
{
    uint8_t cc[n_corners], ec[n_edges];
    switch (s) {
    case 1:
        stage_pieces<1>(p, k, mv, n, cc, ec);
        return stage_index<1>(cc, ec);
    case 2:
        stage_pieces<2>(p, k, mv, n, cc, ec);
        return stage_index<2>(cc, ec);
    default:
        stage_pieces<3>(p, k, mv, n, cc, ec);
        return stage_index<3>(cc, ec);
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
    uint8_t mv[max_stage_moves + 1]; // the moves of the stages so far, plan frame
    int n_mv = 0;
    for (; s <= 3; s++) {
        const int i = seen_index(s, p, k, mv, n_mv);
        if (i == 0)
            continue; // stage already home
        const mtab& t = mt[s];
        CHECK(0 <= i && i < t.sz);
        const uint8_t* data = t.data;
        CHECK(data != __null);
        const uint8_t* rec = data + (i - 1) * t.nb;
        CHECK(rec[0] != 255); // no record of the tables is marked 255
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
            c.add_move(fwd[split.face[out[m]]], split.turn[out[m]]);
            appended += c.mv_n > before;
        }
        if (c.mv_n + (n - m) > limit)
            return false;
        if (have < n)
            record_codes(rec, n, out);
        int len = c.mv_n;
        for (; m < n; m++) {
            c.mv_f[len] = fwd[split.face[out[m]]];
            c.mv_r[len] = split.turn[out[m]];
            len++;
        }
        c.mv_n = len;
        if (s == 3)
            return true; // nothing reads the pieces after the last stage
        if (Facelets)
            for (m = 0; m < n; m++)
                c.rot(fwd[split.face[out[m]]], split.turn[out[m]]);
        n_mv += n;
    }
    return true;
}

} // namespace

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
