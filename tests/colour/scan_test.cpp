// Reading scan files: format errors, absurd values, and the diagnostics of a
// scan that no attempt makes valid.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "scan_fixtures.h"
#include "scan_util.h"
#include "solver/search.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

using ScanRead = scan_dir;

// Ideal readings of a solved cube with the readings of edge facelets F-U and
// D-R exchanged: every classification shows edges (D, U) and (F, R), and the
// first cannot exist, so no attempt has valid pieces.
void load_no_valid()
{
    load_readings(cube());
    std::swap(r[1], r[12]);
    std::swap(g[1], g[12]);
    std::swap(b[1], b[12]);
}

TEST_F(ScanRead, NoValidAttemptDiagnostics)
{
    for (bool last_try : {false, true}) {
        load_no_valid();
        write_readings();
        // No attempt has valid pieces, so the solver is never asked: it has
        // no leaf and no stage search to show for this scan.
        prepare_scan();
        cube probe;
        for (int a = 0; a < 49; a++)
            ASSERT_EQ(attempt_pieces(probe, a), 0) << a;
        const search_counts before = sc_counts;
        cube c;
        CaptureStdout();
        judge_file(c, last_try);
        std::vector<std::string> out = lines_of(GetCapturedStdout());
        EXPECT_EQ(sc_counts.leaves, before.leaves);
        EXPECT_EQ(sc_counts.stage_searches, before.stage_searches);
        // The blue face: nine blue-dominant readings of blue 999.
        ASSERT_EQ(out.size(), 1u + 30 + 4);
        EXPECT_EQ(out[0], "BRIGHT: 0 9 999");
        EXPECT_EQ(out[1],
            "Face: 0 [999,0,0][0,0,999][999,0,0][999,0,0][999,0,0][999,0,0][999,0,0][999,0,0]"
            "[999,0,0]");
        const std::regex face("Face: [0-5] (\\[-?[0-9]+,-?[0-9]+,-?[0-9]+\\]){9}");
        size_t at = 1;
        for (int block = 0; block < 5; block++) {
            if (block > 0) {
                const rgb_t& cal = rgbcal[block - 1];
                EXPECT_EQ(out[at++],
                    "WBAL: [" + std::to_string(cal.r) + "," + std::to_string(cal.g) + ","
                        + std::to_string(cal.b) + "]");
            }
            for (int f = 0; f < 6; f++, at++) {
                EXPECT_TRUE(std::regex_match(out[at], face)) << out[at];
                EXPECT_EQ(out[at].substr(0, 8), "Face: " + std::to_string(f) + " ");
            }
        }
        EXPECT_EQ(out[7], "WBAL: [998,998,998]");
        EXPECT_EQ(out[8].substr(0, 26), "Face: 0 [998,0,0][0,0,998]");
        // The cube holds the last attempt: calibration 0, method 0.
        cube want;
        want.facelet[0][1] = 1;
        want.facelet[1][3] = 0;
        EXPECT_EQ(memcmp(c.facelet, want.facelet, sizeof want.facelet), 0);
        EXPECT_EQ(std::string(c.clr, 6), "rbogwy");
        // The measures are those of the last block printed, calibration 3.
        set_colors(&rgbcal[3], false);
        int h8 = sc_h[8], l8 = sc_l[8];
        set_colors(nullptr, false);
        CaptureStdout();
        judge_file(c, last_try);
        GetCapturedStdout();
        EXPECT_EQ(sc_h[8], h8);
        EXPECT_EQ(sc_l[8], l8);
    }
}

TEST_F(ScanRead, AbsurdReadingsRunToTheEnd)
{
    // Negative, zero and huge readings: the sanitizer build checks that none
    // of the arithmetic overflows; the reader refuses the scan and returns.
    std::mt19937 rng(11);
    const int extremes[] = {INT_MIN, INT_MIN + 1, -1000000, -1, 0, 1, 999, 1000000, INT_MAX - 1, INT_MAX};
    for (int round = 0; round < 20; round++) {
        std::string s;
        for (int i = 0; i < 162; i++) {
            int v = round % 2 ? extremes[rng() % 10] : int(rng());
            s += std::to_string(v) + "\r\n";
        }
        write_scan(s);
        cube c;
        CaptureStdout();
        const scan_verdict v = judge_file(c, round % 4 == 3);
        std::string out = GetCapturedStdout();
        // No sensor gives such readings: whatever the classification makes
        // of them (all ties, which used to keep the face order and give the
        // solved cube), the scan is refused.
        EXPECT_EQ(v.taken, -1) << "round " << round;
        EXPECT_EQ(out.substr(0, 24), "No six colours: reading ") << "round " << round;
        EXPECT_EQ(std::string(v.no_colours).substr(0, 8), "reading ") << "round " << round;
        int seen[6] = {};
        for (int f = 0; f < 6; f++) {
            for (int k = 0; k < 8; k++)
                ASSERT_LT(c.facelet[f][k], 6);
            seen[clr_map[f]]++;
        }
        for (int f = 0; f < 6; f++)
            EXPECT_EQ(seen[f], 1);
    }
}

} // namespace

namespace {

// The piece-level half of the deep-attempt scans (the solvability half needs
// the whole-cube search): exactly the intended attempts have valid pieces.
// The fixtures whose first valid pieces lie deep in the attempt order: no
// attempt before `first` has valid pieces, `first` reads `cube`, and with
// every_later each later attempt with valid pieces reads it too.
struct fixture_case {
    const char* name;
    const char* scan;
    const char* cube;
    int first;
    bool every_later;
};

class ScanFixtures : public testing::TestWithParam<fixture_case> { };

TEST_P(ScanFixtures, FirstValidPiecesAtTheirAttempt)
{
    const fixture_case& fc = GetParam();
    load_text(fc.scan);
    prepare_scan();
    const cube want = cube_of(fc.cube);
    for (int a = 0; a < (fc.every_later ? n_attempts : fc.first + 1); a++) {
        cube c;
        const int ok = attempt_pieces(c, a);
        if (a < fc.first) {
            EXPECT_EQ(ok, 0) << a;
        }
        if (a == fc.first) {
            ASSERT_EQ(ok, 1);
        }
        if (ok) {
            EXPECT_TRUE(same_facelets(c, want)) << a;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scans, ScanFixtures,
    testing::Values(fixture_case {"Attempt13", scan_13, scan_13_cube, 13, false},
        // A flipped edge: every reading with valid pieces is the unsolvable cube.
        fixture_case {"Attempt20", scan_20, scan_20_cube, 20, true}),
    [](const testing::TestParamInfo<fixture_case>& i) { return std::string(i.param.name); });

} // namespace
