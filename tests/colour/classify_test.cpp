// Ranking, white balance and classification of whole scans.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "scan_util.h"

namespace {

TEST(ClrRatio, Values)
{
    struct {
        int x, y, want;
    } cases[] = {
        {0, 0, 0}, {3, 1, 1000}, {1, 3, -1000}, {999, 0, 2000}, {0, 999, -2000}, {7, 7, 0},
        {10, 5, 666}, // truncates toward zero
        {5, 10, -666}, {-5, 5, 0}, // zero sum of unequal values
        {INT_MAX, -INT_MAX, 0}, {INT_MAX, INT_MAX - 1, 0}, // 2000 / (2^32 - 3)
        {INT_MAX, 1 - INT_MAX, INT_MAX}, // 2000 * (2^32 - 2) clamps
        {INT_MIN, INT_MAX, INT_MAX}, // sum -1
    };
    for (auto& c : cases)
        EXPECT_EQ(clr_ratio(c.x, c.y), c.want) << c.x << "," << c.y;
}

TEST(CompareClrs, EachCodeAndStrictness)
{
    // Reading 0 is above reading 1 in every key.
    set_rgb(0, 900, 100, 50);
    set_rgb(1, 200, 150, 180);
    ASSERT_GT(sc_h[0], sc_h[1]);
    ASSERT_GT(sc_s[0], sc_s[1]);
    ASSERT_GT(sc_sl[0], sc_sl[1]);
    ASSERT_GT(sc_l[0], sc_l[1]);
    ASSERT_GT(clr_ratio(900, 100), clr_ratio(200, 150));
    ASSERT_GT(clr_ratio(900, 50), clr_ratio(200, 180));
    ASSERT_LT(clr_ratio(50, 100), clr_ratio(180, 150));
    // Ascending codes put 1 first, descending ones 0; code 8 (blue to green)
    // is higher for reading 1.
    const bool zero_first[9] = {false, false, false, true, false, true, true, true, false};
    for (int code = 0; code < 9; code++) {
        EXPECT_EQ(compare_clrs(code, 0, 1), zero_first[code]) << code;
        EXPECT_EQ(compare_clrs(code, 1, 0), !zero_first[code]) << code;
        EXPECT_FALSE(compare_clrs(code, 0, 0)) << code;
    }
}

TEST(CompareClrsDeath, BadCode)
{
    EXPECT_EXIT(compare_clrs(9, 0, 1), testing::ExitedWithCode(1), "^ERROR: bad cmp_fn\n$");
    EXPECT_EXIT(compare_clrs(-1, 0, 1), testing::ExitedWithCode(1), "^ERROR: bad cmp_fn\n$");
}

TEST(SortClrs, StableSortOfTheStretch)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 300; round++) {
        // Few distinct values, so ties are everywhere.
        for (int i = 0; i < 54; i++) {
            // One draw per statement, so every platform gets the same readings.
            const int blue = int(rng() % 3) * 200, green = int(rng() % 3) * 150;
            set_rgb(i, int(rng() % 4) * 100, green, blue);
        }
        int list[30];
        for (int& x : list)
            x = int(rng() % 54);
        int first = int(rng() % 10), count = int(rng() % 21);
        int code = int(rng() % 9);
        std::vector<int> want(list, list + 30);
        std::stable_sort(want.begin() + first, want.begin() + first + count,
            [code](int a, int b) { return compare_clrs(code, a, b); });
        sort_clrs(list, first, count, code);
        ASSERT_EQ(std::vector<int>(list, list + 30), want) << "round " << round;
    }
}

TEST(SortClrs, EqualKeysUnchanged)
{
    for (int i = 0; i < 24; i++)
        set_rgb(i, 300, 200, 100);
    int list[24];
    for (int i = 0; i < 24; i++)
        list[i] = 23 - i;
    for (int code = 0; code < 9; code++) {
        sort_clrs(list, 0, 24, code);
        for (int i = 0; i < 24; i++)
            ASSERT_EQ(list[i], 23 - i) << code;
    }
}

TEST(SortColors, EqualHueOnTheRedOrangeBorder)
{
    // Readings 2 and 3 are identical: with the hue order standing, the one
    // earlier in the list becomes red, whatever the white-choosing sort.
    set_rgb(0, 999, 999, 999);
    set_rgb(1, 0, 0, 999);
    set_rgb(2, 999, 300, 0);
    set_rgb(3, 999, 300, 0);
    set_rgb(4, 999, 999, 0);
    set_rgb(5, 0, 999, 0);
    for (int m : {0, 6}) {
        int list[6] = {5, 3, 1, 2, 0, 4};
        sort_colors(list, m, 1);
        EXPECT_EQ(sc_clr[3], 0) << m;
        EXPECT_EQ(sc_clr[2], 2) << m;
        int rev[6] = {5, 2, 1, 3, 0, 4};
        sort_colors(rev, m, 1);
        EXPECT_EQ(sc_clr[2], 0) << m;
        EXPECT_EQ(sc_clr[3], 2) << m;
        EXPECT_EQ(sc_clr[0], 4);
        EXPECT_EQ(sc_clr[1], 1);
        EXPECT_EQ(sc_clr[4], 5);
        EXPECT_EQ(sc_clr[5], 3);
    }
}

