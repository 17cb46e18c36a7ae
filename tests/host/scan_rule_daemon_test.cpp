// Which scans command 6 takes, through the real daemon: before the third scan
// in a row a cube the scan's tries vouch for, or the piece cube when it
// confirms a scan the tries refuse; from the third on the cube most tries
// give, or the piece cube in place of none. (The stand-in robot rescanning
// with the same readings: RobotRescans in scan_daemon_test.cpp.)
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "robot/link.h"
#include "tests/colour/robot_scans.h"
#include "tests/colour/scan_fixtures.h"
#include "tests/colour/scan_util.h"
#include "tests/host/daemon_case.h"
#include "tests/solver/ready.h"

namespace {

constexpr int start_ms = 120000;
constexpr int scan_ms = 120000;

// The readings in r, g, b in the robot's format.
std::string readings_text()
{
    std::string s;
    for (int i = 0; i < 54; i++)
        s += std::to_string(r[i]) + "\r\n" + std::to_string(g[i]) + "\r\n" + std::to_string(b[i]) + "\r\n";
    return s;
}

void swap_readings(int i, int j)
{
    std::swap(r[i], r[j]);
    std::swap(g[i], g[j]);
    std::swap(b[i], b[j]);
}

class ScanRule : public test_host::daemon_case {
protected:
    int scan(const std::string& text)
    {
        put(dat_fname, text);
        return send(command::scan, scan_ms);
    }
};

// Scans whose every try fails, but whose cube left behind (try 0's, as try
// 48 repeats it) would pass another piece check: four red-orange corners in
// mirror order, of which one check repairs only two; and an edge flipped in
// place, all pieces there but no turns reach it. Before the third scan in a
// row each is a scan error, never a move list (3) nor a cube error (5); on
// the third the flipped edge is solved as the first try with valid pieces,
// and ends in a cube error.
TEST_F(ScanRule, NoValidTryIsAScanErrorBeforeTheThird)
{
    solver_ready();
    struct bad_scan {
        const char* name;
        std::string text;
        int third; // the answer to a third scan in a row, 0: not sent
    };
    std::vector<bad_scan> bad;
    load_readings(cube()); // F red, B orange
    swap_readings(0, 18); // F0 and B0
    swap_readings(6, 20); // F6 and B2
    bad.push_back({"four corners mirrored", readings_text(), 0});
    load_readings(cube());
    swap_readings(1, 3 * 9 + 5); // edge F-U: F1 and U5
    bad.push_back({"an edge flipped", readings_text(), response::unsolved});
    for (const bad_scan& bs : bad) {
        SCOPED_TRACE(bs.name);
        load_text(bs.text.c_str());
        prepare_scan();
        cube c, none;
        ASSERT_EQ(fully_valid_from(0, none), -1);
        attempt_pieces(c, 0);
        ASSERT_EQ(c.valid_pieces(), 1); // a second piece check of the cube left would pass
    }
    ASSERT_GT(start_with_vm(start_ms), 0);
    seen = file("out.log").size();
    load_readings(cube());
    const std::string good = readings_text();
    for (const bad_scan& bs : bad) {
        SCOPED_TRACE(bs.name);
        for (int k = 0; k < 2; k++) {
            SCOPED_TRACE("scan " + std::to_string(k + 1));
            ASSERT_EQ(scan(bs.text), response::cube_report);
            const std::string log = log_of_last("Scan error?\n");
            EXPECT_EQ(log.find("Moves: "), std::string::npos) << log;
            EXPECT_EQ(log.substr(0, 8), "BRIGHT: ") << log;
        }
        if (bs.third) {
            ASSERT_EQ(scan(bs.text), bs.third);
            EXPECT_NE(log_of_last("Cube error?\n").find("\nValid pieces: 0\n"), std::string::npos);
        }
        // A good scan ends the row.
        ASSERT_EQ(scan(good), response::moves);
        log_of_last("Solved\n");
    }
    EXPECT_EQ(file("err.log"), "");
}

// First scans the tries refuse, which the piece reading confirms: the first
// scan is answered 3 with the piece cube, whose moves solve the cube scanned
// (before, each was refused at least twice):
// - wrong_pair: tries 1 and 7 agree on a wrong cube, most valid tries give
//   the one scanned (refused by support);
// - repaired_half: a misreading that needs a corner repair in every try
//   (the first two valid tries differ);
// - dark_face: noise 3, face F lit badly: no try is valid;
// - harsh_repairs: the harsh sensor at noise 3, every try of the first
//   valid one's cube repaired;
// - harsh_colours: the harsh sensor at noise 3: the tries' cube puts two
//   readings within the noise into different colours ("No six colours"
//   before).
struct confirmed_case {
    const char* name;
    const char* text; // the scan, or nullptr for the robot scan of seed
    const char* cube; // the cube scanned of text
    uint32_t seed;
    int noise, dark;
    bool harsh;
    const char* why; // the clause of the confirmed line
};

void PrintTo(const confirmed_case& c, std::ostream* os)
{
    *os << c.name;
}

class Confirmed : public ScanRule, public testing::WithParamInterface<confirmed_case> { };

TEST_P(Confirmed, FirstScanTakesThePieceCube)
{
    const confirmed_case& cc = GetParam();
    cube truth;
    if (cc.text) {
        load_text(cc.text);
        truth = cube_of(cc.cube);
    } else {
        sensor_opts o;
        o.noise = cc.noise;
        o.dark_face = cc.dark;
        if (cc.harsh)
            o.harsh = harsh_sensor();
        robot_scan(cc.seed, o, false, 0, truth);
    }
    const std::string text = readings_text();
    ASSERT_GT(start_with_vm(start_ms), 0);
    seen = file("out.log").size();
    ASSERT_EQ(scan(text), response::moves);
    const std::string log = log_of_last("Solved\n");
    const std::string line = "Piece reading: confirmed, the piece cube taken: cost ";
    const size_t at = log.find(line);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.substr(log.find('\n', at) - strlen(cc.why) - 2, strlen(cc.why) + 3),
        std::string("(") + cc.why + ")\n")
        << log;
    EXPECT_EQ(log.find("Scan error?"), std::string::npos) << log;
    cube c = truth;
    ASSERT_GE(apply_answer(c), 0);
    EXPECT_TRUE(c.solved());
    EXPECT_EQ(file("err.log"), "");
}

