// The stage plan.
#include <gtest/gtest.h>

#include "cube/cube_map.h"
#include "solver/solve_map.h"

namespace {

TEST(Plan, CountsSizesAndSlots)
{
    // Entry k counts the slots still free when stage k starts, so stage k places cn[k] - cn[k + 1]
    // corners and en[k] - en[k + 1] edges.
    const int cn[6] = {8, 7, 6, 4, 1, 0}, en[6] = {12, 9, 6, 4, 1, 0};
    for (int k = 0; k < 6; k++) {
        // Read from the array itself, since get_cn refuses k = 5.
        EXPECT_EQ(sm.cn[k], cn[k]);
        EXPECT_EQ(sm.en[k], en[k]);
    }
    // One corner in 8 slots with 3 twists, and three edges with 2 flips each: 8 * 3 * (12 * 11 *
    // 10) * 8 = 253440.
    EXPECT_EQ(sm.get_sz(0), 253440);
    EXPECT_EQ(sm.get_sz(1), 84672);
    EXPECT_EQ(sm.get_sz(2), 32400);
    // Three corners and three edges give 648 * 192 = 124416 arrangements; only the half with
    // matching corner and edge parity is reachable.
    EXPECT_EQ(sm.get_sz(3), 62208);
    const int corners[8][3]
        = {{0, 5, 3}, {0, 4, 1}, {0, 3, 4}, {0, 1, 5}, {2, 5, 1}, {2, 4, 3}, {2, 3, 5}, {2, 1, 4}};
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(sm.get_cp0(i), corners[i][0]) << i;
        EXPECT_EQ(sm.get_cp1(i), corners[i][1]) << i;
        EXPECT_EQ(sm.get_cp2(i), corners[i][2]) << i;
    }
    const int edges[12][2]
        = {{0, 5}, {0, 4}, {0, 3}, {0, 1}, {5, 1}, {4, 3}, {3, 5}, {2, 5}, {2, 3}, {1, 4}, {2, 4}, {2, 1}};
    for (int j = 0; j < 12; j++) {
        EXPECT_EQ(sm.get_ep0(j), edges[j][0]) << j;
        EXPECT_EQ(sm.get_ep1(j), edges[j][1]) << j;
    }
}

TEST(Plan, SlotsAreRealPiecesInOneRotationalSense)
{
    // The & 3 wraps from the last neighbour to the first; an a that does not border f gives false.
    auto follows = [](int f, int a, int b) { // b follows a clockwise around f
        for (int d = 0; d < 4; d++)
            if (cm.dir(f, d) == a)
                return cm.dir(f, (d + 1) & 3) == b;
        return false;
    };
    for (int i = 0; i < 8; i++) {
        int f0 = sm.cp0[i], f1 = sm.cp1[i], f2 = sm.cp2[i];
        EXPECT_TRUE(follows(f0, f1, f2)) << i;
        EXPECT_TRUE(follows(f1, f2, f0)) << i;
        EXPECT_TRUE(follows(f2, f0, f1)) << i;
        // A mask ignores order, so a corner listed again from another starting face is still
        // caught: {0, 5, 3} and {5, 3, 0} both give 41.
        auto faces = [](int k) { return (1 << sm.cp0[k]) | (1 << sm.cp1[k]) | (1 << sm.cp2[k]); };
        for (int k = 0; k < i; k++) // eight different corners
            EXPECT_NE(faces(k), faces(i)) << i << " " << k;
    }
    for (int j = 0; j < 12; j++) {
        EXPECT_TRUE(cm.adjacent(sm.ep0[j], sm.ep1[j])) << j;
        for (int k = 0; k < j; k++) {
            bool same = (sm.ep0[k] == sm.ep0[j] && sm.ep1[k] == sm.ep1[j])
                || (sm.ep0[k] == sm.ep1[j] && sm.ep1[k] == sm.ep0[j]);
            EXPECT_FALSE(same) << j << " " << k;
        }
    }
}

TEST(PlanDeath, AccessorRanges)
{
    EXPECT_DEATH(sm.get_sz(4), "0 <= s && s < 4");
    // The bound is one higher than for get_sz, because stage 3's piece count needs entry 4.
    EXPECT_DEATH(sm.get_cn(5), "0 <= s && s <= 4");
    EXPECT_DEATH(sm.get_cp0(8), "check failed: 0 <= i && i < ");
    EXPECT_DEATH(sm.get_ep1(-1), "check failed: 0 <= i && i < ");
}

} // namespace
