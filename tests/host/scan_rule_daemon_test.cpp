// Which scans command 6 takes, through the real daemon: before the third scan
// in a row only a cube the scan's tries vouch for, never one no try made
// valid; from the third on the cube most tries give. (The stand-in robot
// rescanning with the same readings: RobotRescans in scan_daemon_test.cpp.)
#include <gtest/gtest.h>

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

// Two scans refused with the lines that say why (and the raw readings), the
// third takes the cube most tries give, whose moves solve the cube scanned:
// - wrong_pair: tries 1 and 7 agree on a wrong cube, most valid tries give
//   the one scanned; the refusals give the support line.
// - repaired_half: a misreading that needs a corner repair in every try
//   counts half: 12 repaired tries tie with the 6 clean ones of the cube
//   scanned, which was met first, so the third scan takes attempt 1 and
//   solves the cube scanned (counted one a try, the misreading won 12 to 6
//   and "Solved" a cube it left unsolved).
struct outvoted_case {
    const char* name;
    const char* text; // the scan, sent three times
    const char* cube; // the cube scanned
    const char* refusal; // the lines before the raw readings of each refusal
    const char* valid; // the first line of the third scan's log
};

void PrintTo(const outvoted_case& c, std::ostream* os)
{
    *os << c.name;
}

class Outvoted : public ScanRule, public testing::WithParamInterface<outvoted_case> { };

TEST_P(Outvoted, RefusedTwiceThenTheCubeMostTriesGive)
{
    const outvoted_case& oc = GetParam();
    solver_ready();
    load_text(oc.text);
    const std::vector<std::string> raw = raw_block();
    ASSERT_GT(start_with_vm(start_ms), 0);
    seen = file("out.log").size();
    for (int k = 0; k < 2; k++) {
        SCOPED_TRACE("scan " + std::to_string(k + 1));
        ASSERT_EQ(scan(oc.text), response::cube_report);
        std::string want = oc.refusal;
        for (const std::string& l : raw)
            want += l + "\n";
        const std::string log = log_of_last("Scan error?\n");
        EXPECT_NE(log.find(want + "Scan error?\n"), std::string::npos) << log;
    }
    ASSERT_EQ(scan(oc.text), response::moves);
    const std::string log = log_of_last("Solved\n");
    const std::string valid = oc.valid;
    EXPECT_EQ(log.substr(0, valid.size()), valid) << log;
    cube c = cube_of(oc.cube);
    ASSERT_GE(apply_answer(c), 0);
    EXPECT_TRUE(c.solved());
    EXPECT_EQ(file("err.log"), "");
}

const outvoted_case outvoted_cases[] = {
    {"wrong_pair", scan_25, scan_25_cube,
        "Doubtful scan: attempt 1's cube has 2 of 14 valid attempts, attempt 25's cube 12\n"
        "Doubtful scan: attempt 1's cube has support 4, attempt 25's cube 24 (a repaired "
        "attempt counts half)\n",
        "Valid: 25\n"},
    {"repaired_half", scan_tie, scan_tie_cube, "Doubtful scan: attempts 1 and 3 give different cubes\n",
        "Valid: 1\n"},
};

INSTANTIATE_TEST_SUITE_P(ThirdScan, Outvoted, testing::ValuesIn(outvoted_cases),
    [](const testing::TestParamInfo<outvoted_case>& i) { return std::string(i.param.name); });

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
// tries alone solve a misreading on the third scan ("Solved" over a cube the
// robot is left with unsolved); the third scan takes the valid cube the
// piece reading favours, and the robot's cube ends solved.
TEST_F(ScanRule, ThirdScanTakesTheCubeThePiecesFavour)
{
    ASSERT_GT(start_with_vm(start_ms), 0);
    seen = file("out.log").size();
    const std::vector<std::string> args
        = {"tqxrobot", "-t", "60", dir.path, "scan", "--seed", "2031260", "--noise", "2", "--rescan", "same"};
    const std::string out = robot_run(TQX_ROBOT, args, 3 * start_ms);
    EXPECT_NE(out.find("\nsent: 6 (scan 3 of 3, readings as before)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\nresult: solved\n"), std::string::npos) << out;
    const std::string all = log_of_last("Solved\n");
    const size_t third = all.rfind("Scan error?\n");
    ASSERT_NE(third, std::string::npos) << all;
    const std::string log = all.substr(third + 12);
    EXPECT_EQ(log.compare(0, 22, "Piece reading: attempt"), 0) << log;
    EXPECT_NE(log.find("(the most support)"), std::string::npos) << log;
    EXPECT_EQ(file("err.log"), "");
}

// Noise 3, face F lit badly, the second scan: the tries took a wrong cube at
// try 1; the piece reading vetoes it, so the scan is a scan error (7) with the
// cube report of the cube vetoed, the piece costs and the raw readings.
TEST_F(ScanRule, VetoBeforeTheThirdScanIsAScanError)
{
    solver_ready();
    cube truth;
    robot_scan(3000841, 3, 0, false, 1, truth);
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

// Noise 3, face F lit badly, the same readings on every rescan: the first two
// scans are refused by the tries (every try of their cube repaired); on the
// third the tries alone took that cube, not the one scanned, and answered
// "Solved". The piece reading vetoes it: "Cube error?", 5 with no moves, and
// the row of scans ends, so the next scan is a first one again.
TEST_F(ScanRule, VetoOnTheThirdScanIsACubeError)
{
    solver_ready();
    ASSERT_GT(start_with_vm(start_ms), 0);
    seen = file("out.log").size();
    cube truth;
    std::string text;
    for (int k = 0; k < 3; k++) {
        SCOPED_TRACE("scan " + std::to_string(k + 1));
        robot_scan(3001158, 3, 0, true, k, truth);
        text = readings_text();
        if (k < 2) {
            ASSERT_EQ(scan(text), response::cube_report);
            EXPECT_NE(log_of_last("Scan error?\n").find("\nDoubtful scan: "), std::string::npos);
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
    EXPECT_NE(log_of_last("Scan error?\n").find("\nDoubtful scan: "), std::string::npos);
    EXPECT_EQ(file("err.log"), "");
}

// Noise 3, face F lit badly: no try gives valid pieces, and the vote over
// three such scans gives none either (7 again). The third scan takes the
// confident piece cube, the one scanned, and its moves solve it.
TEST_F(ScanRule, NoValidTryTakesThePieceCubeOnTheThirdScan)
{
    cube truth;
    robot_scan(3000031, 3, 0, false, 0, truth);
    const std::string text = readings_text();
    ASSERT_GT(start_with_vm(start_ms), 0);
    seen = file("out.log").size();
    for (int k = 0; k < 2; k++) {
        SCOPED_TRACE("scan " + std::to_string(k + 1));
        ASSERT_EQ(scan(text), response::cube_report);
        EXPECT_EQ(log_of_last("Scan error?\n").find("Piece reading"), std::string::npos);
    }
    ASSERT_EQ(scan(text), response::moves);
    const std::string log = log_of_last("Solved\n");
    EXPECT_NE(log.find("\nPiece reading: no valid attempt, the piece cube taken: cost "), std::string::npos)
        << log;
    EXPECT_EQ(log.find("Valid pieces"), std::string::npos) << log;
    cube c = truth;
    ASSERT_GE(apply_answer(c), 0);
    EXPECT_TRUE(c.solved());
    EXPECT_EQ(file("err.log"), "");
}

} // namespace