const confirmed_case confirmed_cases[] = {
    {"wrong_pair", scan_25, scan_25_cube, 0, 0, -1, false, "attempt 1's cube lacks the support"},
    {"repaired_half", scan_tie, scan_tie_cube, 0, 0, -1, false, "attempts 1 and 3 give different cubes"},
    {"dark_face", nullptr, nullptr, 3000031, 3, 0, false, "no valid attempt"},
    {"harsh_repairs", nullptr, nullptr, 7000009, 3, -1, true, "attempt 1's cube rests on repairs"},
    {"harsh_colours", nullptr, nullptr, 7005814, 3, -1, true,
        "attempt 1 puts readings one to the sensor into different colours"},
};

INSTANTIATE_TEST_SUITE_P(FirstScan, Confirmed, testing::ValuesIn(confirmed_cases),
    [](const testing::TestParamInfo<confirmed_case>& i) { return std::string(i.param.name); });

// The hue-only tries call red orange and orange red, the others do not: the
// same facelets, so the first scan is taken, and solves the cube scanned.
TEST_F(ScanRule, RenamedRedAndOrangeIsTakenAtOnce)
{
    const rgb_t palette[6] = {
        {140, 14, 18}, // red, its blue above its green
        {40, 90, 210},
        {285, 105, 36},
        {50, 180, 80},
        {330, 350, 300},
        {300, 290, 60},
    };
    const cube truth = robot_link::cube_of(robot_link::random_moves(3));
    load_readings(truth, palette);
    ASSERT_GT(start_with_vm(start_ms), 0);
    seen = file("out.log").size();
    ASSERT_EQ(scan(readings_text()), response::moves);
    EXPECT_EQ(log_of_last("Solved\n").substr(0, 9), "Valid: 0\n");
    cube c = truth;
    ASSERT_GE(apply_answer(c), 0);
    EXPECT_TRUE(c.solved());
}

std::string display_of(const cube& c)
{
    testing::internal::CaptureStdout();
    c.display();
    return testing::internal::GetCapturedStdout();
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string s;
    for (const std::string& l : lines)
        s += l + "\n";
    return s;
}

// The piece reading's line of a veto, by the reader's own verdict on the
// scan in the file at path.
std::string veto_line(const std::string& path, bool last_try)
{
    cube c;
    testing::internal::CaptureStdout();
    const scan_verdict v = judge_file(c, last_try, path.c_str());
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(v.vetoed);
    return "Piece reading: attempt " + std::to_string(v.piece.tried) + "'s cube costs "
        + std::to_string(v.piece.tried_cost) + ", the piece cube " + std::to_string(v.piece.cost)
        + " with confidence " + std::to_string(v.piece.gap) + "\n";
}

