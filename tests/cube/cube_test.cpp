// Cube state, face turns and move recording.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cube/cube.h"
#include "cube/notation.h"

namespace {

// Only the facelet arrays are compared: colour letters and the recorded move list may differ
// between two cubes that count as equal here.
bool same_facelets(const cube& a, const cube& b)
{
    return memcmp(a.facelet, b.facelet, sizeof a.facelet) == 0;
}

// A cube whose 48 facelets are all different: facelet k of face f holds 8f+k.
cube tagged()
{
    cube c;
    // The tags run from 0 to 47, so facelet[2][3] holds 19. No real cube looks like this, but a
    // turn only moves values, and distinct tags show exactly where each one went.
    for (int f = 0; f < 6; f++)
        for (int k = 0; k < 8; k++)
            c.facelet[f][k] = uint8_t(8 * f + k);
    return c;
}

// Each call replays the same fixed turns from a solved cube, so separate calls give equal states.
// Tests rely on this to get a start position and a reference without copying. Since rot records
// nothing, the move list stays empty.
cube mixed()
{
    cube c;
    const int seq[][2] = {{0, 1}, {4, 2}, {3, -1}, {1, 1}, {5, 1}, {2, -1}, {4, 1}, {0, 2}};
    for (auto& m : seq)
        c.rot(m[0], m[1]);
    return c;
}

// Joins the recorded moves with single spaces, in list order. An empty list gives an empty string,
// which is how the tests below express full cancellation.
std::string moves_of(const cube& c)
{
    std::string s;
    for (int i = 0; i < c.mv_n; i++)
        s += std::string(s.empty() ? "" : " ") + name_of_move(c.mv_f[i], c.mv_r[i]).text;
    return s;
}

TEST(Cube, ConstructedSolvedWithEmptyList)
{
    cube c;
    EXPECT_TRUE(c.solved());
    EXPECT_EQ(c.mv_n, 0);
    EXPECT_FALSE(c.stop_first);
    // The arguments are the face that carries the facelet, the neighbour it borders, and the new
    // colour. F's edge facelet towards U is position 1.
    c.set_edge(0, 3, 5);
    EXPECT_EQ(c.facelet[0][1], 5);
    EXPECT_EQ(c.edge(0, 3), 5);
    c.set_corner(0, 1, 4); // F's corner with D and L: position 6
    EXPECT_EQ(c.facelet[0][6], 4);
    EXPECT_EQ(c.corner(0, 1), 4);
    EXPECT_FALSE(c.solved());
}

TEST(Cube, ClockwiseFTurnOfSolved)
{
    cube c;
    c.rot(0, 1);
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(c.facelet[4][k], 3) << k; // R gets U
        EXPECT_EQ(c.facelet[1][k], 4) << k; // D gets R
        EXPECT_EQ(c.facelet[5][k], 1) << k; // L gets D
        EXPECT_EQ(c.facelet[3][4 + k], 5) << k; // U gets L
    }
    // F has one colour, so this cannot tell whether its own ring turned. The tagged cube in the
    // next test can.
    for (int k = 0; k < 8; k++)
        EXPECT_EQ(c.facelet[0][k], 0);
    EXPECT_EQ(c.facelet[2][0], 2);
}

// Strip positions by turned face, neighbours 0..3 in clockwise order.
const int strip_pos[6][4][3] = {
    {{4, 5, 6}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2}},
    {{4, 5, 6}, {6, 7, 0}, {0, 1, 2}, {2, 3, 4}},
    {{4, 5, 6}, {4, 5, 6}, {0, 1, 2}, {4, 5, 6}},
    {{4, 5, 6}, {2, 3, 4}, {0, 1, 2}, {6, 7, 0}},
    {{2, 3, 4}, {2, 3, 4}, {2, 3, 4}, {2, 3, 4}},
    {{6, 7, 0}, {6, 7, 0}, {6, 7, 0}, {6, 7, 0}},
};

