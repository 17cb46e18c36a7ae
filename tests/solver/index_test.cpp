// The stage index: examples, and a one-to-one numbering of every stage's
// placements.
#include <gtest/gtest.h>

#include <vector>

#include "solver/cube_idx.h"
#include "tests/solver/placements.h"

namespace {

int index_after(std::vector<std::pair<int, int>> turns, int s)
{
    cube c;
    for (auto& t : turns)
        c.rot(t.first, t.second);
    return cube_idx(c, identity()).index(s);
}

TEST(Index, SolvedIsZeroThroughEveryOrientation)
{
    cube c;
    for (int k = 0; k < n_remaps; k++)
        for (int s = 0; s < n_stages; s++)
            EXPECT_EQ(cube_idx(c, *crm[k]).index(s), 0) << k << " " << s;
}

TEST(Index, SingleTurns)
{
    struct row {
        int face, turn, stage, want;
    };
    const row rows[] = {
        {4, 1, 0, 211256},
        {4, -1, 0, 84700},
        {4, 2, 0, 158771},
        {1, 1, 0, 111801},
        {2, 1, 0, 64322},
        {0, 1, 0, 0},
        {3, 1, 0, 0},
        {5, 1, 0, 0},
        {0, 1, 1, 0},
        {0, 1, 2, 0},
        {0, 1, 3, 50192},
        {0, 2, 3, 15864},
        {0, -1, 3, 34904},
        {3, 1, 1, 17501},
        {5, 1, 1, 80680},
    };
    for (const row& r : rows)
        EXPECT_EQ(index_after({{r.face, r.turn}}, r.stage), r.want)
            << r.face << " " << r.turn << " " << r.stage;
}

TEST(Index, SeenThroughARotation)
{
    // Turning R and looking through the rotation that carries the plan's R
    // onto the cube's U is the same as turning U on the plan itself.
    const remap& rm = cm.get_remap(0, 4); // F->F, D->R, so R->U
    ASSERT_EQ(rm.fmap(4), 3);
    cube c;
    c.rot(3, 1);
    EXPECT_EQ(cube_idx(c, rm).index(0), 211256);
}

TEST(Index, EveryStageNumbersItsPlacementsOneToOne)
{
    for (int s = 0; s < n_stages; s++) {
        std::vector<int> seen(sm.sz[s], 0);
        test_solver::each_placement(s, [&](const placement& p) {
            int i = cube_idx(p.make(), identity()).index(s);
            ASSERT_TRUE(0 <= i && i < sm.sz[s]);
            seen[i]++;
        });
        int once = 0;
        for (int n : seen)
            once += n == 1;
        EXPECT_EQ(once, sm.sz[s]) << "stage " << s;
    }
}

// The code tables, read the plain way through each orientation's faces.
TEST(Index, CodesMatchTheFaceletsThroughEveryOrientation)
{
    cube c;
    const int seq[][2] = {{4, 1}, {3, 2}, {1, -1}, {2, 1}, {0, 1}, {5, 2}, {3, -1}, {4, 2}};
    for (auto& m : seq)
        c.rot(m[0], m[1]);
    for (int k = 0; k < n_remaps; k++) {
        const remap& r = *crm[k];
        cube_idx x(c, r);
        for (int i = 0; i < n_corners; i++) {
            int g0 = r.fmap(sm.cp0[i]), g1 = r.fmap(sm.cp1[i]), g2 = r.fmap(sm.cp2[i]);
            int a = c.corner(g0, g1), b = c.corner(g1, g2), d = c.corner(g2, g0);
            EXPECT_EQ(x.corner_code[a][b], 3 * i + 2) << k << " " << i;
            EXPECT_EQ(x.corner_code[b][d], 3 * i + 1) << k << " " << i;
            EXPECT_EQ(x.corner_code[d][a], 3 * i) << k << " " << i;
        }
        for (int j = 0; j < n_edges; j++) {
            int g0 = r.fmap(sm.ep0[j]), g1 = r.fmap(sm.ep1[j]);
            int u = c.edge(g0, g1), v = c.edge(g1, g0);
            EXPECT_EQ(x.edge_code[u][v], 2 * j + 1) << k << " " << j;
            EXPECT_EQ(x.edge_code[v][u], 2 * j) << k << " " << j;
        }
    }
}

TEST(Index, WorkedExampleAndBadStage)
{
    cube c;
    cube_idx x(c, identity());
    EXPECT_EQ(x.corner_code[2][1], 23); // corner B-D-R home in slot 7
    EXPECT_EQ(x.edge_code[2][1], 23); // edge B-D home in slot 11
    EXPECT_DEATH(x.index(4), "0 <= s && s < 4");
}

TEST(IndexDeath, EarlierStageNotHome)
{
    cube c;
    c.rot(2, 2); // B2 puts the B-U edge into the B-D slot
    EXPECT_DEATH(cube_idx(c, identity()).index(1), "0 <= ii && ii < m");
}

} // namespace
