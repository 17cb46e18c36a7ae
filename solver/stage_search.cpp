// Stage search: completes a cube whose stage-0 block is home (in the frame of
// an orientation) by one table record per remaining stage.
#include "cube/cube.h"
#include "solver/cube_idx.h"
#include "solver/mtab.h"
#include "solver/search.h"

namespace {

// Turn code to turn: 0 -> +1, 1 -> 2, 2 -> -1.
inline int code_turn(int code)
{
    return (code + 2) % 4 - 1;
}

} // namespace

bool cube::solve(const remap& rm, int limit, int s)
{
    CHECK(1 <= s);
    sc_counts.stage_searches++;
    int mf[max_record_moves], mr[max_record_moves];
    for (; s <= 3; s++) {
        int i = cube_idx(*this, rm).index(s);
        if (i == 0)
            continue; // stage already home
        const mtab& t = mt[s];
        const int sz = t.sz;
        CHECK(0 <= i && i < sz);
        const uint8_t* data = t.data;
        CHECK(data != __null);
        // Record i-1, nb bytes:
        //
        //   byte 0        bytes 1 .. nb-1, two moves each
        //   +----------+  +-----------+-----------+
        //   | 3f + code|  | hi: k + 1 | lo: k     |   k odd
        //   +----------+  +-----------+-----------+
        //
        // A nibble is 3f' + code, f' skipping the previous move's face;
        // 15 ends the sequence. A full record has no end mark.
        const int nb = t.nb;
        const uint8_t* p = data + (i - 1) * nb;
        int b = p[0];
        CHECK(b != 255);
        mf[0] = b / 3;
        mr[0] = code_turn(b % 3);
        int n = 1;
        int byte = 0;
        for (int k = 1; k <= 2 * nb - 2; k++) {
            int v;
            if (k & 1) {
                byte = p[(k + 1) / 2];
                v = byte & 15;
            } else {
                v = byte >> 4;
            }
            if (v == 15)
                break;
            int f = v / 3;
            mf[k] = f < mf[k - 1] ? f : f + 1;
            mr[k] = code_turn(v % 3);
            n = k + 1;
        }
        // Each recorded move grows the list by at most one entry; a stage
        // that might not fit in the list is refused like one over the limit.
        if (mv_n + n > max_moves)
            return false;
        for (int k = 0; k < n; k++) {
            mf[k] = rm.fmap(mf[k]);
            add_move(mf[k], mr[k]);
        }
        if (mv_n > limit)
            return false;
        if (s == 3)
            return true; // nothing reads the facelets after the last stage
        for (int k = 0; k < n; k++)
            rot(mf[k], mr[k]);
    }
    return true;
}
