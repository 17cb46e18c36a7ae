// Scan and solve through the real daemon: the robot's side writes the sensor
// model's readings of a cube it knows, sends 6 and checks the answer by
// turning its own cube with the move list it gets back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "robot/link.h"
#include "robot/sensor.h"
#include "tests/colour/scan_fixtures.h"
#include "tests/colour/scan_util.h"
#include "tests/host/daemon_case.h"
#include "tests/solver/defects.h"
#include "tests/solver/ready.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Bounds of waits only, reached by a hang. The first command waits for the
// start-up (the breadth table); a solve has 3 s of processor time, which on
// a loaded machine, under the sanitizers or the emulator, takes many times
// that on the wall clock.
constexpr int start_ms = 120000;
constexpr int scan_ms = 120000;

// The letter the classification gives each colour of the sensor model.
constexpr char sensor_letter[6] = {'w', 'r', 'o', 'y', 'g', 'b'}; // sensor_colour order

// Every edge flipped in place, corners home: a valid cube that looks the same
// from every side, so a whole-cube turn between two scans changes nothing.
cube superflip()
{
    cube c;
    for (int f = 0; f < 6; f++)
        for (int g = 0; g < 6; g++)
            if (cm.adjacent(f, g))
                c.set_edge(f, g, g);
    return c;
}

// The net the daemon draws for c read with the letters of a scan.
std::string net_of(cube c, const sensor_scan& s)
{
    for (int f = 0; f < 6; f++)
        c.clr[f] = sensor_letter[s.face_colour[f]];
    CaptureStdout();
    c.display();
    return GetCapturedStdout();
}

// The nets (9 lines each) in a stretch of the log, in order.
std::vector<std::string> nets_in(const std::string& log)
{
    static const std::regex net_line("( {6}[a-z]( [a-z]){2}|[a-z]( [a-z]){11})");
    std::vector<std::string> nets, lines;
    std::istringstream in(log);
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    for (size_t i = 0; i + 9 <= lines.size();) {
        bool net = true;
        for (size_t j = 0; j < 9 && net; j++)
            net = std::regex_match(lines[i + j], net_line) && (lines[i + j][0] == ' ') == (j < 3 || j > 5);
        if (!net) {
            i++;
            continue;
        }
        std::string n;
        for (size_t j = 0; j < 9; j++)
            n += lines[i + j] + "\n";
        nets.push_back(n);
        i += 9;
    }
    return nets;
}

int count_of(const std::string& s, const std::string& what)
{
    int n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1))
        n++;
    return n;
}

class ScanDaemon : public test_host::daemon_case {
protected:
    // Writes the sensor's readings of c as the scan and sends 6.
    int scan(const cube& c, uint32_t seed, const sensor_opts& o = {}, sensor_scan* out = nullptr)
    {
        sensor_scan s;
        sensor_read(c, seed, o, s);
        if (out)
            *out = s;
        EXPECT_TRUE(sensor_write((dir / dat_fname).c_str(), s));
        return send(command::scan, scan_ms);
    }

    // The cube report in the data file after a response 7.
    void expect_report(const char* when)
    {
        SCOPED_TRACE(when);
        robot_link::cube_report rep;
        std::string why;
        ASSERT_TRUE(robot_link::read_cube_report(file(dat_fname), rep, why)) << why;
        std::string letters(rep.letters, 6);
        std::sort(letters.begin(), letters.end());
        EXPECT_EQ(letters, "bgorwy");
    }
};

// "6" followed by text reads as 6: served as a scan, it goes for the data
// file, which is missing; the robot is told (9) before the end.
TEST_F(ScanDaemon, SixFollowedByTextIsAScan)
{
    pid = start();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(send(command::ping, start_ms), response::done);
    put(cmd_fname, "6abc");
    int status = 0;
    ASSERT_TRUE(test_host::wait_exit(pid, start_ms, status)) << "still running";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(file(cmd_fname), "9\r");
    EXPECT_EQ(file("err.log"), "ERROR: read_rgb_colors: unable to open file\n");
}

TEST_F(ScanDaemon, SolvedCubeGivesAnEmptyList)
{
    ASSERT_GT(start_with_vm(start_ms), 0);
    ASSERT_EQ(scan(cube(), 1), 3);
    EXPECT_EQ(file(dat_fname), "0\r");
    const std::string log = log_of_last("Solved\n");
    EXPECT_NE(log.find("\nMoves: 0\nSolved\n"), std::string::npos) << log;
    EXPECT_EQ(file("err.log"), "");
}

