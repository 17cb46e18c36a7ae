// The random generator of the scrambles: RND(n) draws 0..n-1, each about
// equally often, from the C library's generator, so the daemon's seeding
// (srandom, host/process.h) reaches the scrambles and a seed replays them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "cube/rnd.h"

namespace {

std::vector<int> draws(int n, int count)
{
    std::vector<int> v;
    for (int i = 0; i < count; i++)
        v.push_back(RND(n));
    return v;
}

TEST(Rnd, CoversTheRangeEvenly)
{
    srandom(42);
    int seen[6] = {};
    for (int r : draws(6, 6000)) {
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 6);
        seen[r]++;
    }
    // 1000 each on average, a standard deviation of about 29.
    for (int v = 0; v < 6; v++) {
        EXPECT_GT(seen[v], 850) << v;
        EXPECT_LT(seen[v], 1150) << v;
    }
    for (int r : draws(1, 100))
        EXPECT_EQ(r, 0);
}

TEST(Rnd, ASeedReplaysItsDrawsAndAnotherSeedDiffers)
{
    const unsigned seeds[] = {1, 42, 0x9e3779b9u};
    std::vector<std::vector<int>> first;
    for (unsigned s : seeds) {
        srandom(s);
        first.push_back(draws(6, 40));
        srandom(s);
        EXPECT_EQ(draws(6, 40), first.back()) << s;
    }
    EXPECT_NE(first[0], first[1]);
    EXPECT_NE(first[1], first[2]);
}

} // namespace
