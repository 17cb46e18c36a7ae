// Which cube the tries of a scan vouch for: cubes compared by facelets, every
// try counted, the first two valid tries and the best-supported cube before
// the third scan in a row, the best-supported cube from the third on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "robot/link.h"
#include "robot/sensor.h"
#include "scan_fixtures.h"
#include "scan_util.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Tries 0..47 described by one letter each: '.' no valid pieces, an upper
// case letter a valid cube, a lower case one a cube with valid pieces whose
// positions cannot be solved; equal letters, equal cubes. A '*' after a
// letter: that try's piece check repaired a facelet.
scan_tries tries_of(const std::string& pattern)
{
    scan_tries st;
    std::string seen;
    size_t at = 0;
    for (int a = 0; a < n_voting; a++) {
        const char ch = at < pattern.size() ? pattern[at++] : '.';
        const bool repaired = at < pattern.size() && pattern[at] == '*';
        at += repaired;
        st.cube_of[a] = -1;
        st.repaired[a] = false;
        if (ch == '.')
            continue;
        size_t k = seen.find(ch);
        if (k == std::string::npos) {
            k = seen.size();
            seen += ch;
            scan_tries::cube_entry& e = st.cubes[k];
            memset(e.facelet, 0, sizeof e.facelet);
            e.facelet[0][0] = uint8_t(k);
            e.positions = ch >= 'A' && ch <= 'Z';
            e.first = a;
            e.tries = e.clean = e.support = 0;
        }
        scan_tries::cube_entry& e = st.cubes[k];
        st.cube_of[a] = int(k);
        st.repaired[a] = repaired;
        if (e.positions) {
            e.tries++;
            e.clean += !repaired;
            e.support += repaired ? 1 : 2;
        }
    }
    st.n_cubes = int(seen.size());
    return st;
}

// The "Doubtful scan: ..." lines of a refused scan, one string.
std::string doubt_of(const scan_verdict& v)
{
    CaptureStdout();
    print_doubtful(v);
    std::string s;
    for (const std::string& l : lines_of(GetCapturedStdout()))
        if (l.compare(0, 15, "Doubtful scan: ") == 0)
            s += (s.empty() ? "" : "\n") + l;
    return s;
}

