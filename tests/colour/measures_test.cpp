// Colour measures of single readings and the application of a calibration.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "colour/colour.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// The four expected measures follow from the largest and smallest channel. Lightness is half their
// sum, chroma their difference, and rel is 999 * chroma / lightness, all truncated: 999, 600, 400
// gives 699, 599 and 599 * 999 / 699 = 856.
struct measure_case {
    int red, green, blue;
    int hue, chroma, light, rel;
};

TEST(SetRgb, Measures)
{
    // Hue runs round a circle of 999, with the pure colours at multiples of a sixth of it,
    // truncated: magenta 0, red 166, yellow 333, green 499, blue 832. A lightness of zero or less
    // forces hue, chroma and rel to 0, even where the channels differ.
    const measure_case cases[] = {
        {999, 0, 0, 166, 999, 499, 2000}, // red: sector value 5994, wraps
        {0, 999, 0, 499, 999, 499, 2000}, // green
        {0, 0, 999, 832, 999, 499, 2000}, // blue
        {999, 999, 0, 333, 999, 499, 2000}, // yellow
        {999, 500, 0, 249, 999, 499, 2000}, // orange
        {999, 0, 999, 0, 999, 499, 2000}, // magenta: the wrap-around
        {999, 999, 999, 0, 0, 999, 0}, // white
        {7, 7, 7, 0, 0, 7, 0}, // grey
        {0, 0, 0, 0, 0, 0, 0},
        {1, 0, 0, 0, 0, 0, 0}, // lightness 0
        {-5, -9, -1, 0, 0, -5, 0}, // lightness below 0
        // Lightness >= 500 uses K = max + min: hue leaves its sector.
        {999, 600, 400, 177, 599, 699, 856},
        {200, 100, 50, 138, 150, 125, 1198},
    };
    for (const measure_case& m : cases) {
        // Every case reuses slot 7, so a measure that set_rgb failed to write would show up as the
        // previous case's value.
        set_rgb(7, m.red, m.green, m.blue);
        SCOPED_TRACE(std::to_string(m.red) + "," + std::to_string(m.green) + "," + std::to_string(m.blue));
        EXPECT_EQ(sc_r[7], m.red);
        EXPECT_EQ(sc_g[7], m.green);
        EXPECT_EQ(sc_b[7], m.blue);
        EXPECT_EQ(sc_h[7], m.hue);
        EXPECT_EQ(sc_s[7], m.chroma);
        EXPECT_EQ(sc_l[7], m.light);
        EXPECT_EQ(sc_sl[7], m.rel);
    }
}

TEST(SetRgb, HugeAndNegativeValuesStayDefined)
{
    // Each of these overflows 32-bit arithmetic somewhere; the results are
    // clamped into the int arrays (the sanitizer build checks the rest).
    set_rgb(0, INT_MAX, INT_MAX - 1, 0);
    EXPECT_EQ(sc_l[0], INT_MAX / 2);
    EXPECT_EQ(sc_s[0], INT_MAX);
    EXPECT_GE(sc_sl[0], 0);
    // The sum is -1, which halves to 0 by truncation toward zero; chroma is then 0 despite the
    // widest possible spread.
    set_rgb(1, INT_MAX, INT_MIN, 0);
    EXPECT_EQ(sc_l[1], 0); // (max + min) / 2 rounds to 0
    EXPECT_EQ(sc_s[1], 0);
    // The sum is 2, so lightness is 1, the smallest that does not zero the other measures;
    // dividing by it leaves rel far above the int range.
    set_rgb(2, INT_MAX, -INT_MAX + 2, 5);
    EXPECT_EQ(sc_l[2], 1);
    EXPECT_EQ(sc_s[2], INT_MAX); // 2^32 - 3 does not fit
    EXPECT_EQ(sc_sl[2], INT_MAX);
    set_rgb(3, INT_MIN, INT_MIN, INT_MIN);
    EXPECT_EQ(sc_l[3], INT_MIN);
    EXPECT_EQ(sc_h[3], 0);
}

