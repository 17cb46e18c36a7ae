// Text rendering of cubes and move lists.
#include <gtest/gtest.h>

#include <string>

#include "cube/cube.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Gives each colour index its own letter, 0 to 5 being r, b, o, g, w, y, so that printed text
// shows which facelet value stood where.
cube lettered()
{
    cube c;
    for (int i = 0; i < 6; i++)
        c.clr[i] = "rbogwy"[i];
    return c;
}

TEST(Render, SolvedNet)
{
    cube c = lettered();
    CaptureStdout();
    c.display();
    // Face 4 (w) is printed above and face 5 (y) below, both indented by six blanks to stand over
    // the second of the faces 0 to 3 in the middle band.
    std::string want = "      w w w\n      w w w\n      w w w\n"
                       "r r r b b b o o o g g g\nr r r b b b o o o g g g\nr r r b b b o o o g g g\n"
                       "      y y y\n      y y y\n      y y y\n";
    EXPECT_EQ(GetCapturedStdout(), want);
}

TEST(Render, DisplayLineRows)
{
    cube c = lettered();
    // Eight positions share six letters, so 6 and 7 repeat r and b. The ring from position 0 reads
    // r b o g w y r b, which gives the top row o g w from positions 2, 3 and 4.
    for (int k = 0; k < 8; k++)
        c.facelet[0][k] = uint8_t(k % 6);
    CaptureStdout();
    c.display_line(0, 0);
    c.display_line(0, 1);
    c.display_line(0, 2);
    // Rows outside 0 to 2 print nothing; the expected text has no trace of this call or the next.
    c.display_line(0, 3);
    c.display_line(0, -1);
    // rows: positions 2 3 4 / 1 centre 5 / 0 7 6
    EXPECT_EQ(GetCapturedStdout(),
        "o g w"
        "b r y"
        "r b r");
}

TEST(Render, ClockwiseTurnLeftColumnBecomesTopRow)
{
    cube c = lettered();
    for (int k = 0; k < 8; k++)
        c.facelet[4][k] = uint8_t(k % 6);
    // Left column read bottom to top: positions 0, 1, 2.
    std::string left = {c.clr[c.facelet[4][0]], ' ', c.clr[c.facelet[4][1]], ' ', c.clr[c.facelet[4][2]]};
    // The expected text had to be built before this turn. A clockwise turn moves the ring on by
    // two positions, so the values of 0, 1 and 2 land on 2, 3 and 4, the top row: r b o.
    c.rot(4, 1);
    CaptureStdout();
    c.display_line(4, 0);
    EXPECT_EQ(GetCapturedStdout(), left);
}

TEST(Render, MoveLists)
{
    cube c = lettered();
    CaptureStdout();
    // An empty heading prints no separating blank either, just the line end.
    c.display_moves("");
    EXPECT_EQ(GetCapturedStdout(), "\n");

    c.add_move(0, 1);
    c.add_move(3, -1);
    c.add_move(4, 2);
    CaptureStdout();
    c.display_moves("Scramble:");
    EXPECT_EQ(GetCapturedStdout(), "Scramble: F U' R2\n");

    c.mv_r[2] = -2; // never stored by add_move, but printed like 2
    CaptureStdout();
    c.display_moves(">");
    EXPECT_EQ(GetCapturedStdout(), "> F U' R2\n");
}

TEST(RenderDeath, BadTurnValue)
{
    cube c = lettered();
    // Adds a valid move first so that the list has an entry to print; the turn value is then
    // overwritten directly with one the printing must refuse.
    c.add_move(0, 1);
    c.mv_r[0] = 3;
    EXPECT_DEATH(c.display_moves(""), "turn is 1, 2, -2 or -1");
}

} // namespace
