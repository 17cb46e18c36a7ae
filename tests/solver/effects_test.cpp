// Record effects against the records: for every record of stages 1 and 2,
// every code the search can look up in its maps is where the record's moves
// take it, one move at a time through the piece tables (which
// tests/solver/piece_codes_test.cpp holds against the facelets), and the head
// holds the record's length and moves.
#include <gtest/gtest.h>

#include "solver/cube_idx.h"
#include "solver/effects.h"
#include "solver/mtab.h"
#include "solver/piece_codes.h"

namespace {

// The codes the moves take code x (corner or edge) to.
template <bool Corner> int followed(int x, const uint8_t* code, int n)
{
    for (int m = 0; m < n; m++)
        x = Corner ? pt.cmove[code[m]][x] : pt.emove[code[m]][x];
    return x;
}

// Every record of stage S: a code whose image lies in the later stages'
// slots is one a later stage's piece can have before the record (the others
// are the stage's own pieces, which the search never maps).
template <int S> void every_record(const record_effect<S>* eff, const unsigned char* data)
{
    constexpr int nb = mtb[S];
    int mapped = 0;
    for (int i = 1; i < stage_sizes[S]; i++) {
        const unsigned char* rec = data + (i - 1) * nb;
        const int n = record_length(rec, nb);
        uint8_t code[max_record_moves + 1];
        record_codes(rec, n, code);
        const record_effect<S>& e = eff[i];
        for (int x = 0; x < 3 * plan_cn[S]; x++) {
            const int y = followed<true>(x, code, n);
            if (y < 3 * plan_cn[S + 1]) {
                ASSERT_EQ(e.corner(x), y) << "stage " << S << " index " << i << " corner code " << x;
                mapped++;
            }
        }
        for (int x = 0; x < 2 * plan_en[S]; x++) {
            const int y = followed<false>(x, code, n);
            if (y < 2 * plan_en[S + 1]) {
                ASSERT_EQ(e.edge(x), y) << "stage " << S << " index " << i << " edge code " << x;
                mapped++;
            }
        }
        ASSERT_EQ(e.head.length(), n) << i;
        for (int k = 0; k < 3; k++)
            ASSERT_EQ(e.head.move(k), k < n ? code[k] : no_move) << i;
        ASSERT_EQ(e.head.last(), code[n - 1]) << i;
        ASSERT_EQ(e.head.before_last(), n >= 2 ? code[n - 2] : no_move) << i;
        ASSERT_EQ(e.head.w, head_of(rec, nb).w) << i;
    }
    // Exactly the codes the later stages' pieces can have: every record
    // brings the stage's own pieces home and leaves the earlier ones there.
    EXPECT_EQ(mapped, (stage_sizes[S] - 1) * (3 * plan_cn[S + 1] + 2 * plan_en[S + 1]));
    // Index 0 (the stage home): the later stages' codes stay.
    for (int x = 0; x < 3 * plan_cn[S + 1]; x++)
        EXPECT_EQ(eff[0].corner(x), x);
    for (int x = 0; x < 2 * plan_en[S + 1]; x++)
        EXPECT_EQ(eff[0].edge(x), x);
}

TEST(Effects, EveryRecordOfStagesOneAndTwo)
{
    init_effects();
    every_record<1>(eff1, mtd1);
    every_record<2>(eff2, mtd2);
}

// What the search reads of the last stage's records (up to 16 moves).
TEST(Effects, FrontOfEveryRecord)
{
    const unsigned front = ((1u << 15) - 1) | 31u << 25; // first moves, length
    for (int s = 1; s <= 3; s++)
        for (int i = 1; i < stage_sizes[s]; i++) {
            const unsigned char* rec = mtd[s] + (i - 1) * mtb[s];
            ASSERT_EQ(head_front(rec, mtb[s]).w, head_of(rec, mtb[s]).w & front)
                << "stage " << s << " index " << i;
        }
}

} // namespace