// Gives each test fresh raw readings that differ in every channel, since the arrays are global and
// a test may overwrite them.
class SetColors : public testing::Test {
protected:
    void SetUp() override
    {
        for (int i = 0; i < 54; i++) {
            r[i] = i;
            g[i] = 2 * i;
            b[i] = 300 - i;
        }
    }
};

TEST_F(SetColors, NoCalibrationCopiesRaw)
{
    set_colors(nullptr, false);
    for (int i = 0; i < 54; i++) {
        EXPECT_EQ(sc_r[i], i);
        EXPECT_EQ(sc_g[i], 2 * i);
        EXPECT_EQ(sc_b[i], 300 - i);
    }
}

TEST_F(SetColors, GainsApplyRounded)
{
    // A gain of 999 stands for 1: (999 * raw + 499) / 999 gives back raw exactly.
    rgb_t unit = {999, 999, 999};
    set_colors(&unit, false);
    for (int i = 0; i < 54; i++) {
        EXPECT_EQ(sc_r[i], r[i]);
        EXPECT_EQ(sc_b[i], b[i]);
    }
    rgb_t cal = {500, 1998, 333};
    set_colors(&cal, false);
    EXPECT_EQ(sc_r[3], 2); // (1500 + 499) / 999
    EXPECT_EQ(sc_g[3], 12);
    EXPECT_EQ(sc_b[3], 99); // (333 * 297 + 499) / 999 = 99.5 truncated
    set_rgb(53, 0, 0, 0);
    set_colors(&cal, false);
    EXPECT_EQ(sc_r[53], 27); // recomputed from the raw values, not the last ones
    EXPECT_EQ(sc_g[53], 212);
    EXPECT_EQ(sc_b[53], 82);
    // Lightness comes from the calibrated channels, 239 / 2 = 119; the raw ones would give (247 +
    // 53) / 2 = 150.
    EXPECT_EQ(sc_l[53], (212 + 27) / 2);
}

TEST_F(SetColors, HugeGainsAndReadingsClamp)
{
    r[0] = INT_MAX;
    g[0] = INT_MIN;
    b[0] = 1000;
    // The gain is 999^3. Its product with INT_MAX is about 2.1e18, which needs 64 bits, and the
    // quotient must still be clamped to int.
    rgb_t cal = {997002999, 997002999, 997002999};
    set_colors(&cal, false);
    EXPECT_EQ(sc_r[0], INT_MAX);
    EXPECT_EQ(sc_g[0], INT_MIN);
    EXPECT_EQ(sc_b[0], 998001000); // 999^3 * 1000 / 999 still fits
}

TEST_F(SetColors, VerbosePrinting)
{
    CaptureStdout();
    set_colors(nullptr, true);
    std::string out = GetCapturedStdout();
    std::string face0 = "Face: 0 [0,0,300][1,2,299][2,4,298][3,6,297][4,8,296][5,10,295][6,12,294][7,14,293]"
                        "[8,16,292]\n";
    EXPECT_EQ(out.substr(0, face0.size()), face0);
    EXPECT_EQ(out.substr(out.size() - 25), "[52,104,248][53,106,247]\n");
    int lines = 0;
    for (char c : out)
        lines += c == '\n';
    // One line per face, with no calibration line when the pointer is null.
    EXPECT_EQ(lines, 6);
    for (int f = 0; f < 6; f++)
        EXPECT_NE(
            out.find("Face: " + std::to_string(f) + " [" + std::to_string(9 * f) + ","), std::string::npos);

    rgb_t cal = {1998, 999, 0};
    CaptureStdout();
    set_colors(&cal, true);
    out = GetCapturedStdout();
    // The readings are printed after calibration: the second, raw 1,2,299, shows red doubled,
    // green unchanged and blue 499 / 999 = 0.
    EXPECT_EQ(out.substr(0, 51), "WBAL: [1998,999,0]\nFace: 0 [0,0,0][2,2,0][4,4,0][6,");
    lines = 0;
    for (char c : out)
        lines += c == '\n';
    EXPECT_EQ(lines, 7);
}

} // namespace
