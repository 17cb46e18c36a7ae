// Scans that reach the solvability check: the reader takes the first attempt
// whose cube the whole-cube search can solve when the next such attempt gives
// the same cube (on the last try without asking), refuses the scan when it
// does not, and with last_try falls back to the first attempt whose pieces
// were valid.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "robot/sensor.h"
#include "scan_fixtures.h"
#include "scan_util.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

using ScanSolve = scan_dir;

std::string read_scan(cube& c, bool last_try, scan_verdict* v = nullptr)
{
    CaptureStdout();
    const scan_verdict got = read_rgb_colors(c, last_try);
    if (v)
        *v = got;
    return GetCapturedStdout();
}

std::vector<std::string> doubtful_lines(const scan_verdict& v)
{
    CaptureStdout();
    print_doubtful(v);
    return lines_of(GetCapturedStdout());
}

// The sensor model's readings of c as r, g, b and as the scan file.
void sensor_scan_of(const cube& c, uint32_t seed, const sensor_opts& o)
{
    sensor_scan s;
    sensor_read(c, seed, o, s);
    for (int i = 0; i < 54; i++) {
        r[i] = s.raw[3 * i];
        g[i] = s.raw[3 * i + 1];
        b[i] = s.raw[3 * i + 2];
    }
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

// Attempt 0 reads a valid cube, but not the one scanned; attempt 1 reads it
// right. A first or second try is refused without a word from the reader,
// and the cube holds attempt 0 for the cube report; the last try takes
// attempt 0, the first valid one.
TEST_F(ScanSolve, FirstTwoValidAttemptsDisagree)
{
    write_scan(scan_ro);
    load_text(scan_ro);
    prepare_scan();
    cube a0, a1;
    ASSERT_EQ(fully_valid_from(0, a0), 0);
    ASSERT_EQ(fully_valid_from(1, a1), 1);
    ASSERT_TRUE(same_facelets(a0, cube_of(scan_ro_wrong)));
    ASSERT_TRUE(same_facelets(a1, cube_of(scan_ro_cube)));
    const std::vector<std::string> raw = raw_block();

    cube c;
    scan_verdict v;
    EXPECT_EQ(read_scan(c, false, &v), "");
    EXPECT_EQ(v.first_valid, 0);
    EXPECT_EQ(v.second_valid, 1);
    EXPECT_TRUE(v.refused);
    EXPECT_TRUE(same_cube(c, a0));
    std::vector<std::string> out = doubtful_lines(v);
    ASSERT_EQ(out.size(), 7u);
    EXPECT_EQ(out[0], "Doubtful scan: attempts 0 and 1 give different cubes");
    for (int f = 0; f < 6; f++)
        EXPECT_EQ(out[1 + f], raw[f]);

    EXPECT_EQ(read_scan(c, true, &v), "Valid: 0\n");
    EXPECT_EQ(v.first_valid, 0);
    EXPECT_EQ(v.second_valid, -1);
    EXPECT_FALSE(v.refused);
    EXPECT_TRUE(same_cube(c, a0));
}

// Attempt 13 is the only fully valid one (a badly lit face, a bluish tint,
// poor light): nothing vouches for it before the last try.
TEST_F(ScanSolve, NoSecondValidAttempt)
{
    sensor_opts o;
    o.noise = 3;
    o.dark_face = 1;
    o.tint[2] = 111;
    const cube truth = random_cube(17791);
    sensor_scan_of(truth, 17791, o);
    write_readings();
    prepare_scan();
    cube a13, none;
    ASSERT_EQ(fully_valid_from(0, a13), 13);
    ASSERT_EQ(fully_valid_from(14, none), -1);
    const std::vector<std::string> raw = raw_block();

    cube c;
    scan_verdict v;
    EXPECT_EQ(read_scan(c, false, &v), "");
    EXPECT_EQ(v.first_valid, 13);
    EXPECT_EQ(v.second_valid, -1);
    EXPECT_TRUE(v.refused);
    EXPECT_TRUE(same_cube(c, a13));
    std::vector<std::string> out = doubtful_lines(v);
    ASSERT_EQ(out.size(), 7u);
    EXPECT_EQ(out[0], "Doubtful scan: no valid attempt after 13 to agree with it");
    for (int f = 0; f < 6; f++)
        EXPECT_EQ(out[1 + f], raw[f]);

    EXPECT_EQ(read_scan(c, true, &v), "Valid: 13\n");
    EXPECT_FALSE(v.refused);
    EXPECT_TRUE(same_cube(c, a13));
}

// Scans read right, whose next fully valid attempt agrees with the first:
// the first is taken on every try, with its line, its cube, and its
// measures and classification tables left behind.
TEST_F(ScanSolve, AgreeingScansTakeTheFirstValidAttemptOnEveryTry)
{
    struct scan_case {
        const char* name;
        int noise; // -1: ideal readings; -2: the attempt-13 fixture
        uint32_t seed;
    };
    const scan_case cases[] = {
        {"ideal readings", -1, 5},
        {"noise-free sensor", 0, 6},
        {"noise 1", 1, 3},
        {"noise 2", 2, 21},
        {"noise 3", 3, 40},
        {"first valid at attempt 13", -2, 0},
    };
    for (const scan_case& sc : cases) {
        SCOPED_TRACE(sc.name);
        cube truth = random_cube(sc.seed);
        if (sc.noise == -2) {
            truth = cube_of(scan_13_cube);
            load_text(scan_13);
        } else if (sc.noise == -1)
            load_readings(truth);
        else {
            sensor_opts o;
            o.noise = sc.noise;
            sensor_scan_of(truth, sc.seed, o);
        }
        write_readings();
        prepare_scan();
        cube ref, next;
        const int a = fully_valid_from(0, ref);
        ASSERT_GE(a, 0);
        ASSERT_TRUE(same_facelets(ref, truth));
        const int b = fully_valid_from(a + 1, next);
        ASSERT_GT(b, a);
        ASSERT_TRUE(same_cube(next, ref));
        if (sc.noise == -2) {
            EXPECT_EQ(a, 13);
        }
        for (bool last_try : {false, true}) {
            SCOPED_TRACE(last_try ? "last try" : "first try");
            cube c;
            scan_verdict v;
            EXPECT_EQ(read_scan(c, last_try, &v), "Valid: " + std::to_string(a) + "\n");
            EXPECT_TRUE(same_cube(c, ref));
            EXPECT_EQ(v.first_valid, a);
            EXPECT_EQ(v.second_valid, last_try ? -1 : b);
            EXPECT_FALSE(v.refused);
            // What the reader leaves behind, against attempt a made again.
            int h[54], clr[54], map[6];
            char chr[6];
            memcpy(h, sc_h, sizeof h);
            memcpy(clr, sc_clr, sizeof clr);
            memcpy(map, clr_map, sizeof map);
            memcpy(chr, clr_chr, sizeof chr);
            cube again;
            attempt_pieces(again, a);
            EXPECT_EQ(memcmp(h, sc_h, sizeof h), 0);
            EXPECT_EQ(memcmp(clr, sc_clr, sizeof clr), 0);
            EXPECT_EQ(memcmp(map, clr_map, sizeof map), 0);
            EXPECT_EQ(memcmp(chr, clr_chr, sizeof chr), 0);
        }
    }
}

} // namespace