// Twenty seeded random cubes, five to a daemon so that the test runner can
// spread the solves (up to 3 s of processor time each) over its cores.
class RandomScans : public ScanDaemon, public testing::WithParamInterface<int> { };

TEST_P(RandomScans, EndSolved)
{
    ASSERT_GT(start_with_vm(start_ms), 0);
    constexpr int n = 5;
    for (uint32_t seed = 1 + n * GetParam(); seed <= uint32_t(n + n * GetParam()); seed++) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const std::vector<robot_link::move> made = robot_link::random_moves(seed);
        cube c = robot_link::cube_of(made);
        ASSERT_EQ(scan(c, seed), 3);
        ASSERT_GE(apply_answer(c), 0);
        EXPECT_TRUE(c.solved()) << robot_link::format_moves(made);
        const std::string log = log_of_last("Solved\n");
        EXPECT_EQ(count_of(log, "\nSolved\n"), 1) << log;
        EXPECT_EQ(log.find("Cube error?"), std::string::npos) << log;
    }
    EXPECT_TRUE(test_host::running(pid));
    EXPECT_EQ(file("err.log"), "");
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomScans, testing::Values(0, 1, 2, 3),
    [](const testing::TestParamInfo<int>& i) { return "from" + std::to_string(1 + 5 * i.param); });