TEST(ScanVote, VerdictByRule)
{
    struct vote_case {
        const char* tries;
        int taken; // before the third scan; -1: not taken
        const char* doubt; // the doubtful lines then, "" when taken or no valid try
        int taken_last; // from the third scan on
    };
    const vote_case cases[] = {
        // Every try clean: each counts the same, as one try each would.
        {"AA", 0, "", 0},
        {"aAAbA", 1, "", 1},
        {"AAB", 0, "", 0},
        {"AB", -1, "Doubtful scan: attempts 0 and 1 give different cubes", 0},
        {"ABBB", -1, "Doubtful scan: attempts 0 and 1 give different cubes", 1},
        {"..A", -1, "Doubtful scan: no valid attempt after 2 to agree with it", 2},
        {"AABB", -1,
            "Doubtful scan: attempt 0's cube has 2 of 4 valid attempts, attempt 2's cube 2\n"
            "Doubtful scan: attempt 0's cube has support 4, attempt 2's cube 4 (a repaired attempt counts "
            "half)",
            0},
        {".A.....A....BBB", -1,
            "Doubtful scan: attempt 1's cube has 2 of 5 valid attempts, attempt 12's cube 3\n"
            "Doubtful scan: attempt 1's cube has support 4, attempt 12's cube 6 (a repaired attempt counts "
            "half)",
            12},
        {"AACBCBC", -1,
            "Doubtful scan: attempt 0's cube has 2 of 7 valid attempts, attempt 2's cube 3\n"
            "Doubtful scan: attempt 0's cube has support 4, attempt 2's cube 6 (a repaired attempt counts "
            "half)",
            2},
        {"AAAbbbbbbB", 0, "", 0},
        {"aa..b", -1, "", -1},
        {"", -1, "", -1},
        // Repaired tries count half: more tries, less support.
        {"A*A*A*BB", -1,
            "Doubtful scan: attempt 0's cube has 3 of 5 valid attempts, attempt 3's cube 2\n"
            "Doubtful scan: attempt 0's cube has support 3, attempt 3's cube 4 (a repaired attempt counts "
            "half)",
            3},
        // A tie goes to the cube met first, on the third scan; never before it.
        {"A*A*A*A*BB", -1,
            "Doubtful scan: attempt 0's cube has 4 of 6 valid attempts, attempt 4's cube 2\n"
            "Doubtful scan: attempt 0's cube has support 4, attempt 4's cube 4 (a repaired attempt counts "
            "half)",
            0},
        {"A*AB*B*B*", -1,
            "Doubtful scan: attempt 0's cube has 2 of 5 valid attempts, attempt 2's cube 3\n"
            "Doubtful scan: attempt 0's cube has support 3, attempt 2's cube 3 (a repaired attempt counts "
            "half)",
            0},
        {"AA*B*B*", 0, "", 0},
        // The most support, but from repaired tries alone.
        {"A*A*", -1, "Doubtful scan: attempt 0's cube has 2 of 2 valid attempts, each one repaired", 0},
        {"A*A*A*B", -1, "Doubtful scan: attempt 0's cube has 3 of 4 valid attempts, each one repaired", 0},
        {"B*A*A*A*", -1, "Doubtful scan: attempts 0 and 1 give different cubes", 1},
        // One clean try of the cube anywhere is enough; one of another cube,
        // or of a cube with valid pieces that cannot be solved, is not.
        {"A*A*..A", 0, "", 0},
        {"A*A*A*B.b", -1, "Doubtful scan: attempt 0's cube has 3 of 4 valid attempts, each one repaired", 0},
        {"a*A*A*", -1, "Doubtful scan: attempt 1's cube has 2 of 2 valid attempts, each one repaired", 1},
    };
    for (const vote_case& vc : cases) {
        SCOPED_TRACE(vc.tries);
        const scan_tries st = tries_of(vc.tries);
        const scan_verdict v = judge_tries(st, false);
        EXPECT_EQ(v.taken, vc.taken);
        EXPECT_EQ(v.refused, *vc.doubt != 0);
        if (v.refused) {
            EXPECT_EQ(doubt_of(v), vc.doubt);
        }
        const scan_verdict last = judge_tries(st, true);
        EXPECT_EQ(last.taken, vc.taken_last);
        EXPECT_FALSE(last.refused);
        // The first try with valid pieces, for the third scan's fallback;
        // each try's score.
        const std::string p = vc.tries;
        const size_t fp = p.find_first_not_of('.');
        EXPECT_EQ(v.first_pieces, fp == std::string::npos ? -1 : int(fp));
        for (int a = 0, at = 0; a < n_voting; a++) {
            const char ch = at < int(p.size()) ? p[size_t(at++)] : '.';
            const bool repaired = at < int(p.size()) && p[size_t(at)] == '*';
            at += repaired;
            EXPECT_EQ(v.score[a], ch >= 'A' && ch <= 'Z' ? (repaired ? 1 : 2) : 0) << "try " << a;
        }
    }
}

// The tries share the white and hue ranking of a calibration among the
// methods that choose white alike: every class, sc_clr and the cube come out
// as a classification alone makes them.
TEST(ScanVote, SharedRankingClassifiesAsAlone)
{
    for (uint32_t seed = 1; seed <= 30; seed++) {
        sensor_opts o;
        o.noise = int(seed % 4);
        o.dark_face = seed % 5 == 0 ? int(seed % 6) : -1;
        sensor_scan s;
        sensor_read(random_cube(seed), seed, o, s);
        for (int i = 0; i < 54; i++) {
            r[i] = s.raw[3 * i];
            g[i] = s.raw[3 * i + 1];
            b[i] = s.raw[3 * i + 2];
        }
        prepare_scan();
        for (int a = 0; a < n_voting; a++) {
            SCOPED_TRACE("seed " + std::to_string(seed) + " try " + std::to_string(a));
            const int m = attempt_method(a);
            set_colors(&rgbcal[attempt_cal(a)], false);
            class_ranks cr;
            rank_classes(cr, m < 6 ? 0 : 6);
            cube shared, alone;
            determine_colors(shared, m, cr);
            int clr[54];
            memcpy(clr, sc_clr, sizeof clr);
            determine_colors(alone, m);
            ASSERT_TRUE(same_cube(shared, alone));
            ASSERT_EQ(memcmp(clr, sc_clr, sizeof clr), 0);
        }
    }
}

