// The piece check of scanned cubes and its red-orange corner repair.
#include <gtest/gtest.h>

#include <cstring>

#include "cube/cube.h"

namespace {

constexpr int F = 0, D = 1, B = 2, U = 3, R = 4, L = 5;

cube lettered(const char* letters = "rbogwy")
{
    cube c;
    memcpy(c.clr, letters, 6);
    return c;
}

bool same(const cube& x, const cube& y)
{
    return memcmp(x.facelet, y.facelet, sizeof x.facelet) == 0;
}

TEST(ValidPieces, SolvedAndTurnedPassUnchanged)
{
    cube c = lettered();
    EXPECT_EQ(c.valid_pieces(), 1);
    EXPECT_TRUE(same(c, cube()));
    cube t = lettered();
    const int turns[][2] = {{F, 1}, {R, 2}, {U, -1}, {B, 1}, {L, 1}, {D, 2}};
    for (auto& m : turns)
        t.rot(m[0], m[1]);
    cube before = t;
    EXPECT_EQ(t.valid_pieces(), 1);
    EXPECT_TRUE(same(t, before));
}

TEST(ValidPieces, UnreachableButCompleteStatesPass)
{
    cube flip = lettered();
    flip.set_edge(F, U, U);
    flip.set_edge(U, F, F);
    EXPECT_EQ(flip.valid_pieces(), 1);

    cube twist = lettered(); // corner (U, R, F) turned in place
    twist.set_corner(U, R, F);
    twist.set_corner(R, F, U);
    twist.set_corner(F, U, R);
    EXPECT_EQ(twist.valid_pieces(), 1);

    cube swap = lettered(); // edges F-U and F-R exchanged
    swap.set_edge(F, U, F);
    swap.set_edge(U, F, R);
    swap.set_edge(F, R, F);
    swap.set_edge(R, F, U);
    EXPECT_EQ(swap.valid_pieces(), 1);
}

TEST(ValidPieces, BrokenPiecesFail)
{
    cube same_edge = lettered(); // both facelets of edge F-U show F
    same_edge.set_edge(U, F, F);
    EXPECT_EQ(same_edge.valid_pieces(), 0);

    cube mirrored = lettered(); // corner (U, R, F) read backwards: U, F, R
    mirrored.set_corner(R, F, F);
    mirrored.set_corner(F, U, R);
    EXPECT_EQ(mirrored.valid_pieces(), 0);
    // Turning F into B there gives a real corner, (R, U, B), but twice.
    EXPECT_EQ(mirrored.corner(R, F), B);

    cube missing = lettered(); // two corner facelets of colour U
    missing.set_corner(F, U, U);
    EXPECT_EQ(missing.valid_pieces(), 0);
}

TEST(ValidPieces, RedOrangeCornerRepair)
{
    // Colours 0 (F) and 2 (B) carry "r" and "o": corner (D, R, B) showing F
    // on its B facelet is a red read as orange or the reverse.
    for (const char* letters : {"rbogwy", "obrgwy"}) {
        cube c = lettered(letters);
        c.set_corner(B, D, F);
        EXPECT_EQ(c.valid_pieces(), 1) << letters;
        EXPECT_TRUE(same(c, cube())) << letters;
    }
    // Other letters on colours 0 and 2: no repair.
    for (const char* letters : {"bgrowy", "robgwy", "rbwgoy"}) {
        cube c = lettered(letters);
        c.set_corner(B, D, F);
        cube before = c;
        EXPECT_EQ(c.valid_pieces(), 0) << letters;
        EXPECT_TRUE(same(c, before)) << letters;
    }
}

TEST(ValidPieces, AtMostTwoRepairsPerCall)
{
    cube c = lettered();
    c.set_corner(B, D, F); // corner (D, R, B)
    c.set_corner(F, U, B); // corner (U, R, F)
    c.set_corner(F, D, B); // corner (D, L, F)
    EXPECT_EQ(c.valid_pieces(), 0);
    // Met in scan order as (D, R, ...), (D, L, ...), (U, R, ...): the last
    // one stays.
    EXPECT_EQ(c.corner(B, D), B);
    EXPECT_EQ(c.corner(F, D), F);
    EXPECT_EQ(c.corner(F, U), B);
    // The limit is per call: the next one repairs the last corner.
    EXPECT_EQ(c.valid_pieces(), 1);
    EXPECT_TRUE(same(c, cube()));
}

} // namespace