TEST(SortColors, MethodsSplitRedFromOrange)
{
    // Two reddish readings whose hue order is the wrong way round: a dim
    // orange (its green share is higher) has a lower hue than a bright red.
    set_rgb(0, 999, 999, 999);
    set_rgb(1, 0, 0, 999);
    set_rgb(2, 300, 60, 0); // orange-ish by its red-green ratio
    set_rgb(3, 999, 150, 0);
    set_rgb(4, 999, 999, 0);
    set_rgb(5, 0, 999, 0);
    ASSERT_LT(sc_h[2], sc_h[3]);
    ASSERT_LT(clr_ratio(300, 60), clr_ratio(999, 150));
    int list[6] = {0, 1, 2, 3, 4, 5};
    sort_colors(list, 0, 1); // hue: 2 is red
    EXPECT_EQ(sc_clr[2], 0);
    int list1[6] = {0, 1, 2, 3, 4, 5};
    sort_colors(list1, 1, 1); // red-green ratio: 3 is red
    EXPECT_EQ(sc_clr[3], 0);
    EXPECT_EQ(sc_clr[2], 2);
    int list5[6] = {0, 1, 2, 3, 4, 5};
    sort_colors(list5, 5, 1); // lightness ascending: the dim one is red
    EXPECT_EQ(sc_clr[2], 0);
}

cube turned()
{
    cube c;
    const int turns[][2] = {{0, 1}, {4, 2}, {3, -1}, {1, 1}, {5, 1}, {2, 2}, {0, -1}, {3, 1}};
    for (auto& t : turns)
        c.rot(t[0], t[1]);
    return c;
}

TEST(Classify, IdealReadingsEveryMethod)
{
    const cube want = turned();
    load_readings(want);
    prepare_scan();
    EXPECT_EQ(rgbcal[0].r, 998);
    EXPECT_EQ(rgbcal[0].g, 998);
    EXPECT_EQ(rgbcal[0].b, 998);
    EXPECT_EQ(rgbcal[3].r, rgbcal[3].b); // plain scale
    for (int m = 0; m < n_methods; m++) {
        set_colors(&rgbcal[0], false);
        cube c;
        c.facelet[0][0] = 5;
        determine_colors(c, m);
        EXPECT_TRUE(same_facelets(c, want)) << m;
        EXPECT_EQ(std::string(c.clr, 6), "rbogwy") << m;
    }
}

TEST(Classify, LettersAndMapFollowTheCentres)
{
    // Face f shows colour perm[f]; the cube comes out in face terms.
    const int perm[6] = {4, 0, 5, 2, 1, 3};
    rgb_t colour[6];
    for (int f = 0; f < 6; f++)
        colour[f] = ideal_rgb[perm[f]];
    const cube want = turned();
    load_readings(want, colour);
    prepare_scan();
    set_colors(&rgbcal[0], false);
    cube c;
    determine_colors(c, 0);
    EXPECT_TRUE(same_facelets(c, want));
    std::string letters(clr_chr, 6);
    std::string sorted = letters;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, "bgorwy");
    for (int f = 0; f < 6; f++) {
        EXPECT_EQ(clr_chr[f], "rbogwy"[perm[f]]);
        EXPECT_EQ(c.clr[f], clr_chr[f]);
        EXPECT_EQ(clr_map[perm[f]], f); // inverse of the centre colouring
        EXPECT_EQ(sc_clr[9 * f + 8], perm[f]);
    }
}

TEST(WhiteBalance, GainsFromReferences)
{
    // The white face is the brightest and palest but tinted toward red.
    cube c;
    rgb_t colour[6];
    for (int f = 0; f < 6; f++)
        colour[f] = ideal_rgb[f];
    colour[4] = {999, 750, 500};
    load_readings(c, colour);
    prepare_scan();
    // Calibration 0: white from two of those corners, (1998, 1500, 1000); with
    // maxima 999, M = (999 * 999 + 500) / 1000 = 998 (from blue), and the red
    // gain is ((999^3 + 999) / 1998 + 499) / 998 = 500.
    EXPECT_EQ(rgbcal[0].r, 500);
    EXPECT_EQ(rgbcal[0].g, 666);
    EXPECT_EQ(rgbcal[0].b, 999);
    // Calibration 2 from the maxima, 3 a plain scale: both neutral here.
    EXPECT_EQ(rgbcal[2].r, 999);
    EXPECT_EQ(rgbcal[2].g, 999);
    EXPECT_EQ(rgbcal[2].b, 999);
    EXPECT_EQ(rgbcal[3].r, 999);
    // Calibrated, the tinted white comes out neutral: (500, 500, 500).
    set_colors(&rgbcal[0], false);
    EXPECT_EQ(sc_r[9 * 4], 500);
    EXPECT_EQ(sc_g[9 * 4], 500);
    EXPECT_EQ(sc_sl[9 * 4], 0);
}

TEST(WhiteBalance, ZeroAndNegativeReferencesDoNotDivideByZero)
{
    for (int i = 0; i < 54; i++) {
        r[i] = -i;
        g[i] = 0;
        b[i] = INT_MIN + i;
    }
    set_colors(nullptr, false);
    white_balance(rgbcal, {1, 1, 1});
    for (int k = 0; k < 4; k++) {
        EXPECT_GT(rgbcal[k].r, 0);
        EXPECT_GT(rgbcal[k].b, 0);
    }
    // Maxima far below the references (only a direct caller can pass them).
    for (int i = 0; i < 54; i++)
        r[i] = g[i] = b[i] = INT_MAX - i;
    set_colors(nullptr, false);
    white_balance(rgbcal, {1, 1, 1});
    EXPECT_GE(rgbcal[0].r, 0);
    white_balance(rgbcal, {INT_MAX, INT_MAX, INT_MAX});
    EXPECT_GE(rgbcal[2].g, 0);
    cube cb;
    for (int m = 0; m < n_methods; m++)
        determine_colors(cb, m);
}

} // namespace
