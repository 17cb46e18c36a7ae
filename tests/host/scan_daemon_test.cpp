// Scan and solve through the real daemon: the robot's side writes the sensor
// model's readings of a cube it knows, sends 6 and checks the answer by
// turning its own cube with the move list it gets back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/helpers.h"
#include "robot/host_side.h"
#include "robot/sensor.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// The first command waits for the start-up (the breadth table, slower under
// the sanitizers); a solve has 3 s of processor time.
constexpr int start_ms = 60000;
constexpr int scan_ms = 30000;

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
    size_t seen = 0; // log bytes belonging to earlier commands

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

    // The log written for the last command, once its closing line is there.
    std::string log_of_last(const char* closing)
    {
        const std::string log = wait_for("out.log", closing, seen, 5000);
        std::string part = log.size() > seen ? log.substr(seen) : "";
        seen = log.size();
        return part;
    }

    // Turns c by the move list in the data file; false when there is none.
    bool apply_answer(cube& c)
    {
        std::vector<host_side::move> moves;
        std::string why;
        if (!host_side::read_move_list(file(dat_fname), moves, why)) {
            ADD_FAILURE() << why;
            return false;
        }
        host_side::apply_moves(c, moves);
        return true;
    }

    // The cube report in the data file after a response 7.
    void expect_report(const char* when)
    {
        SCOPED_TRACE(when);
        host_side::cube_report rep;
        std::string why;
        ASSERT_TRUE(host_side::read_cube_report(file(dat_fname), rep, why)) << why;
        std::string letters(rep.letters, 6);
        std::sort(letters.begin(), letters.end());
        EXPECT_EQ(letters, "bgorwy");
    }
};

// "6" followed by text reads as 6: served as a scan, it goes for the data
// file, which is missing. (The daemon has lowered the priority of the VM it
// found by then and ends without restoring it, hence this suite's lock.)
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
    EXPECT_EQ(file(cmd_fname), "6abc");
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
        const std::vector<host_side::move> made = host_side::random_moves(seed);
        cube c = host_side::cube_of(made);
        ASSERT_EQ(scan(c, seed), 3);
        ASSERT_TRUE(apply_answer(c));
        EXPECT_TRUE(c.solved()) << host_side::format_moves(made);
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
        args.insert(args.begin(), {"tqxrobot", "-t", "60", dir.path});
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
    cube c = host_side::cube_of(host_side::random_moves(11));
    ASSERT_TRUE(apply_answer(c));
    std::vector<host_side::move> p;
    std::string why;
    ASSERT_TRUE(host_side::parse_moves(pattern, p, why));
    const cube want = host_side::cube_of(p);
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
    ASSERT_TRUE(apply_answer(c));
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
    std::string zeros;
    for (int i = 0; i < 162; i++)
        zeros += "0\r";
    put(dat_fname, zeros);
    ASSERT_EQ(send(command::scan, scan_ms), response::cube_report);
    expect_report("blank scan");
    log = log_of_last("Scan error?\n");
    EXPECT_NE(log.find("Scan error?\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Solved"), std::string::npos) << log;
    EXPECT_TRUE(test_host::running(pid));
    EXPECT_EQ(file("err.log"), "");
}

} // namespace