// The stand-in robot does the same: it sets a pattern, scans, and checks the
// state its cube ends in; then the pattern is cleared.
TEST_F(ScanDaemon, RobotScansToThePatternAndBack)
{
    ASSERT_GT(start_with_vm(start_ms), 0);
    auto robot = [&](std::vector<std::string> args, int& status) {
        args.insert(args.begin(), {"tqxrobot", "-t", "120", dir.path});
        const pid_t p
            = procs.add(test_host::spawn(TQX_ROBOT, args, "", dir / "robot.out", dir / "robot.err"));
        EXPECT_GT(p, 0);
        EXPECT_TRUE(test_host::wait_exit(p, start_ms + 5000, status));
        return file("robot.out");
    };
    int status = -1;
    const char* const pattern = "F R U' L2 D B'";
    robot({"pattern", pattern}, status);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << file("robot.err");

    std::string out = robot({"scan", "--seed", "11", "--pattern", pattern}, status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out << file("robot.err");
    EXPECT_NE(out.find("\nresponse: 3 (move list)\nmoves: "), std::string::npos) << out;
    EXPECT_NE(out.find("\nresult: in the pattern state\ntime: "), std::string::npos) << out;
    // The same check here: the scanned cube turned by the list is the pattern.
    cube c = robot_link::cube_of(robot_link::random_moves(11));
    ASSERT_GE(apply_answer(c), 0);
    std::vector<robot_link::move> p;
    std::string why;
    ASSERT_TRUE(robot_link::parse_moves(pattern, p, why));
    const cube want = robot_link::cube_of(p);
    EXPECT_EQ(memcmp(c.facelet, want.facelet, sizeof c.facelet), 0);
    EXPECT_FALSE(c.solved());
    std::string log = log_of_last("Solved\n");
    EXPECT_NE(log.find("Pattern length: 6\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\nSolved\n"), std::string::npos) << log;

    // The robot's own check fails when it expects another state.
    out = robot({"scan", "--seed", "12"}, status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << out;
    EXPECT_NE(out.find("\nresult: not solved\n"), std::string::npos) << out;

    robot({"pattern", ""}, status);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << file("robot.err");
    out = robot({"scan", "--seed", "12", "--noise", "2"}, status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out << file("robot.err");
    EXPECT_NE(out.find("\nresult: solved\n"), std::string::npos) << out;

    // A corner reading exchanged with an edge reading of another colour: no
    // valid pieces, and the robot was told to expect that.
    out = robot({"scan", "--scramble", "", "--swap", "0,10", "--expect", "7"}, status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out << file("robot.err");
    EXPECT_NE(out.find("cube: solved\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\nresponse: 7 (scan error, cube report)\ncube report: centres "), std::string::npos)
        << out;
    EXPECT_EQ(file("err.log"), "");
}

// Two bad scans are rejected; the third is repaired by voting over the three,
// since the two older ones agree wherever it is wrong. Then the count starts
// again, and a blank scan is a scan error.
TEST_F(ScanDaemon, ThirdBadScanIsRepairedByVoting)
{
    ASSERT_GT(start_with_vm(start_ms), 0);
    const cube x = superflip();
    // Each scan has two edge readings of different colours exchanged, each
    // time in other places. With a noise-free sensor exactly those two
    // facelets are wrong (every colour still shows on four edges), and the
    // older scans, turned with the cube, are right wherever the newest is
    // wrong.
    const int swaps[3][2] = {{1, 12}, {19, 30}, {37, 48}};
    sensor_opts o;
    o.noise = 0;
    sensor_scan s;
    for (int k = 0; k < 2; k++) {
        SCOPED_TRACE("scan " + std::to_string(k + 1));
        o.swap_a = swaps[k][0];
        o.swap_b = swaps[k][1];
        ASSERT_EQ(scan(x, 7 + k, o, &s), 7);
        expect_report("bad scan");
        const std::string log = log_of_last("Scan error?\n");
        EXPECT_EQ(nets_in(log).size(), 1u) << log;
        EXPECT_NE(log.find("Scan error?\n"), std::string::npos) << log;
    }

    o.swap_a = swaps[2][0];
    o.swap_b = swaps[2][1];
    ASSERT_EQ(scan(x, 9, o, &s), 3) << wait_for("out.log", "Scan error?", seen, 3000).substr(seen);
    cube c = x;
    ASSERT_GE(apply_answer(c), 0);
    EXPECT_TRUE(c.solved());
    std::string log = log_of_last("Solved\n");
    // The scan, then the history (newest, middle, oldest), then the repaired
    // cube, which is the one scanned.
    const std::vector<std::string> nets = nets_in(log);
    ASSERT_EQ(nets.size(), 5u) << log;
    EXPECT_EQ(nets[1], nets[0]);
    EXPECT_NE(nets[0], nets[4]);
    EXPECT_NE(nets[2], nets[3]);
    EXPECT_EQ(nets[4], net_of(x, s)) << log;
    EXPECT_LT(log.rfind(nets[4]), log.find("\nMoves: "));

    // A first and a second attempt again: no voting.
    for (int k = 0; k < 2; k++) {
        o.swap_a = swaps[k][0];
        o.swap_b = swaps[k][1];
        ASSERT_EQ(scan(x, 20 + k, o), 7);
        expect_report("after the repair");
        log = log_of_last("Scan error?\n");
        EXPECT_EQ(nets_in(log).size(), 1u) << log;
    }

    // 162 zeros: no cube at all.
    put(dat_fname, test_host::uniform_scan(0));
    ASSERT_EQ(send(command::scan, scan_ms), response::cube_report);
    expect_report("blank scan");
    log = log_of_last("Scan error?\n");
    EXPECT_NE(log.find("Scan error?\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Solved"), std::string::npos) << log;
    EXPECT_TRUE(test_host::running(pid));
    EXPECT_EQ(file("err.log"), "");
}

// A scan that no try makes valid, whose first try with valid pieces needed a
// corner repair: the piece reading confirms its cube on the first scan, and
// on every scan of it after a solve, so the daemon solves it and answers
// with a move list each time. (Without the piece reading, the third scan
// takes that try with its repair: DecideOutcome.)
TEST_F(ScanDaemon, UnrepairedScanIsConfirmedByThePieces)
{
    ASSERT_GT(start_with_vm(start_ms), 0);
    for (int k = 0; k < 3; k++) {
        SCOPED_TRACE("scan " + std::to_string(k + 1));
        put(dat_fname, scan_repaired_last);
        const int rsp = send(command::scan, scan_ms);
        ASSERT_EQ(rsp, response::moves) << file("err.log");
        const std::string log = log_of_last("Solved\n");
        EXPECT_NE(log.find("\nPiece reading: confirmed, the piece cube taken: cost "), std::string::npos)
            << log;
        EXPECT_EQ(log.find("Valid pieces: "), std::string::npos) << log;
        std::vector<robot_link::move> moves;
        std::string why;
        EXPECT_TRUE(robot_link::read_move_list(file(dat_fname), moves, why)) << why;
    }
    EXPECT_EQ(send(command::ping, scan_ms), response::done);
    EXPECT_EQ(file("err.log"), "");
}

// Scans of cubes no turns solve, each read by a noise-free sensor, three
// times in a row: a cube without every piece is a scan error every time; one
// with every piece is a scan error twice (no try is valid) and then, taken
// from its first try with valid pieces, solved as far as it goes: answer 5
// with a move list. The daemon serves on.
class DefectScans : public ScanDaemon, public testing::WithParamInterface<defects::defect> { };

TEST_P(DefectScans, AreAnsweredOnEveryScanAndNeverSolved)
{
    const defects::defect& d = GetParam();
    ASSERT_GT(start_with_vm(start_ms), 0);
    cube c;
    d.apply(c);
    std::mt19937 rng(unsigned(strlen(d.name)));
    for (int t = 0; t < 30; t++)
        c.rot(int(rng() % 6), int(rng() % 3) + 1);
    // Red and orange on F and B: the exchanges of white and yellow corner
    // facelets are no mirrored red-orange corners for the piece check to mend.
    sensor_opts o;
    o.noise = 0;
    const int colours[6]
        = {sensor_red, sensor_yellow, sensor_orange, sensor_white, sensor_blue, sensor_green};
    std::copy(colours, colours + 6, o.face_colour);
    for (int k = 0; k < 3; k++) {
        SCOPED_TRACE("scan " + std::to_string(k + 1));
        const int rsp = scan(c, 40 + k, o);
        if (k < 2 || !d.all_pieces) {
            EXPECT_EQ(rsp, response::cube_report) << file("err.log");
            expect_report("defect");
            log_of_last("Scan error?\n");
        } else {
            EXPECT_EQ(rsp, response::unsolved) << file("err.log");
            cube after = c;
            EXPECT_GE(apply_answer(after), 0);
            EXPECT_FALSE(after.solved());
            log_of_last("Cube error?\n");
        }
    }
    EXPECT_EQ(send(command::ping, scan_ms), response::done);
    EXPECT_EQ(file("err.log"), "");
}

std::vector<defects::defect> balanced_defects()
{
    std::vector<defects::defect> v;
    for (const defects::defect& d : defects::table)
        if (d.balanced)
            v.push_back(d);
    return v;
}

INSTANTIATE_TEST_SUITE_P(Cubes, DefectScans, testing::ValuesIn(balanced_defects()),
    [](const testing::TestParamInfo<defects::defect>& i) { return std::string(i.param.name); });

// Scans that show no cube are scan errors with the reason in the log, on a
// first try and on a third, where they are neither taken nor voted into a
// cube; a real scan after them is solved.
TEST_F(ScanDaemon, NoCubeInTheScanIsAScanErrorOnEveryTry)
{
    ASSERT_GT(start_with_vm(start_ms), 0);
    seen = file("out.log").size(); // the start-up
    std::string grey, fives, negated;
    for (int i = 0; i < 54; i++) {
        const std::string v = std::to_string(20 + 9 * i) + "\r";
        grey += v + v + v;
    }
    for (int i = 0; i < 162; i++)
        fives += i == 100 ? "6\r" : "5\r";
    sensor_scan s;
    sensor_read(superflip(), 3, sensor_opts(), s);
    for (int x : s.raw)
        negated += std::to_string(-x) + "\r";
    // Readings with six colours apart that no try makes into whole pieces.
    std::string garbage;
    uint32_t x = 7;
    for (int i = 0; i < 162; i++) {
        x = x * 1103515245u + 12345u;
        garbage += std::to_string(20 + int(x >> 16) % 320) + "\r";
    }
    const struct {
        const char* name;
        const std::string& text;
        const char* why;
    } scans[] = {
        {"a grey ramp", grey, "No six colours: the readings' order decides every try of the cube"},
        {"a real scan negated", negated, "No six colours: reading 0 is [-"},
        {"161 fives and one 6, the third scan", fives,
            "No six colours: the readings' order decides every try of the cube"},
        {"a grey ramp, a fourth scan", grey,
            "No six colours: the readings' order decides every try of the cube"},
        // The vote of a later scan counts none of the scans above.
        {"six colours but no valid try, a fifth scan", garbage, "BRIGHT: 0 "},
    };
    for (const auto& sc : scans) {
        SCOPED_TRACE(sc.name);
        put(dat_fname, sc.text);
        ASSERT_EQ(send(command::scan, scan_ms), response::cube_report);
        expect_report("no cube");
        const std::string log = log_of_last("Scan error?\n");
        EXPECT_EQ(log.find(sc.why), 0u) << log;
        EXPECT_EQ(log.find("Valid"), std::string::npos) << log;
        EXPECT_EQ(nets_in(log).size(), 1u) << log; // the scan's, and no vote
    }
    const cube c = robot_link::cube_of(robot_link::random_moves(4));
    ASSERT_EQ(scan(c, 4), response::moves);
    cube done = c;
    ASSERT_GE(apply_answer(done), 0);
    EXPECT_TRUE(done.solved());
    EXPECT_TRUE(test_host::running(pid));
    EXPECT_EQ(file("err.log"), "");
}

std::string display_of(const cube& c)
{
    CaptureStdout();
    c.display();
    return GetCapturedStdout();
}

// A scan whose attempt 0 reads a valid cube that is not the one scanned (red
// and orange exchanged on four facelets) and attempt 1 the right one. The
// tries refuse it, the piece reading confirms the cube scanned: the first
// scan's log is the confirmed line (naming the two attempts), the raw
// readings and the net of the piece cube, which the daemon solves.
TEST_F(ScanDaemon, DoubtfulScanIsConfirmedByThePieces)
{
    solver_ready();
    const cube scanned_cube = cube_of(scan_ro_cube);
    load_text(scan_ro);
    std::string raw;
    for (const std::string& l : raw_block())
        raw += l + "\n";
    prepare_scan();
    cube try0; // whose letters the cube shown keeps
    attempt_pieces(try0, 0);
    ASSERT_GT(start_with_vm(start_ms), 0);
    seen = file("out.log").size(); // the start-up
    put(dat_fname, scan_ro);
    ASSERT_EQ(send(command::scan, scan_ms), response::moves);
    cube c = cube_of(scan_ro_wrong), scanned = scanned_cube;
    ASSERT_GE(apply_answer(c), 0);
    EXPECT_FALSE(c.solved());
    ASSERT_GE(apply_answer(scanned), 0);
    EXPECT_TRUE(scanned.solved());
    const std::string log = log_of_last("Solved\n");
    const size_t net = log.find('\n') + 1;
    EXPECT_EQ(log.compare(0, 47, "Piece reading: confirmed, the piece cube taken:"), 0) << log;
    const std::string why = " (attempts 0 and 1 give different cubes)\n";
    ASSERT_GE(net, why.size());
    EXPECT_EQ(log.substr(net - why.size(), why.size()), why) << log;
    cube shown = scanned_cube;
    memcpy(shown.clr, try0.clr, sizeof shown.clr);
    EXPECT_EQ(log.substr(net, raw.size() + display_of(shown).size()), raw + display_of(shown)) << log;
    EXPECT_EQ(file("err.log"), "");
}

struct right_scan {
    const char* name;
    int noise; // -1: ideal readings; -2: the attempt-13 fixture
    uint32_t seed;
};

void PrintTo(const right_scan& c, std::ostream* os)
{
    *os << c.name;
}

// Scans read right: the log of the command is "Valid: %d" with the first
// fully valid attempt, the net, "Moves: %d" and "Solved", and the moves
// solve the cube scanned, on a first try as on a third. A daemon for each
// scan, so the runner spreads them over its cores.
class RightScans : public ScanDaemon, public testing::WithParamInterface<right_scan> { };

TEST_P(RightScans, AreSolvedFromTheFirstValidAttemptOnAnyTry)
{
    solver_ready();
    const right_scan& sc = GetParam();
    cube truth = robot_link::cube_of(robot_link::random_moves(sc.seed));
    std::string text;
    if (sc.noise == -2) {
        truth = cube_of(scan_13_cube);
        text = scan_13;
        load_text(scan_13);
    } else {
        sensor_scan s;
        if (sc.noise == -1) {
            load_readings(truth);
            for (int i = 0; i < 54; i++) {
                s.raw[3 * i] = r[i];
                s.raw[3 * i + 1] = g[i];
                s.raw[3 * i + 2] = b[i];
            }
        } else {
            sensor_opts o;
            o.noise = sc.noise;
            sensor_read(truth, sc.seed, o, s);
            for (int i = 0; i < 54; i++) {
                r[i] = s.raw[3 * i];
                g[i] = s.raw[3 * i + 1];
                b[i] = s.raw[3 * i + 2];
            }
        }
        for (int i = 0; i < 162; i++)
            text += std::to_string(s.raw[i]) + "\r\n";
    }
    prepare_scan();
    cube ref, next;
    const int a = fully_valid_from(0, ref);
    ASSERT_GE(a, 0);
    ASSERT_TRUE(same_facelets(ref, truth));
    ASSERT_GT(fully_valid_from(a + 1, next), a);
    ASSERT_TRUE(same_cube(next, ref));

    ASSERT_GT(start_with_vm(start_ms), 0);
    seen = file("out.log").size(); // the start-up
    for (int tries = 1; tries <= 3; tries += 2) {
        SCOPED_TRACE("try " + std::to_string(tries));
        // A third try: two scans refused first (a blank one each time).
        for (int k = 1; k < tries; k++) {
            put(dat_fname, test_host::uniform_scan(0));
            ASSERT_EQ(send(command::scan, scan_ms), response::cube_report);
            log_of_last("Scan error?\n");
        }
        put(dat_fname, text);
        ASSERT_EQ(send(command::scan, scan_ms), response::moves);
        cube c = truth;
        const int n_moves = apply_answer(c);
        ASSERT_GE(n_moves, 0);
        EXPECT_TRUE(c.solved());
        EXPECT_EQ(log_of_last("Solved\n"),
            "Valid: " + std::to_string(a) + "\n" + display_of(ref) + "Moves: " + std::to_string(n_moves)
                + "\nSolved\n");
    }
    EXPECT_EQ(file("err.log"), "");
}

INSTANTIATE_TEST_SUITE_P(Scans, RightScans,
    testing::Values(right_scan {"idealReadings", -1, 31}, right_scan {"noiseFreeSensor", 0, 32},
        right_scan {"noise1", 1, 33}, right_scan {"noise2", 2, 34}, right_scan {"noise3", 3, 35},
        right_scan {"firstValidAtAttempt13", -2, 0}),
    [](const testing::TestParamInfo<right_scan>& i) { return std::string(i.param.name); });

// 200 seeded cubes at noise 2 scanned by the stand-in robot, which tilts the
// cube and scans again after a scan error: no answer 3 leaves a cube
// unsolved, and every cube ends solved. The rescans read with fresh noise,
// or every facelet exactly as before (the sensor's errors all systematic,
// as a robot under the same light reads). Seed 38 is read wrong by attempt
// 0 of its first scan, so the tries refuse it (tries 0 and 1 differ); the
// piece reading confirms the cube scanned, so the robot never rescans it.
struct rescan_case {
    const char* name;
    const char* rescan; // the robot's --rescan, nullptr for its default (fresh noise)
    const char* seconds; // the robot's -t
    int seed38_rescans;
    const char* seed38_line; // in the robot's output for seed 38, nullptr for none
};

void PrintTo(const rescan_case& c, std::ostream* os)
{
    *os << c.name;
}

class RobotRescans : public ScanDaemon, public testing::WithParamInterface<std::tuple<rescan_case, int>> { };

TEST_P(RobotRescans, NoWrongSolve)
{
    const rescan_case& rc = std::get<0>(GetParam());
    const int block = std::get<1>(GetParam());
    ASSERT_GT(start_with_vm(start_ms), 0);
    constexpr int n = 25;
    for (int seed = 1 + n * block; seed <= n + n * block; seed++) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::vector<std::string> args = {
            "tqxrobot", "-t", rc.seconds, dir.path, "scan", "--seed", std::to_string(seed), "--noise", "2"};
        if (rc.rescan) {
            args.push_back("--rescan");
            args.push_back(rc.rescan);
        }
        const std::string out = robot_run(TQX_ROBOT, args, 3 * start_ms);
        EXPECT_NE(out.find("\nresponse: 3 (move list)\n"), std::string::npos) << out;
        const int rescans = count_of(out, "\nrescan ");
        EXPECT_EQ(count_of(out, "\nresponse: 7 "), rescans) << out;
        if (seed == 38) {
            EXPECT_EQ(rescans, rc.seed38_rescans) << out;
            if (rc.seed38_line) {
                EXPECT_NE(out.find(rc.seed38_line), std::string::npos) << out;
            }
            EXPECT_NE(out.find("\nresult: solved\n"), std::string::npos) << out;
            EXPECT_NE(
                log_of_last("Solved\n").find("(attempts 0 and 1 give different cubes)\n"), std::string::npos);
        } else
            log_of_last("Solved\n");
    }
    EXPECT_EQ(file("err.log"), "");
}

constexpr rescan_case rescan_cases[] = {
    {"fresh", nullptr, "120", 0, nullptr},
    {"same", "same", "60", 0, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Seeds, RobotRescans,
    testing::Combine(testing::ValuesIn(rescan_cases), testing::Range(0, 8)),
    [](const testing::TestParamInfo<std::tuple<rescan_case, int>>& i) {
        return std::string(std::get<0>(i.param).name) + "_from"
            + std::to_string(1 + 25 * std::get<1>(i.param));
    });

} // namespace