// The tries stopped early give the verdict of all 48, before the third scan
// in a row and from the third on: taken, refused and why, with the same
// doubtful lines (which a refusal, never stopped early, prints with its full
// supports). Scans of worn and poorly lit sensors, some with a dark face or
// two corner readings exchanged, where tries disagree and repairs are common.
TEST(ScanVote, EarlyStopNeverChangesTheVerdict)
{
    int stopped = 0, refused = 0, repaired_only = 0;
    std::vector<uint32_t> seeds;
    for (uint32_t seed = 1; seed <= 3000; seed++)
        seeds.push_back(seed);
    // Two scans whose later tries overturn a lead that would look safe if
    // each try left counted 1, not 2.
    seeds.push_back(25075);
    seeds.push_back(57607);
    for (const uint32_t seed : seeds) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        sensor_opts o;
        o.noise = 1 + int(seed % 3);
        o.dark_face = seed % 4 == 0 ? int(seed / 4 % 6) : -1;
        if (seed % 3 == 0) {
            // Two corner readings exchanged: where they are red and orange,
            // every try that holds needs repairs.
            o.swap_a = int(9 * (seed / 3 % 6) + 2 * (seed / 18 % 4));
            o.swap_b = int(9 * (seed / 72 % 6) + 2 * (seed / 432 % 4));
        }
        sensor_scan s;
        sensor_read(robot_link::cube_of(robot_link::random_moves(seed)), seed, o, s);
        for (int i = 0; i < 54; i++) {
            r[i] = s.raw[3 * i];
            g[i] = s.raw[3 * i + 1];
            b[i] = s.raw[3 * i + 2];
        }
        prepare_scan();
        cube c;
        scan_tries all, part;
        run_tries(all, c, false, false);
        for (bool last_try : {false, true}) {
            const scan_verdict want = judge_tries(all, last_try);
            run_tries(part, c, true, last_try);
            const scan_verdict got = judge_tries(part, last_try);
            ASSERT_EQ(got.taken, want.taken) << "last_try " << last_try;
            ASSERT_EQ(got.refused, want.refused);
            ASSERT_EQ(got.doubt, want.doubt);
            ASSERT_EQ(got.first_valid, want.first_valid);
            if (want.refused) {
                ASSERT_EQ(doubt_of(got), doubt_of(want));
            }
            int run = 0;
            for (int a = 0; a < n_voting; a++)
                run += part.cube_of[a] >= 0;
            int valid = 0;
            for (int a = 0; a < n_voting; a++)
                valid += all.cube_of[a] >= 0;
            stopped += run < valid;
            refused += want.refused;
            repaired_only += want.doubt == scan_verdict::doubt_repaired;
        }
    }
    // The scans exercise the stop and the refusals, the new one too.
    EXPECT_GT(stopped, 300);
    EXPECT_GT(refused, 10);
    EXPECT_GT(repaired_only, 0);
}

using ScanVoteRead = scan_dir;

std::string read_scan(cube& c, bool last_try, scan_verdict& v)
{
    CaptureStdout();
    v = read_rgb_colors(c, last_try, dat_fname);
    return GetCapturedStdout();
}

