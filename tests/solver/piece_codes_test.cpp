// Piece codes against the facelet model: every move on every piece in every
// code, and every orientation's view of every piece in every code, compared
// with what cube::rot and cube_idx read from the facelets.
#include <gtest/gtest.h>

#include <random>

#include "solver/cube_idx.h"
#include "solver/piece_codes.h"
#include "tests/solver/ready.h"

namespace {

// Random reachable cubes until every piece has been seen in every code (the
// number of cubes needed is far below the bound; reaching it fails the test).
template <class F> void over_all_codes(F each)
{
    std::mt19937 rng(5);
    bool seen_c[n_corners][n_corner_codes] = {}, seen_e[n_edges][n_edge_codes] = {};
    int missing = n_corners * n_corner_codes + n_edges * n_edge_codes;
    for (int t = 0; t < 2000 && missing > 0; t++) {
        cube c = random_cube(rng, 30);
        pieces p;
        read_pieces(c, p);
        for (int i = 0; i < n_corners; i++)
            if (!seen_c[i][p.c[i]]) {
                seen_c[i][p.c[i]] = true;
                missing--;
            }
        for (int j = 0; j < n_edges; j++)
            if (!seen_e[j][p.e[j]]) {
                seen_e[j][p.e[j]] = true;
                missing--;
            }
        each(c, p);
    }
    EXPECT_EQ(missing, 0);
}

TEST(Pieces, SolvedIsHome)
{
    cube c;
    pieces p;
    read_pieces(c, p);
    for (int i = 0; i < n_corners; i++)
        EXPECT_EQ(p.c[i], 3 * i + 2);
    for (int j = 0; j < n_edges; j++)
        EXPECT_EQ(p.e[j], 2 * j + 1);
}

TEST(Pieces, EveryMoveMatchesTheFaceTurn)
{
    over_all_codes([](const cube& c, const pieces& p) {
        for (int m = 0; m < n_move_codes; m++) {
            cube t = c;
            t.rot(m / 3, m % 3 + 1);
            pieces want, got = turned(p, m);
            read_pieces(t, want);
            for (int i = 0; i < n_corners; i++)
                ASSERT_EQ(got.c[i], want.c[i]) << "move " << m << " corner " << i << " from " << int(p.c[i]);
            for (int j = 0; j < n_edges; j++)
                ASSERT_EQ(got.e[j], want.e[j]) << "move " << m << " edge " << j << " from " << int(p.e[j]);
        }
    });
}

TEST(Pieces, EveryOrientationSeesWhatItsIndexReads)
{
    over_all_codes([](const cube& c, const pieces& p) {
        for (int k = 0; k < n_remaps; k++) {
            const remap& r = *crm[k];
            cube_idx x(c, r);
            for (int i = 0; i < n_corners; i++)
                ASSERT_EQ(corner_seen(p, k, i), x.corner_code[r.fmap(sm.cp0[i])][r.fmap(sm.cp1[i])])
                    << "orientation " << k << " corner " << i;
            for (int j = 0; j < n_edges; j++)
                ASSERT_EQ(edge_seen(p, k, j), x.edge_code[r.fmap(sm.ep0[j])][r.fmap(sm.ep1[j])])
                    << "orientation " << k << " edge " << j;
        }
    });
}

// The stage index from the codes an orientation sees is cube_idx's.
TEST(Pieces, StageIndexFromViews)
{
    std::mt19937 rng(8);
    for (int t = 0; t < 200; t++) {
        cube c = random_cube(rng, 30);
        pieces p;
        read_pieces(c, p);
        for (int k = 0; k < n_remaps; k++) {
            uint8_t cc[n_corners], ec[n_edges];
            for (int i = 0; i < n_corners; i++)
                cc[i] = uint8_t(corner_seen(p, k, i));
            for (int j = 0; j < n_edges; j++)
                ec[j] = uint8_t(edge_seen(p, k, j));
            ASSERT_EQ(stage_index<0>(cc, ec), cube_idx(c, *crm[k]).index(0)) << k;
        }
    }
}

} // namespace
