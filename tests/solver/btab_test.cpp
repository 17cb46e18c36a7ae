// The breadth table and the start-up analysis: the published counts, the
// enumeration's own work, the meaning of every set bit, and the table's own
// bit handling.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "cube/move_code.h"
#include "solver/btab.h"
#include "solver/cube_idx.h"
#include "tablegen/placement.h"

namespace {

// One analysis per test process (bt and the analysis' own table keep their
// marks, so a second run would prune everything).
class Analysis : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static bool done = false;
        if (done)
            return;
        done = true;
        cube c;
        c.banalyse(5);
        left_solved = c.solved() && c.mv_n == 0;
    }
    static bool left_solved;
};
bool Analysis::left_solved;

// The enumeration's own work: the moves it tries, one stage-0 index each. A
// different analysis that fills the same table may try fewer: this figure
// changes with it, the table's counts below do not.
TEST_F(Analysis, WorkOfThisEnumeration)
{
    EXPECT_EQ(ba_counts.moves, 236862);
}

TEST_F(Analysis, PublishedCounts)
{
    EXPECT_TRUE(left_solved);
    // One zero-second sleep per move tried at each of the 18 one-move nodes:
    // the start-up's only yields.
    EXPECT_EQ(ba_counts.sleeps, 270);
    int entries[5] = {}, bits[5] = {}, any = 0;
    for (int i = 0; i < bt.ne; i++) {
        bool some = false;
        for (int d = 1; d <= 5; d++) {
            unsigned g = bt.lookup(i, d);
            entries[d - 1] += g != 0;
            bits[d - 1] += __builtin_popcount(g);
            some |= g != 0;
        }
        any += some;
        // Bits 90..95 are never used.
        EXPECT_EQ(bt.data[12 * i + 11] >> 2, 0) << i;
    }
    const int want_entries[5] = {10, 100, 952, 8121, 52303};
    const int want_bits[5] = {18, 153, 1521, 14355, 125496};
    for (int d = 0; d < 5; d++) {
        EXPECT_EQ(entries[d], want_entries[d]) << "depth " << d + 1;
        EXPECT_EQ(bits[d], want_bits[d]) << "depth " << d + 1;
    }
    EXPECT_EQ(any, 52303);
}

// The last move's small table answers as group 1 of the whole table, for
// every entry: the ten it holds and all the others (empty).
TEST_F(Analysis, LastMoveSetsAreGroupOne)
{
    int held = 0;
    for (int i = 0; i < bt.ne; i++) {
        ASSERT_EQ(bt1.lookup(i), bt.lookup(i, 1)) << i;
        held += bt1.lookup(i) != 0;
    }
    EXPECT_EQ(held, 10);
}

TEST_F(Analysis, KnownEntries)
{
    EXPECT_EQ(bt.lookup(0, 1), 232967u); // the nine turns of F, U and L
    EXPECT_EQ(bt.lookup(0, 5), 262143u); // all 18 moves
    EXPECT_EQ(bt.lookup(211256, 1), 16384u); // after R: R' only
    EXPECT_EQ(bt.lookup(111801, 1), 32u); // after D: D' only
}

// Every placement of the stage-0 pieces, keyed by its stage-0 index, so that a
// cube can be built for any index.
std::vector<placement> stage0_cubes()
{
    std::vector<placement> by_index(sm.sz[0]);
    const int e[3] = {11, 10, 9};
    for (int cs = 0; cs < n_corners; cs++)
        for (int ct = 0; ct < 3; ct++)
            for (int s0 = 0; s0 < n_edges; s0++)
                for (int s1 = 0; s1 < n_edges; s1++)
                    for (int s2 = 0; s2 < n_edges; s2++) {
                        if (s0 == s1 || s0 == s2 || s1 == s2)
                            continue;
                        for (int fl = 0; fl < 8; fl++) {
                            placement p;
                            // The displaced pieces fill the slots left free, in order.
                            int next = 0;
                            for (int i = 0; i < n_corners; i++)
                                p.corner[i] = i == cs ? 7 : next++;
                            p.twist[cs] = ct;
                            int slot[3] = {s0, s1, s2};
                            next = 0;
                            for (int j = 0; j < n_edges; j++) {
                                int k = j == s0 ? 0 : j == s1 ? 1 : j == s2 ? 2 : -1;
                                p.edge[j] = k >= 0 ? e[k] : next++;
                            }
                            for (int k = 0; k < 3; k++)
                                p.flip[slot[k]] = fl >> k & 1;
                            by_index[cube_idx(p.make(), identity()).index(0)] = p;
                        }
                    }
    return by_index;
}

TEST_F(Analysis, EverySetBitLeadsOneStepBack)
{
    std::vector<placement> by_index = stage0_cubes();
    int checked = 0;
    for (int i = 0; i < bt.ne; i++)
        for (int d = 1; d <= 5; d++) {
            unsigned g = bt.lookup(i, d);
            if (g == 0)
                continue;
            cube base = by_index[i].make();
            ASSERT_EQ(cube_idx(base, identity()).index(0), i);
            for (int b = 0; b < 18; b++) {
                if (!(g >> b & 1))
                    continue;
                cube c = base;
                c.rot(move_face(b), move_turn(b));
                int j = cube_idx(c, identity()).index(0);
                if (d == 1)
                    EXPECT_EQ(j, 0) << i << " bit " << b;
                else
                    EXPECT_NE(bt.lookup(j, d - 1), 0u) << i << " depth " << d << " bit " << b;
                checked++;
            }
        }
    EXPECT_EQ(checked, 18 + 153 + 1521 + 14355 + 125496);
}

TEST(Btab, UpdateMarksOnce)
{
    btab t;
    EXPECT_EQ(t.sz, 12 * 253440);
    EXPECT_EQ(t.ne, 253440);
    EXPECT_EQ(t.lookup(7, 3), 0u);
    EXPECT_TRUE(t.update(7, 3, 4, 2));
    EXPECT_FALSE(t.update(7, 3, 4, 2));
    EXPECT_FALSE(t.update(7, 3, 4, -2)); // both half turns are code 1
    EXPECT_EQ(t.lookup(7, 3), 1u << (3 * 4 + 1));
    EXPECT_TRUE(t.update(7, 3, 4, -1));
    EXPECT_TRUE(t.update(7, 3, 4, 1));
    EXPECT_EQ(t.lookup(7, 3), 7u << (3 * 4));
    // Neighbouring groups and entries stay clear.
    EXPECT_EQ(t.lookup(7, 2), 0u);
    EXPECT_EQ(t.lookup(7, 4), 0u);
    EXPECT_EQ(t.lookup(6, 3), 0u);
    EXPECT_EQ(t.lookup(8, 3), 0u);
    // The last bit of the last entry.
    EXPECT_TRUE(t.update(253439, 5, 5, -1));
    EXPECT_EQ(t.lookup(253439, 5), 1u << 17);
    free(t.data); // a btab keeps its storage for good; this one is the test's
}

TEST(BtabDeath, Bounds)
{
    btab t;
    EXPECT_DEATH(t.update(253440, 1, 0, 1), "0 <= i && i < ne");
    EXPECT_DEATH(t.update(0, 6, 0, 1), "0 < mv && mv <= 5");
    EXPECT_DEATH(t.update(0, 0, 0, 1), "0 < mv && mv <= 5");
    EXPECT_DEATH(t.lookup(253440, 1), "0 <= o && o < sz");
    free(t.data);
    cube c;
    EXPECT_DEATH(c.banalyse(6), "depth <= 5");
}

} // namespace