// A dark red whose blue reads above its green: the hue-only methods (0 and 6)
// put it above orange and call red orange and orange red, on every facelet
// and on both centres. The facelets, which name faces, stay those of the cube
// scanned, and the other methods agree with them: the letters differ, the
// cube does not, and the first try is taken as it is.
TEST_F(ScanVoteRead, RedAndOrangeRenamedConsistentlyIsTheSameCube)
{
    const rgb_t palette[6] = {
        {140, 14, 18}, // red
        {40, 90, 210}, // blue
        {285, 105, 36}, // orange
        {50, 180, 80}, // green
        {330, 350, 300}, // white
        {300, 290, 60}, // yellow
    };
    const cube truth = robot_link::cube_of(robot_link::random_moves(3));
    load_readings(truth, palette);
    write_readings();
    prepare_scan();
    cube t0, t1;
    ASSERT_EQ(fully_valid_from(0, t0), 0);
    ASSERT_EQ(fully_valid_from(1, t1), 1);
    ASSERT_TRUE(same_facelets(t0, truth));
    ASSERT_TRUE(same_facelets(t1, truth));
    ASSERT_EQ(std::string(t0.clr, 6), "obrgwy");
    ASSERT_EQ(std::string(t1.clr, 6), "rbogwy");

    cube c;
    scan_verdict v;
    EXPECT_EQ(read_scan(c, false, v), "Valid: 0\n");
    EXPECT_FALSE(v.refused);
    EXPECT_TRUE(v.second_agrees);
    EXPECT_TRUE(same_cube(c, t0)); // try 0's letters too
}

// A badly lit face under a worn sensor: tries 1 and 7 (calibration 0 with
// the red-green ratio, white chosen two ways) read the same wrong cube, while
// 12 of the 14 valid tries read the one scanned, none repaired. The first
// and second scans are refused with the support lines; the third takes the cube most tries
// give, at its first try, 25.
TEST_F(ScanVoteRead, WrongPairSharingAMeasureIsOutvoted)
{
    write_scan(scan_25);
    load_text(scan_25);
    const std::vector<std::string> raw = raw_block();
    prepare_scan();
    cube a1, a2, a25;
    ASSERT_EQ(fully_valid_from(0, a1), 1);
    ASSERT_EQ(fully_valid_from(2, a2), 7);
    ASSERT_EQ(fully_valid_from(8, a25), 25);
    ASSERT_TRUE(same_facelets(a1, a2));
    ASSERT_FALSE(same_facelets(a1, cube_of(scan_25_cube)));
    ASSERT_TRUE(same_facelets(a25, cube_of(scan_25_cube)));

    for (int k = 0; k < 2; k++) {
        cube c;
        scan_verdict v;
        EXPECT_EQ(read_scan(c, false, v), "");
        EXPECT_TRUE(v.refused);
        EXPECT_TRUE(same_cube(c, a1));
        CaptureStdout();
        print_doubtful(v);
        const std::vector<std::string> out = lines_of(GetCapturedStdout());
        ASSERT_EQ(out.size(), 8u);
        EXPECT_EQ(out[0], "Doubtful scan: attempt 1's cube has 2 of 14 valid attempts, attempt 25's cube 12");
        EXPECT_EQ(out[1],
            "Doubtful scan: attempt 1's cube has support 4, attempt 25's cube 24 (a repaired attempt counts "
            "half)");
        for (int f = 0; f < 6; f++)
            EXPECT_EQ(out[2 + f], raw[f]);
    }
    cube c;
    scan_verdict v;
    EXPECT_EQ(read_scan(c, true, v), "Valid: 25\n");
    EXPECT_EQ(v.taken, 25);
    EXPECT_TRUE(same_cube(c, a25));
    // What the reader leaves is try 25 made again.
    int h[54], clr[54];
    memcpy(h, sc_h, sizeof h);
    memcpy(clr, sc_clr, sizeof clr);
    cube again;
    attempt_pieces(again, 25);
    EXPECT_EQ(memcmp(h, sc_h, sizeof h), 0);
    EXPECT_EQ(memcmp(clr, sc_clr, sizeof clr), 0);
}

} // namespace
