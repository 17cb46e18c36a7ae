// The packed move tables: the record format, and every record of the
// committed tables applied to a cube.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cube/fnv1a.h"
#include "cube/notation.h"
#include "solver/cube_idx.h"
#include "solver/mtab.h"
#include "tablegen/record_counts.h"
#include "tests/solver/placements.h"

namespace {

// Joins the n moves with single spaces, so an expected value can be written as a plain move
// sequence. The separator goes before every move but the first, and n of 0 gives an empty string.
std::string text(int n, const int* face, const int* turn)
{
    std::string s;
    for (int k = 0; k < n; k++) {
        if (k)
            s += ' ';
        s += name_of_move(face[k], turn[k]).text;
    }
    return s;
}

// Decodes one record given as bytes, through a view of the stage's width.
std::string decode(int s, std::initializer_list<int> bytes)
{
    // Stage 3 has the widest records, nine bytes, so any single record fits. Bytes beyond those
    // given stay unset, so a caller must pass the stage's full width.
    unsigned char buf[9 * 2];
    int k = 0;
    for (int b : bytes)
        buf[k++] = (unsigned char)b;
    mtab v;
    v.init(s);
    // This must follow init, which sets the view up for the stage's own table. Record 1 starts at
    // offset 0, so index 1 below reads the start of buf.
    v.data = buf;
    int n = -1, face[max_record_moves], turn[max_record_moves];
    if (!v.moves(1, n, face, turn))
        return "none";
    return text(n, face, turn);
}

TEST(Record, DecodesTheFormat)
{
    // The first byte is 3 * face + turn, with turn 0, 1, 2 for a quarter, half and inverse turn: 5
    // is D'. Then each byte gives its low nibble before its high one, and a nibble's remainder by
    // 3 is again the turn: 0xe5 gives 5, B', then 14, L'. Nibble 15 ends the list.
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
    // 0xff in the first byte means no record at all, whatever follows it.
    EXPECT_EQ(decode(1, {0xff, 0x00, 0x00, 0x00, 0x00}), "none");
}

TEST(RecordDeath, Invariants)
{
    mtab v;
    int n, face[max_record_moves], turn[max_record_moves];
    // The death statement runs in a child process, so v is unchanged here afterwards.
    EXPECT_DEATH(v.init(4), "0 <= s && s < 4");
    v.init(0);
    // Stage 0 has no table, so init succeeds and only reading a record dies.
    EXPECT_DEATH(v.moves(1, n, face, turn), "data != nullptr");
    v.init(1);
    EXPECT_DEATH(v.moves(stage1_size, n, face, turn), "0 <= i && i < sz");
    EXPECT_DEATH(v.moves(-1, n, face, turn), "0 <= i && i < sz");
}

// Checks the record of one placement's index on its cube.
struct record_check {
    int s;
    mtab v;
    std::vector<int> seen;
    int counts[max_record_length + 1] = {};
    int full_records = 0; // records with 2*nb-1 moves and so no end mark

    explicit record_check(int stage)
        : s(stage)
        , seen(sm.sz[stage], 0)
    {
        v.init(s);
    }

