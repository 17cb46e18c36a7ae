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

// Face and turn of a move code (see solver/pieces.h).
constexpr int8_t code_turn[3] = {1, 2, -1};

// Moves in the record at p, nb bytes wide, not marked 255 (format in
// solver/mtab.h): all 2*nb-1 but for the end marks, which fill the tail.
inline int record_length(const uint8_t* p, int nb)
{
    int n = 2 * nb - 1;
    for (int b = nb - 1; b >= 1; b--) {
        int v = p[b];
        if (v == 0xFF) {
            n -= 2;
            continue;
        }
        if (v >> 4 == 15)
            n--;
        break;
    }
    return n;
}

// Reads a record move by move, as move codes in the plan's frame.
struct record_reader {
    const uint8_t* p;
    int k = 0; // next move
    int face = 0; // face of the last move read

    int next()
    {
        int x;
        if (k == 0) {
            x = p[0];
            face = x / 3;
        } else {
            int v = p[(k + 1) / 2];
            x = k & 1 ? v & 15 : v >> 4;
            int f = x / 3;
            face = f < face ? f : f + 1;
            x = 3 * face + x % 3;
        }
        k++;
        CHECK_FACE(face);
        return x;
    }
};

// The codes orientation k sees for the pieces of stage S, turned by the
// moves (plan frame) of the stages before it.
template <int S> void stage_pieces(const pieces& p, int k, const uint8_t* mv, int n, uint8_t* cc, uint8_t* ec)
{
#pragma GCC unroll 3
    for (int i = plan_cn[S + 1]; i < plan_cn[S]; i++) {
        int x = corner_seen(p, k, i);
        for (int m = 0; m < n; m++)
            x = pt.cmove[mv[m]][x];
        cc[i] = uint8_t(x);
    }
#pragma GCC unroll 3
    for (int j = plan_en[S + 1]; j < plan_en[S]; j++) {
        int x = edge_seen(p, k, j);
        for (int m = 0; m < n; m++)
            x = pt.emove[mv[m]][x];
        ec[j] = uint8_t(x);
    }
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
    uint8_t mv[max_stage_moves]; // the moves of the stages so far, plan frame
    int n_mv = 0;
    for (; s <= 3; s++) {
        const int i = seen_index(s, p, k, mv, n_mv);
        if (i == 0)
            continue; // stage already home
        const mtab& t = mt[s];
        CHECK(0 <= i && i < t.sz);
        const uint8_t* data = t.data;
        CHECK(data != __null);
        record_reader rec {data + (i - 1) * t.nb};
        CHECK(rec.p[0] != 255); // no record of the tables is marked 255
        const int n = record_length(rec.p, t.nb);
        // Each recorded move grows the list by at most one entry; a stage
        // that might not fit in the list is refused like one over the limit.
        if (c.mv_n + n > cube::max_moves)
            return false;
        uint8_t* out = mv + n_mv;
        int m = 0;
        for (int appended = 0; m < n && appended < 2; m++) {
            out[m] = uint8_t(rec.next());
            const int before = c.mv_n;
            c.add_move(fwd[out[m] / 3], code_turn[out[m] % 3]);
            appended += c.mv_n > before;
        }
        if (c.mv_n + (n - m) > limit)
            return false;
        for (; m < n; m++) {
            out[m] = uint8_t(rec.next());
            c.mv_f[c.mv_n] = fwd[out[m] / 3];
            c.mv_r[c.mv_n] = code_turn[out[m] % 3];
            c.mv_n++;
        }
        if (s == 3)
            return true; // nothing reads the pieces after the last stage
        if (Facelets)
            for (m = 0; m < n; m++)
                c.rot(fwd[out[m] / 3], code_turn[out[m] % 3]);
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