// Noise 2, the same readings on every rescan (cube 31259 of the cells): the
// tries alone refused the first two scans and solved a misreading on the
// third ("Solved" over a cube the robot is left with unsolved); the piece
// reading confirms the cube scanned on the first scan, and the robot's cube
// ends solved without a rescan.
TEST_F(ScanRule, RobotsDoubtfulScanIsConfirmedAtOnce)
{
    ASSERT_GT(start_with_vm(start_ms), 0);
    seen = file("out.log").size();
    const std::vector<std::string> args
        = {"tqxrobot", "-t", "60", dir.path, "scan", "--seed", "2031260", "--noise", "2", "--rescan", "same"};
    const std::string out = robot_run(TQX_ROBOT, args, 3 * start_ms);
    EXPECT_EQ(out.find("\nrescan "), std::string::npos) << out;
    EXPECT_NE(out.find("\nresult: solved\n"), std::string::npos) << out;
    const std::string log = log_of_last("Solved\n");
    EXPECT_EQ(log.compare(0, 47, "Piece reading: confirmed, the piece cube taken:"), 0) << log;
    EXPECT_NE(log.find("(attempt 1's cube lacks the support)\n"), std::string::npos) << log;
    EXPECT_EQ(file("err.log"), "");
}

// Before the third scan the tries took a wrong cube; the piece reading
// vetoes it, so the scan is a scan error (7) with the cube report of the
// cube vetoed, the piece costs and the raw readings:
// - dark_face: noise 3, face F lit badly, the second scan, vetoed at try 1;
// - harsh_unsure: the harsh sensor at noise 3, the first scan; the piece
//   cube is right at confidence 11 and only a little cheaper, so the veto
//   of the third scan would not fire ("Solved" over a wrong cube before).
struct early_veto_case {
    const char* name;
    uint32_t seed;
    int noise, dark;
    bool harsh;
    int k; // the scan of the row, 0 the first
};

void PrintTo(const early_veto_case& c, std::ostream* os)
{
    *os << c.name;
}

class EarlyVeto : public ScanRule, public testing::WithParamInterface<early_veto_case> { };

TEST_P(EarlyVeto, IsAScanError)
{
    const early_veto_case& ev = GetParam();
    solver_ready();
    sensor_opts o;
    o.noise = ev.noise;
    o.dark_face = ev.dark;
    if (ev.harsh)
        o.harsh = harsh_sensor();
    cube truth;
    robot_scan(ev.seed, o, false, ev.k, truth);
    const std::vector<std::string> raw = raw_block();
    const std::string text = readings_text();
    put(dat_fname, text);
    const std::string line = veto_line(dir / dat_fname, false);
    cube tried;
    {
        testing::internal::CaptureStdout();
        const piece_rule_as alone(never_trusted);
        judge_file(tried, false, (dir / dat_fname).c_str());
        testing::internal::GetCapturedStdout();
    }
    ASSERT_FALSE(same_facelets(tried, truth));
    ASSERT_GT(start_with_vm(start_ms), 0);
    seen = file("out.log").size();
    ASSERT_EQ(scan(text), response::cube_report);
    EXPECT_EQ(log_of_last("Scan error?\n"), display_of(tried) + line + joined(raw) + "Scan error?\n");
    robot_link::cube_report rep;
    std::string why;
    ASSERT_TRUE(robot_link::read_cube_report(file(dat_fname), rep, why)) << why;
    for (int f = 0; f < 6; f++)
        for (int q = 0; q < 8; q++)
            EXPECT_EQ(rep.facelet[f][q], tried.facelet[f][q]);
    EXPECT_EQ(file("err.log"), "");
}

const early_veto_case early_veto_cases[] = {
    {"dark_face", 3000841, 3, 0, false, 1},
    {"harsh_unsure", 4013935, 3, -1, true, 0},
};

INSTANTIATE_TEST_SUITE_P(BeforeTheThirdScan, EarlyVeto, testing::ValuesIn(early_veto_cases),
    [](const testing::TestParamInfo<early_veto_case>& i) { return std::string(i.param.name); });

// The harsh sensor, the same readings on every rescan: the first two scans
// are refused; on the third the tries take a cube that is not the one
// scanned, and the piece reading vetoes it: "Cube error?", 5 with no moves,
// and the row of scans ends, so the next scan is a first one again.
// - low_confidence: noise 4, the piece cube right at confidence 34 (too weak
//   to confirm; the veto of confidence 40 once let it pass);
// - unsolvable_pieces: noise 3, the piece cube cannot be solved and the
//   tries' cube is not its nearest solvable cube ("Solved" over a wrong
//   cube before).
struct third_veto_case {
    const char* name;
    uint32_t seed;
    int noise;
};

