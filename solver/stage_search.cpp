// Stage search: completes a cube whose stage-0 block is home (in the frame of
// an orientation) by one table record per remaining stage.
#include "cube/cube.h"
#include "solver/cube_idx.h"
#include "solver/mtab.h"
#include "solver/search.h"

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
        // Record i-1, decoded in place (format in solver/mtab.h).
        const int n = decode_record(data + (i - 1) * t.nb, t.nb, mf, mr);
        CHECK(n != 0); // no record of the tables is marked 255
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
