// The random generator of the scrambles: RND(n) draws 0..n-1, each of them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "cube/rnd.h"

namespace {

TEST(Rnd, CoversExactlyTheRange)
{
    // A seed of its own each run, as the daemon seeds it.
    srand(unsigned(time(nullptr)));
    int seen[6] = {};
    for (int i = 0; i < 6000; i++) {
        const int r = RND(6);
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 6);
        seen[r]++;
    }
    for (int v = 0; v < 6; v++)
        EXPECT_GT(seen[v], 0) << v;
    for (int i = 0; i < 100; i++)
        EXPECT_EQ(RND(1), 0);
}

} // namespace
