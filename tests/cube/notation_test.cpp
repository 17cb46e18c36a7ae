// Face-letter notation: the one reader of turn lists, with or without blanks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "cube/cube.h"
#include "cube/notation.h"

namespace {

using turns = std::vector<std::pair<int, int>>;

// Clears the caller's vector first, so one vector can serve several reads. The returned count is
// the offset where reading stopped, so a result equal to the text's length means all of it was
// read.
size_t read_all(const std::string& text, turns& got)
{
    got.clear();
    return read_turns(text.data(), text.size(), [&got](int face, int turn) { got.push_back({face, turn}); });
}

TEST(Notation, BothSpellingsGiveTheSameTurns)
{
    const turns want = {{4, 1}, {3, 2}, {4, -1}, {0, 1}, {5, 2}, {1, -1}, {2, 1}};
    // The third spelling ends in two blanks and must still return its full length, so trailing
    // blanks count as read.
    for (const char* text :
        {"R U2 R' F L2 D' B", "RU2R'FL2D'B", "  R\tU2\r\nR'  F\vL2 D'\fB  ", "R U2R'F L2D' B"}) {
        turns got;
        EXPECT_EQ(read_all(text, got), strlen(text)) << text;
        EXPECT_EQ(got, want) << text;
    }
    turns got;
    EXPECT_EQ(read_all("", got), 0u);
    EXPECT_TRUE(got.empty());
}

// Where the reader stops, and the turns it handed over before that point.
TEST(Notation, StopsAtTheFirstCharacterThatIsNotNotation)
{
    const struct {
        // A std::string and not a char pointer, because the last case holds a NUL that must stop
        // the reader at offset 1 while the length stays 3.
        std::string text;
        // Blanks before the bad character are passed over: "R X" stops at 2, not 1. A turn takes
        // one suffix at most, so "R2'" stops at the quote, and a blank ends the turn, so the digit
        // in "R 2" belongs to nothing.
        size_t stop;
        turns before;
    } cases[] = {
        {"R X", 2, {{4, 1}}},
        {"'R", 0, {}},
        {"R2'", 2, {{4, 2}}},
        {"R'2", 2, {{4, -1}}},
        {"R 2", 2, {{4, 1}}},
        {"f", 0, {}},
        {std::string("R\0U", 3), 1, {{4, 1}}},
    };
    for (const auto& c : cases) {
        turns got;
        EXPECT_EQ(read_all(c.text, got), c.stop) << c.text;
        EXPECT_EQ(got, c.before) << c.text;
    }
}

TEST(Notation, ApplyTurnsReadsOneLine)
{
    cube want;
    want.rot(4, 1);
    want.rot(3, -1);
    // A line end finishes the reading with success, so the X on the second line of the third text
    // does no harm.
    for (const char* text : {"R U'", "RU'", "R U'\nX", "RU'\r\n"}) {
        cube c;
        EXPECT_TRUE(apply_turns(text, c)) << text;
        EXPECT_EQ(memcmp(c.facelet, want.facelet, sizeof c.facelet), 0) << text;
        // The turns change the facelets only; the cube's move list must stay empty.
        EXPECT_EQ(c.mv_n, 0) << text;
    }
    cube c;
    // A failure does not undo anything: R and U' before the X stay applied, and the R after it is
    // never reached.
    EXPECT_FALSE(apply_turns("R U' X R", c));
    EXPECT_EQ(memcmp(c.facelet, want.facelet, sizeof c.facelet), 0);
}

} // namespace