void PrintTo(const third_veto_case& c, std::ostream* os)
{
    *os << c.name;
}

class ThirdVeto : public ScanRule, public testing::WithParamInterface<third_veto_case> { };

TEST_P(ThirdVeto, IsACubeError)
{
    const third_veto_case& tv = GetParam();
    solver_ready();
    ASSERT_GT(start_with_vm(start_ms), 0);
    seen = file("out.log").size();
    sensor_opts o;
    o.noise = tv.noise;
    o.harsh = harsh_sensor();
    cube truth;
    std::string text;
    for (int k = 0; k < 3; k++) {
        SCOPED_TRACE("scan " + std::to_string(k + 1));
        robot_scan(tv.seed, o, true, k, truth);
        text = readings_text();
        if (k < 2) {
            ASSERT_EQ(scan(text), response::cube_report);
            log_of_last("Scan error?\n");
            continue;
        }
        const std::vector<std::string> raw = raw_block();
        put(dat_fname, text);
        const std::string line = veto_line(dir / dat_fname, true);
        ASSERT_EQ(send(command::scan, scan_ms), response::unsolved);
        EXPECT_EQ(file(dat_fname), "0\r");
        const std::string log = log_of_last("Cube error?\n");
        EXPECT_NE(log.find(line + joined(raw) + "Cube error?\n"), std::string::npos) << log;
        EXPECT_EQ(log.find("Moves: "), std::string::npos) << log;
    }
    ASSERT_EQ(scan(text), response::cube_report);
    log_of_last("Scan error?\n");
    EXPECT_EQ(file("err.log"), "");
}

const third_veto_case third_veto_cases[] = {
    {"low_confidence", 7100044, 4},
    {"unsolvable_pieces", 4004670, 3},
};

INSTANTIATE_TEST_SUITE_P(ThirdScan, ThirdVeto, testing::ValuesIn(third_veto_cases),
    [](const testing::TestParamInfo<third_veto_case>& i) { return std::string(i.param.name); });

// The harsh sensor at noise 3, the same readings on every rescan: no try is
// valid, and the piece cube, right and confident but too weak to confirm,
// leaves the first two scans refused (7). The third takes it: in place of
// the vote (as before), and in place of a try whose whole pieces cannot be
// solved (answered 5 before). Its moves solve the cube scanned.
struct completed_case {
    const char* name;
    uint32_t seed;
};

void PrintTo(const completed_case& c, std::ostream* os)
{
    *os << c.name;
}

class Completed : public ScanRule, public testing::WithParamInterface<completed_case> { };

TEST_P(Completed, ThirdScanTakesThePieceCube)
{
    const completed_case& cc = GetParam();
    sensor_opts o;
    o.noise = 3;
    o.harsh = harsh_sensor();
    ASSERT_GT(start_with_vm(start_ms), 0);
    seen = file("out.log").size();
    cube truth;
    for (int k = 0; k < 2; k++) {
        SCOPED_TRACE("scan " + std::to_string(k + 1));
        robot_scan(cc.seed, o, true, k, truth);
        ASSERT_EQ(scan(readings_text()), response::cube_report);
        EXPECT_EQ(log_of_last("Scan error?\n").find("Piece reading"), std::string::npos);
    }
    robot_scan(cc.seed, o, true, 2, truth);
    ASSERT_EQ(scan(readings_text()), response::moves);
    const std::string log = log_of_last("Solved\n");
    EXPECT_NE(log.find("\nPiece reading: no valid attempt, the piece cube taken: cost "), std::string::npos)
        << log;
    EXPECT_EQ(log.find("Valid pieces"), std::string::npos) << log;
    cube c = truth;
    ASSERT_GE(apply_answer(c), 0);
    EXPECT_TRUE(c.solved());
    EXPECT_EQ(file("err.log"), "");
}

const completed_case completed_cases[]
    = {{"in_place_of_the_vote", 7001454}, {"over_unsolvable_pieces", 7000705}};

INSTANTIATE_TEST_SUITE_P(ThirdScan, Completed, testing::ValuesIn(completed_cases),
    [](const testing::TestParamInfo<completed_case>& i) { return std::string(i.param.name); });

} // namespace