    // Returns void because the ASSERT macros need it. A failed one leaves only this call, and the
    // caller's sweep goes on to the next placement.
    void operator()(const placement& p)
    {
        cube c = p.make();
        int i = cube_idx(c, identity()).index(s);
        ASSERT_TRUE(0 <= i && i < sm.sz[s]);
        // Counted before the return below, so the solved index 0 is part of the coverage total
        // too.
        seen[i]++;
        if (i == 0)
            return;
        // Index 0 takes no space in the table, so record i starts at (i - 1) * nb: with five-byte
        // records, index 3 starts at byte 10.
        const unsigned char* r = v.data + (i - 1) * v.nb;
        // Six faces times three turns give 18 first moves. The bound also rejects 0xff, so a
        // missing record fails here.
        ASSERT_LT(r[0], 18) << "stage " << s << " index " << i;
        // After an end mark every nibble is an end mark.
        bool ended = false;
        for (int k = 1; k < 2 * v.nb - 1; k++) {
            // Nibble k holds move k, counting from 0: k = 1 is the low half of byte 1, k = 2 its
            // high half, k = 3 the low half of byte 2.
            int x = (k & 1) ? r[(k + 1) / 2] & 15 : r[k / 2] >> 4;
            ASSERT_TRUE(!ended || x == 15) << "stage " << s << " index " << i;
            ended |= x == 15;
        }
        int n = 0, face[max_record_moves], turn[max_record_moves];
        ASSERT_TRUE(v.moves(i, n, face, turn)) << "stage " << s << " index " << i;
        ASSERT_TRUE(1 <= n && n <= max_record_length);
        counts[n]++;
        full_records += n == 2 * v.nb - 1;
        for (int k = 0; k < n; k++) {
            ASSERT_TRUE(k == 0 || face[k] != face[k - 1]) << "stage " << s << " index " << i;
            c.rot(face[k], turn[k]);
        }
        // No two moves of a record merge: on an empty list every one is
        // appended (the stage search knows a stage's length from this).
        cube l;
        for (int k = 0; k < n; k++)
            l.add_move(face[k], turn[k]);
        ASSERT_EQ(l.mv_n, n) << "stage " << s << " index " << i;
        cube_idx x(c, identity());
        // Earlier stages are checked as well, since a record that solves its own stage but
        // disturbs a previous one would be useless to the search.
        for (int e = 0; e <= s; e++)
            ASSERT_EQ(x.index(e), 0) << "stage " << s << " index " << i << " leaves stage " << e;
    }
};

TEST(Tables, EveryRecordSolvesItsStage)
{
    // Starts at 1 because stage 0 has no table.
    for (int s = 1; s < n_stages; s++) {
        record_check w(s);
        test_solver::each_placement(s, [&w](const placement& p) { w(p); });
        int once = 0;
        for (int n : w.seen)
            once += n == 1;
        // An index never reached and one reached twice both lower this count, so equality means
        // the placements and indices match one to one.
        EXPECT_EQ(once, sm.sz[s]) << "stage " << s;
        for (int d = 1; d <= max_record_length; d++)
            EXPECT_EQ(w.counts[d], record_counts[s][d]) << "stage " << s << ", " << d << " moves";
        // Only stage 1 has lists that fill the record, 2 * 5 - 1 = 9 moves. A full list would need
        // 13 moves in stage 2 and 17 in stage 3.
        EXPECT_EQ(w.full_records, s == 1 ? 1650 : 0) << "stage " << s;
    }
}

// Gives the move count of record i of stage s, or -1 when there is none.
int length(int s, int i)
{
    mtab v;
    v.init(s);
    int n = -1, face[max_record_moves], turn[max_record_moves];
    return v.moves(i, n, face, turn) ? n : -1;
}

TEST(Tables, ExamplesHaveTheirLengths)
{
    struct row {
        int s, i, n;
    };
    const row rows[] = {{1, 1, 7}, {1, 17501, 1}, {1, 80680, 1}, {2, 1, 9}, {3, 1, 14}, {3, 15864, 1},
        {3, 50192, 1}, {3, 62207, 14}};
    for (const row& r : rows)
        EXPECT_EQ(length(r.s, r.i), r.n) << "stage " << r.s << " index " << r.i;
}

TEST(Tables, HomeHasNoRecord)
{
    for (int s = 1; s < n_stages; s++) {
        mtab v;
        v.init(s);
        // The odd starting value shows that a call returning false leaves n untouched.
        int n = 12345, face[max_record_moves], turn[max_record_moves];
        EXPECT_FALSE(v.moves(0, n, face, turn));
        EXPECT_EQ(n, 12345);
    }
}

// A full record is decoded from its own bytes only: copied into a buffer of
// exactly its width, a read past the end is caught by the sanitizer build.
TEST(Tables, FullRecordEndsWithTheRecord)
{
    mtab v;
    v.init(1);
    int i = 1, n = 0, face[max_record_moves], turn[max_record_moves];
    // n is compared only after moves has succeeded, so it belongs to record i. The arrays keep
    // that record's moves for the comparison below.
    while (i < v.sz && !(v.moves(i, n, face, turn) && n == 9))
        i++;
    ASSERT_LT(i, v.sz);
    std::vector<unsigned char> own(v.data + (i - 1) * v.nb, v.data + i * v.nb);
    // The high half of byte 4 is nibble 8, the ninth and last move.
    EXPECT_NE(own[4] >> 4, 15); // no end mark
    int n2 = 0, face2[max_record_moves], turn2[max_record_moves];
    mtab w = v;
    // The copy holds a single record, so it is read as index 1 whatever i was. The view only
    // points at own, which must outlive it.
    w.data = own.data();
    ASSERT_TRUE(w.moves(1, n2, face2, turn2));
    ASSERT_EQ(n2, 9);
    for (int k = 0; k < 9; k++) {
        EXPECT_EQ(face2[k], face[k]);
        EXPECT_EQ(turn2[k], turn[k]);
    }
}

TEST(Tables, SingleTurnsUndoneByOneTurn)
{
    struct row {
        int face, s;
    };
    // Each face is paired with a stage that its single turn leaves unsolved, since index 0 would
    // have no record to read.
    const row rows[] = {{0, 3}, {3, 1}, {5, 1}};
    for (const row& r : rows)
        for (int t : {1, 2, -1}) {
            cube c;
            c.rot(r.face, t);
            mtab v;
            v.init(r.s);
            int i = cube_idx(c, identity()).index(r.s);
            int n = 0, face[max_record_moves], turn[max_record_moves];
            ASSERT_TRUE(v.moves(i, n, face, turn)) << r.face << " " << t;
            EXPECT_EQ(n, 1);
            EXPECT_EQ(face[0], r.face);
            // A half turn undoes itself, while a quarter turn needs the opposite sign: 1 is undone
            // by -1.
            EXPECT_EQ(turn[0], t == 2 ? 2 : -t);
        }
}

// The embedded bytes are the committed files, byte for byte.
TEST(Tables, EmbeddedBytesAreTheCommittedFiles)
{
    // Each size is the record width times the number of indices other than 0: stage 3 has 62207 *
    // 9 = 559863 bytes.
    EXPECT_EQ(mtd1_size, 423355);
    EXPECT_EQ(mtd2_size, 226793);
    EXPECT_EQ(mtd3_size, 559863);
    EXPECT_EQ(mtd1_size + mtd2_size + mtd3_size, 1210011);
    struct row {
        const unsigned char* data;
        int size;
        uint64_t hash;
        const char* file;
    };
    const row rows[] = {
        {mtd1, mtd1_size, 0x92a647c11b236cbcull, TQX_TABLE_DIR "/mtd1.bin"},
        {mtd2, mtd2_size, 0xdafac2bfe1ec3850ull, TQX_TABLE_DIR "/mtd2.bin"},
        {mtd3, mtd3_size, 0xbe0d72634be58f70ull, TQX_TABLE_DIR "/mtd3.bin"},
    };
    for (const row& r : rows) {
        // The fixed hash catches a table and its file changing together, which the comparison of
        // the two below would miss.
        EXPECT_EQ(fnv1a(fnv1a_basis, r.data, size_t(r.size)), r.hash) << r.file;
        FILE* f = fopen(r.file, "rb");
        ASSERT_NE(f, nullptr) << r.file;
        // The spare byte lets a file that is too long show up as a count of size + 1. A short file
        // leaves zeros at the end, so the comparison still stays inside the buffer.
        std::vector<unsigned char> b(r.size + 1);
        size_t n = fread(b.data(), 1, b.size(), f);
        fclose(f);
        EXPECT_EQ(n, size_t(r.size)) << r.file;
        EXPECT_TRUE(std::equal(r.data, r.data + r.size, b.begin())) << r.file;
    }
}

} // namespace
