// Scrambling and the solvability check, through the real solver.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>

#include "tests/solver/defects.h"
#include "tests/solver/ready.h"

namespace {

class Validity : public ::testing::Test {
protected:
    static void SetUpTestSuite() { solver_ready(); }
};

TEST_F(Validity, UnreachableStatesFail)
{
    cube solved;
    EXPECT_EQ(solved.valid_positions(), 1);

    cube flipped; // edge U-F turned over in place
    flipped.set_edge(3, 0, 0);
    flipped.set_edge(0, 3, 3);
    EXPECT_EQ(flipped.valid_positions(), 0);

    cube twisted; // corner F-D-L turned a third in place
    int a = twisted.corner(0, 1), b = twisted.corner(1, 5), c = twisted.corner(5, 0);
    twisted.set_corner(0, 1, c);
    twisted.set_corner(1, 5, a);
    twisted.set_corner(5, 0, b);
    EXPECT_EQ(twisted.valid_positions(), 0);

    cube swapped; // edges U-F and U-R exchanged: an odd permutation
    swapped.set_edge(3, 0, 3);
    swapped.set_edge(0, 3, 4);
    swapped.set_edge(3, 4, 3);
    swapped.set_edge(4, 3, 0);
    EXPECT_EQ(swapped.valid_positions(), 0);

    // The same defects on a scrambled cube.
    std::mt19937 rng(3);
    for (int k = 0; k < 20; k++) {
        cube r = random_cube(rng, 40);
        EXPECT_EQ(r.valid_positions(), 1);
        cube f = r;
        int x = f.edge(1, 4), y = f.edge(4, 1);
        f.set_edge(1, 4, y);
        f.set_edge(4, 1, x);
        EXPECT_EQ(f.valid_positions(), 0);
        cube s = r; // exchange the pieces of two edge places
        int p = s.edge(2, 3), q = s.edge(3, 2), u = s.edge(5, 1), v = s.edge(1, 5);
        s.set_edge(2, 3, u);
        s.set_edge(3, 2, v);
        s.set_edge(5, 1, p);
        s.set_edge(1, 5, q);
        EXPECT_EQ(s.valid_positions(), 0);
    }
}

TEST_F(Validity, ValidPositionsChangesNothing)
{
    std::mt19937 rng(5);
    cube c = random_cube(rng, 30);
    c.add_move(4, 1);
    cube before = c;
    EXPECT_EQ(c.valid_positions(), 1);
    EXPECT_EQ(memcmp(&before, &c, sizeof c), 0);
}

// Every piece present once: each oriented edge (a, b) and each oriented
// corner (a, b, c) appears exactly once.
bool all_pieces(const cube& c)
{
    int edges[6][6] = {}, corners[6][6] = {};
    for (int a = 0; a < 6; a++)
        for (int b = 0; b < 6; b++) {
            if (!cm.adjacent(a, b))
                continue;
            int e0 = c.edge(a, b), e1 = c.edge(b, a);
            if (e0 > 5 || e1 > 5 || !cm.adjacent(e0, e1))
                return false;
            edges[e0][e1]++;
            int f = cm.get_remap(a, b).fmap(5);
            int c0 = c.corner(a, b), c1 = c.corner(b, f), c2 = c.corner(f, a);
            if (c0 > 5 || c1 > 5 || !cm.adjacent(c0, c1) || cm.get_remap(c0, c1).fmap(5) != c2)
                return false;
            corners[c0][c1]++;
        }
    for (int a = 0; a < 6; a++)
        for (int b = 0; b < 6; b++)
            if (cm.adjacent(a, b) && (edges[a][b] != 1 || corners[a][b] != 1))
                return false;
    return true;
}

TEST_F(Validity, ScrambleGivesAReachableCubeAndItsTurns)
{
    srand(42);
    cube prev;
    for (int k = 0; k < 50; k++) {
        cube c;
        c.scramble();
        ASSERT_LE(c.mv_n, 99);
        cube r;
        for (int i = 0; i < c.mv_n; i++)
            r.rot(c.mv_f[i], c.mv_r[i]);
        EXPECT_EQ(memcmp(r.facelet, c.facelet, sizeof c.facelet), 0) << k;
        EXPECT_TRUE(all_pieces(c)) << k;
        EXPECT_EQ(c.valid_positions(), 1) << k;
        EXPECT_FALSE(c.solved()) << k;
        EXPECT_NE(memcmp(prev.facelet, c.facelet, sizeof c.facelet), 0) << k;
        prev = c;
    }
    // The generator decides the result: the same seed, the same cube.
    srand(7);
    cube a;
    a.scramble();
    srand(7);
    cube b;
    b.scramble();
    EXPECT_EQ(memcmp(a.facelet, b.facelet, sizeof a.facelet), 0);
    EXPECT_EQ(a.mv_n, b.mv_n);
}

// cube::all_pieces against the count above, and against the piece check
// where it has nothing to repair (no letters "r" and "o"), on reachable
// cubes with facelets overwritten, exchanged or out of range.
TEST_F(Validity, AllPiecesAgreesWithTheCount)
{
    std::mt19937 rng(11);
    int whole = 0, broken = 0;
    for (int k = 0; k < 4000; k++) {
        cube c = random_cube(rng, 25);
        for (int n = int(rng() % 3); n > 0; n--) {
            const int f = int(rng() % 6), p = int(rng() % 8);
            if (rng() % 2)
                c.facelet[f][p] = uint8_t(rng() % (k % 10 == 0 ? 256 : 6));
            else
                std::swap(c.facelet[f][p], c.facelet[rng() % 6][rng() % 8]);
        }
        const bool want = all_pieces(c);
        ASSERT_EQ(c.all_pieces(), want) << k;
        cube v = c;
        memcpy(v.clr, "wbygkc", 6);
        EXPECT_EQ(v.valid_pieces(), want ? 1 : 0) << k;
        (want ? whole : broken)++;
    }
    EXPECT_GT(whole, 500);
    EXPECT_GT(broken, 500);
}

// Cubes no turns solve, through every budget: one without every piece gets
// an empty list at once, one with every piece a list that leaves it unsolved.
class Defects : public Validity, public ::testing::WithParamInterface<std::tuple<defects::defect, int>> { };

TEST_P(Defects, AreNeverSolvedAndNeverTripACheck)
{
    const defects::defect& d = std::get<0>(GetParam());
    const int budget = std::get<1>(GetParam());
    std::mt19937 rng(unsigned(budget) + 17);
    for (int k = 0; k < 2; k++) {
        cube c;
        d.apply(c);
        for (int t = 0; t < 30 * k; t++)
            c.rot(int(rng() % 6), int(rng() % 3) + 1);
        ASSERT_EQ(c.all_pieces(), d.all_pieces);
        ASSERT_EQ(all_pieces(c), d.all_pieces);
        const cube before = c;
        c.solve(budget);
        EXPECT_EQ(memcmp(before.facelet, c.facelet, sizeof c.facelet), 0);
        if (!d.all_pieces) {
            EXPECT_EQ(c.mv_n, 0);
        }
        EXPECT_LE(c.mv_n, cube::max_moves);
        EXPECT_FALSE(replay(before, c).solved());
        if (budget == 0) {
            EXPECT_EQ(before.valid_positions(), 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Budgets, Defects,
    testing::Combine(testing::ValuesIn(defects::table), testing::Values(0, 1, 3000)),
    [](const testing::TestParamInfo<Defects::ParamType>& i) {
        return std::string(std::get<0>(i.param).name) + "_" + std::to_string(std::get<1>(i.param));
    });

} // namespace
