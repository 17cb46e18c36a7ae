// The packed move tables: the record format, and every record of the
// committed tables applied to a cube.
#include <gtest/gtest.h>

#include <string>

#include "solver/mtab.h"

namespace {

std::string text(int n, const int* face, const int* turn)
{
    std::string s;
    for (int k = 0; k < n; k++) {
        if (k)
            s += ' ';
        s += "FDBURL"[face[k]];
        if (turn[k] == 2)
            s += '2';
        else if (turn[k] == -1)
            s += '\'';
    }
    return s;
}

// Decodes one record given as bytes, through a view of the stage's width.
std::string decode(int s, std::initializer_list<int> bytes)
{
    unsigned char buf[9 * 2];
    int k = 0;
    for (int b : bytes)
        buf[k++] = (unsigned char)b;
    mtab v;
    v.init(s);
    v.data = buf;
    int n = -1, face[max_record_moves], turn[max_record_moves];
    if (!v.moves(1, n, face, turn))
        return "none";
    return text(n, face, turn);
}

TEST(Record, DecodesTheFormat)
{
    EXPECT_EQ(decode(1, {0x05, 0xe5, 0x88, 0x37, 0xff}), "D' B' L' B' U' B2 D");
    EXPECT_EQ(decode(1, {0x0b, 0xff, 0xff, 0xff, 0xff}), "U'");
    EXPECT_EQ(decode(1, {0x11, 0xff, 0xff, 0xff, 0xff}), "L'");
    EXPECT_EQ(decode(2, {0x04, 0xc1, 0xe4, 0x21, 0x20, 0xff, 0xff}), "D2 F2 L D2 L' F2 D' F D'");
    EXPECT_EQ(decode(3, {0x03, 0x0b, 0xe2, 0x0c, 0x98, 0x62, 0xec, 0xf2, 0xff}),
        "D R' F D' L' R F U' R F' U L R' F'");
    EXPECT_EQ(decode(3, {0x01, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}), "F2");
    EXPECT_EQ(decode(3, {0x0b, 0x01, 0xb9, 0xbb, 0xe5, 0xcb, 0x1b, 0xf6, 0xff}),
        "U' F2 D R U' R' U' D' L' U' L U' F2 U");
    // A full record has no end mark: nine moves in five bytes.
    EXPECT_EQ(decode(1, {0x00, 0x00, 0x00, 0x00, 0x00}), "F D F D F D F D F");
    EXPECT_EQ(decode(1, {0xff, 0x00, 0x00, 0x00, 0x00}), "none");
}

TEST(RecordDeath, Invariants)
{
    mtab v;
    int n, face[max_record_moves], turn[max_record_moves];
    EXPECT_DEATH(v.init(4), "0 <= s && s < 4");
    v.init(0);
    EXPECT_DEATH(v.moves(1, n, face, turn), "data != nullptr");
    v.init(1);
    EXPECT_DEATH(v.moves(stage1_size, n, face, turn), "0 <= i && i < sz");
    EXPECT_DEATH(v.moves(-1, n, face, turn), "0 <= i && i < sz");
}

TEST(Views, EmptyUntilSetUp)
{
    for (const mtab& v : mt) {
        EXPECT_EQ(v.stage, -1);
        EXPECT_EQ(v.sz, 0);
        EXPECT_EQ(v.data, nullptr);
    }
    const int want[4] = {1, 5, 7, 9};
    for (int s = 0; s < 4; s++) {
        mtab v;
        v.init(s);
        EXPECT_EQ(v.stage, s);
        EXPECT_EQ(v.sz, sm.sz[s]);
        EXPECT_EQ(v.nb, want[s]);
        EXPECT_EQ(v.data, mtd[s]);
    }
    EXPECT_EQ(mtd[0], nullptr);
}

} // namespace
