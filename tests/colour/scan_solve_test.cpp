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
#include "robot_scans.h"
#include "scan_fixtures.h"
#include "scan_util.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

using ScanSolve = scan_dir;

std::string read_scan(cube& c, bool last_try, scan_verdict* v = nullptr)
{
    CaptureStdout();
    const scan_verdict got = judge_file(c, last_try);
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
    scan_dir::write_readings();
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

// Scans whose first fully valid attempt nothing vouches for before the last
// try: by the tries the scan is refused with the line naming why and the raw
// readings, the cube holding the first valid attempt's; the last try takes
// `taken`. The piece reading confirms the cube taken last on the first scan
// already, and says why the tries refused it.
struct refused_case {
    const char* name;
    void (*load)(); // the readings, into r, g, b and the scan file
    int first, second, taken; // the first two fully valid attempts and the one taken last
    const char* why;
    const char* confirm_why; // the clause of the confirmed line
    const char* first_cube = nullptr; // what attempts first and taken read, when known
    const char* taken_cube = nullptr;
};

class RefusedScans : public ScanSolve, public testing::WithParamInterface<refused_case> {
public:
    // Attempt 0 reads red and orange exchanged on four facelets, a valid cube
    // but not the one scanned; attempt 1 and most valid attempts read it right.
    static void load_scan_ro()
    {
        write_scan(scan_ro);
        load_text(scan_ro);
    }

    // Attempt 13 is the only fully valid one (a badly lit face, a bluish tint,
    // poor light).
    static void load_dark_face()
    {
        sensor_opts o;
        o.noise = 3;
        o.dark_face = 1;
        o.tint[2] = 111;
        sensor_readings(random_cube(17791), 17791, o);
        write_readings();
    }
};

TEST_P(RefusedScans, AreRefusedUntilTheLastTry)
{
    const refused_case& rc = GetParam();
    rc.load();
    prepare_scan();
    cube want_first, want_taken;
    ASSERT_EQ(fully_valid_from(0, want_first), rc.first);
    ASSERT_EQ(fully_valid_from(rc.first + 1, want_taken), rc.second);
    if (rc.taken == rc.first)
        want_taken = want_first;
    if (rc.first_cube) {
        ASSERT_TRUE(same_facelets(want_first, cube_of(rc.first_cube)));
        ASSERT_TRUE(same_facelets(want_taken, cube_of(rc.taken_cube)));
    }
    const std::vector<std::string> raw = raw_block();
    std::string raw_text;
    for (const std::string& l : raw)
        raw_text += l + "\n";

    cube c;
    scan_verdict v;
    {
        const piece_rule_as tries(no_confirm);
        EXPECT_EQ(read_scan(c, false, &v), "");
        EXPECT_EQ(v.first_valid, rc.first);
        EXPECT_EQ(v.second_valid, rc.second);
        EXPECT_TRUE(v.refused);
        EXPECT_FALSE(v.confirmed);
        EXPECT_TRUE(same_cube(c, want_first));
        std::vector<std::string> out = doubtful_lines(v);
        ASSERT_EQ(out.size(), 7u);
        EXPECT_EQ(out[0], rc.why);
        for (int f = 0; f < 6; f++)
            EXPECT_EQ(out[1 + f], raw[f]);
    }

    const std::string confirmed = read_scan(c, false, &v);
    EXPECT_TRUE(v.confirmed);
    EXPECT_FALSE(v.refused);
    EXPECT_EQ(v.taken, -1);
    EXPECT_TRUE(same_facelets(c, want_taken));
    EXPECT_EQ(confirmed,
        "Piece reading: confirmed, the piece cube taken: cost " + std::to_string(v.piece.cost)
            + ", confidence " + std::to_string(v.piece.gap) + ", worst facelet "
            + std::to_string(v.piece.misfit) + " (" + rc.confirm_why + ")\n" + raw_text);

    EXPECT_EQ(read_scan(c, true, &v), "Valid: " + std::to_string(rc.taken) + "\n");
    EXPECT_EQ(v.first_valid, rc.first);
    EXPECT_EQ(v.taken, rc.taken);
    EXPECT_FALSE(v.refused);
    EXPECT_TRUE(same_cube(c, want_taken));
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedScans,
    testing::Values(refused_case {"FirstTwoDisagree", RefusedScans::load_scan_ro, 0, 1, 1,
                        "Doubtful scan: attempts 0 and 1 give different cubes",
                        "attempts 0 and 1 give different cubes", scan_ro_wrong, scan_ro_cube},
        refused_case {"NoSecondValidAttempt", RefusedScans::load_dark_face, 13, -1, 13,
            "Doubtful scan: no valid attempt after 13 to agree with it", "no valid attempt after 13"}),
    [](const testing::TestParamInfo<refused_case>& i) { return std::string(i.param.name); });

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
            sensor_readings(truth, sc.seed, o);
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
            EXPECT_EQ(v.second_valid, b);
            EXPECT_EQ(v.taken, a);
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