TEST(Cube, EveryTurnMovesTheStripsAndRingAsTabled)
{
    for (int f = 0; f < 6; f++)
        for (int q = 1; q <= 3; q++) {
            cube c = tagged();
            c.rot(f, q);
            const cube old = tagged();
            // Positions run clockwise and a quarter turn advances them by two, so position k
            // receives what was at k - 2q. With q = 1, position 0 takes from (0 - 2) & 7 = 6.
            for (int k = 0; k < 8; k++)
                EXPECT_EQ(c.facelet[f][k], old.facelet[f][(k - 2 * q) & 7]) << f << q;
            bool moved[6][8] = {};
            for (int d = 0; d < 4; d++) {
                // For F with q = 1, d = 0 gives (0 - 1) & 3 = 3, so U receives the strip of L, as
                // in the solved-cube test above.
                int from = (d - q) & 3; // neighbour d receives the strip of neighbour d - q
                int n = cm.dir(f, d), m = cm.dir(f, from);
                for (int j = 0; j < 3; j++) {
                    EXPECT_EQ(c.facelet[n][strip_pos[f][d][j]], old.facelet[m][strip_pos[f][from][j]])
                        << "face " << f << " q " << q << " nbr " << d << " j " << j;
                    moved[n][strip_pos[f][d][j]] = true;
                }
            }
            // Apart from the turned face and the 12 strip facelets marked above, the remaining 28
            // facelets must keep their tags. Without this check a turn that disturbed the opposite
            // face would pass.
            for (int g = 0; g < 6; g++)
                for (int k = 0; k < 8; k++)
                    if (g != f && !moved[g][k]) {
                        EXPECT_EQ(c.facelet[g][k], old.facelet[g][k]);
                    }
        }
}

TEST(Cube, TurnAmountsAreTakenModFour)
{
    for (int f = 0; f < 6; f++) {
        // Each pair holds two amounts that agree modulo 4: -3 and 1 differ by 4, as do 6 and 2.
        const int pairs[][2] = {{5, 1}, {-1, 3}, {-2, 2}, {-3, 1}, {6, 2}};
        for (auto& p : pairs) {
            cube a = mixed(), b = mixed();
            a.rot(f, p[0]);
            b.rot(f, p[1]);
            EXPECT_TRUE(same_facelets(a, b)) << f << " " << p[0];
        }
        // The checks below run on the same cube a and depend on their order: each of the first two
        // brings it back to the start, and the last compares two single turns with one half turn
        // of b.
        cube a = mixed(), b = mixed(), start = mixed();
        for (int i = 0; i < 4; i++)
            a.rot(f, 1);
        EXPECT_TRUE(same_facelets(a, start));
        a.rot(f, 1);
        a.rot(f, 3);
        EXPECT_TRUE(same_facelets(a, start));
        a.rot(f, 1);
        a.rot(f, 1);
        b.rot(f, 2);
        EXPECT_TRUE(same_facelets(a, b));
    }
}

// Turning and recording are separate: rot changes facelets, add_move changes the list. A caller
// that wants both has to call both.
TEST(Cube, RotLeavesTheMoveList)
{
    cube c;
    c.add_move(2, 1);
    c.add_move(4, -1);
    c.rot(2, 1);
    c.rot(4, 2);
    EXPECT_EQ(moves_of(c), "B R'");
}

TEST(CubeDeath, InvalidTurns)
{
    cube c;
    // Four quarter turns reduce to 0, and rot rejects a turn that does nothing instead of ignoring
    // it. The death checks run in a child process, so c stays usable here, and the patterns are
    // regular expressions, hence the escaped brackets.
    EXPECT_DEATH(c.rot(0, 4), "q != 0");
    EXPECT_DEATH(c.rot(6, 1), "0 <= \\(f\\)");
    EXPECT_DEATH(c.add_move(-1, 1), "0 <= \\(f\\)");
}

