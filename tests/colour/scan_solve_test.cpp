// Scans that reach the solvability check: the reader stops at the first
// attempt whose cube the whole-cube search can solve, and with last_try falls
// back to the first attempt whose pieces were valid.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "scan_fixtures.h"
#include "scan_util.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

using ScanSolve = scan_dir;

std::string read_scan(cube& c, bool last_try)
{
    CaptureStdout();
    read_rgb_colors(c, last_try);
    return GetCapturedStdout();
}

std::string wbal(const rgb_t& cal)
{
    return "WBAL: [" + std::to_string(cal.r) + "," + std::to_string(cal.g) + "," + std::to_string(cal.b)
        + "]";
}

TEST_F(ScanSolve, FirstAttemptValid)
{
    cube want;
    const int turns[][2] = {{0, 1}, {4, 2}, {3, -1}, {1, 1}, {5, 1}};
    for (auto& t : turns)
        want.rot(t[0], t[1]);
    load_readings(want);
    write_readings();
    cube c;
    EXPECT_EQ(read_scan(c, false), "Valid: 0\n");
    EXPECT_TRUE(same_facelets(c, want));
    EXPECT_EQ(std::string(c.clr, 6), "rbogwy");
}

TEST_F(ScanSolve, FirstValidAtAttempt13)
{
    write_scan(scan_13);
    for (bool last_try : {false, true}) {
        cube c;
        EXPECT_EQ(read_scan(c, last_try), "Valid: 13\n");
        EXPECT_TRUE(same_facelets(c, cube_of(scan_13_cube)));
    }
}

TEST_F(ScanSolve, LastTryFallsBackToFirstValidPieces)
{
    write_scan(scan_20);
    const cube want = cube_of(scan_20_cube);
    EXPECT_EQ(want.valid_positions(), 0); // the flipped edge
    cube unflipped = want;
    std::swap(unflipped.facelet[0][1], unflipped.facelet[3][5]);
    EXPECT_EQ(unflipped.valid_positions(), 1);

    // Without last_try: the 35-line block, and the cube of the last attempt.
    cube plain;
    std::vector<std::string> out = lines_of(read_scan(plain, false));
    ASSERT_EQ(out.size(), 35u);
    EXPECT_EQ(out[0].substr(0, 10), "BRIGHT: 0 ");

    cube c;
    out = lines_of(read_scan(c, true));
    ASSERT_EQ(out.size(), 35u + 1 + 1 + 7);
    const std::string bright = out[0];
    EXPECT_EQ(out[35], "Valid pieces: 20");
    EXPECT_EQ(out[36], bright);
    EXPECT_EQ(out[37], wbal(rgbcal[1]));
    EXPECT_EQ(out[37], out[1 + 6 + 7]); // the block of calibration 1 again
    for (int f = 0; f < 6; f++)
        EXPECT_EQ(out[38 + f], out[15 + f]);
    // The cube holds the method 8 classification under calibration 1.
    EXPECT_TRUE(same_facelets(c, want));
    EXPECT_EQ(c.valid_pieces(), 1);
    EXPECT_FALSE(same_facelets(plain, want));
}

} // namespace