// One recording case: the label shown on failure, the (face, quarter turns) pairs given to
// add_move in order, and the resulting list as moves_of prints it.
struct record_case {
    const char* name;
    std::vector<std::pair<int, int>> turns;
    const char* want;
};

TEST(Cube, AddMoveMergesAcrossOppositeFaces)
{
    // Turns of opposite faces commute, so a turn may merge with an earlier one of its own face
    // across the opposite face, but not across a neighbour. In the R L R2 L' R case, R and R2 make
    // three quarters, L' removes L, and the last R brings the sum to 4, so nothing is left.
    const record_case cases[] = {
        {"F F", {{0, 1}, {0, 1}}, "F2"},
        {"F2 F2", {{0, 2}, {0, 2}}, ""},
        {"F B F'", {{0, 1}, {2, 1}, {0, -1}}, "B"},
        {"F U F", {{0, 1}, {3, 1}, {0, 1}}, "F U F"},
        {"(f,3) on empty", {{4, 3}}, "R'"},
        {"(f,-2) on empty", {{4, -2}}, "R2"},
        {"F' F2", {{0, -1}, {0, 2}}, "F"},
        {"R L R2 L' R", {{4, 1}, {5, 1}, {4, 2}, {5, -1}, {4, 1}}, ""},
        {"U D U across D", {{3, 1}, {1, 2}, {3, 1}}, "U2 D2"},
    };
    for (const record_case& rc : cases) {
        cube c;
        for (auto& t : rc.turns)
            c.add_move(t.first, t.second);
        EXPECT_EQ(moves_of(c), rc.want) << rc.name;
        EXPECT_TRUE(c.solved()) << "add_move must not touch facelets: " << rc.name;
    }
}

// When a merge sums to zero its entry is removed even if it is not the last, and the entry behind
// it must move down without changing the order.
TEST(Cube, CancelledEntryInTheMiddleKeepsOrder)
{
    cube c;
    c.add_move(4, 1); // R
    c.add_move(0, 1); // F
    c.add_move(2, 1); // B (opposite F)
    c.add_move(0, -1); // F' cancels F behind B
    EXPECT_EQ(moves_of(c), "R B");
    c.add_move(3, 1);
    c.add_move(1, 2);
    EXPECT_EQ(moves_of(c), "R B U D2");
    c.add_move(3, -1); // U' cancels U behind D2, which moves down
    EXPECT_EQ(moves_of(c), "R B D2");
}

TEST(CubeDeath, FullMoveListIsNeverOverrun)
{
    cube c;
    // The list must end with U for the merge below, so this loop needs an even max_moves. With an
    // odd one the last entry would be F, and the next U would need a slot of its own.
    for (int i = 0; i < cube::max_moves; i++)
        c.add_move(i % 2 == 0 ? 0 : 3, 1); // F U F U ... never merges
    EXPECT_EQ(c.mv_n, cube::max_moves);
    c.add_move(3, 1); // merges into the last U: still fine
    EXPECT_EQ(c.mv_n, cube::max_moves);
    // R cannot merge with the U2 at the end, so it needs a new entry and must hit the assertion
    // before anything is written past the array.
    EXPECT_DEATH(c.add_move(4, 1), "mv_n < max_moves");
}

TEST(Cube, CopyStateAndMoves)
{
    cube a = mixed();
    for (int i = 0; i < 6; i++)
        a.clr[i] = "rbogwy"[i];
    a.add_move(0, 1);
    a.add_move(4, 2);
    cube b;
    // The L gives b a list of its own, so the checks can tell that copy_state leaves the list
    // alone and that copy_moves replaces it instead of appending.
    b.add_move(5, 1);
    b.copy_state(a);
    EXPECT_TRUE(same_facelets(a, b));
    EXPECT_EQ(std::string(b.clr, 6), "rbogwy");
    EXPECT_EQ(moves_of(b), "L");
    b.copy_moves(a);
    EXPECT_EQ(moves_of(b), "F R2");
}

} // namespace
