// The daemon as a real process: each test copies the built binary into a
// directory of its own and talks to it through the exchange files there.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "host/process.h"
#include "robot/link.h"
#include "tests/host/daemon_case.h"

namespace {

using test_host::children;
using test_host::running;
using test_host::wait_exit;

// Start-up takes a second (and the look-ups of the process list, and the
// breadth table): bounded waits, reached by a hang, generous for a loaded
// machine.
constexpr int start_ms = 60000;
// For processes that don't have to sit through a daemon's start-up: a starter that detaches, or a
// robot whose solver already serves or isn't there.
constexpr int exit_ms = 30000;

// Each test gets its own directory and copy from daemon_case; this class only adds the usual time
// limit.
class Daemon : public test_host::daemon_case {
protected:
    using daemon_case::send;
    // The first send after start() also waits out the start-up, hence start_ms. Declaring this
    // overload would hide the base's two-argument send, which the body calls, without the using
    // declaration above.
    int send(int code) const { return send(code, start_ms); }
};

TEST_F(Daemon, PingAnswersOneAndTouchesNothingElse)
{
    pid = start();
    ASSERT_GT(pid, 0);
    put(dat_fname, "5\r7\r");
    ASSERT_EQ(send(command::ping), response::done);
    // Command and response share this file: the 2 of the ping has been overwritten by the 1.
    EXPECT_EQ(file(cmd_fname), "1\r");
    EXPECT_EQ(file(dat_fname), "5\r7\r");
    ASSERT_EQ(send(command::ping), response::done);
    EXPECT_TRUE(running(pid));
    EXPECT_EQ(file("err.log"), "");
    // No "PID" line: the test has no "./lms2012", and other tests' are hidden.
    EXPECT_EQ(file("out.log"),
        "Torquelix\n=========\nCube solver for the robot brick\n"
        "https://tqxsolver.example.org/\n\nSource $Revision: 7375 $\n"
        "Executable program "
            + bin + "\nSolve time 3000ms\nGenerating table...\nDone\n");
    // One argument: no log files of its own.
    EXPECT_FALSE(exists(out_fname));
    EXPECT_FALSE(exists(err_fname));
}

TEST_F(Daemon, PatternIsAnsweredAndLogged)
{
    pid = start();
    ASSERT_GT(pid, 0);
    // A count, then a face and a turn for each move: 3 moves, (4, 1), (3, -1) and (0, 2).
    put(dat_fname, "3\r4\r1\r3\r-1\r0\r2\r");
    ASSERT_EQ(send(command::pattern), response::done);
    EXPECT_EQ(file(dat_fname), "3\r4\r1\r3\r-1\r0\r2\r");
    // Count 0 clears the pattern without a log line.
    put(dat_fname, "0\r");
    ASSERT_EQ(send(command::pattern), response::done);
    // The log line of a pattern comes after its response. Once a later ping is answered, the
    // patterns before it have finished logging, so the log can be read without waiting and the
    // missing "Pattern length: 0" means something.
    ASSERT_EQ(send(command::ping), response::done);
    EXPECT_TRUE(running(pid));
    const std::string log = file("out.log");
    EXPECT_NE(log.find("\nPattern length: 3\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Pattern length: 0"), std::string::npos) << log;
    EXPECT_EQ(file("err.log"), "");
}

struct bad_pattern {
    const char* name;
    std::string data; // "-" for no data file at all
    const char* message;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// bad_pattern. Without it a failing case would be printed as raw bytes.
void PrintTo(const bad_pattern& c, std::ostream* os)
{
    *os << c.name;
}

class MalformedPattern : public Daemon, public testing::WithParamInterface<bad_pattern> { };

// The robot is told (9) before the end, so the next start does not read the
// same pattern and end again: it serves.
TEST_P(MalformedPattern, EndsWithItsMessageAndAnswersNine)
{
    const bad_pattern& c = GetParam();
    // The data file is in place before the command is written, so the daemon can't act on the
    // command and find the data not there yet.
    if (c.data != "-")
        put(dat_fname, c.data);
    pid = start();
    ASSERT_GT(pid, 0);
    // Only writes the command: the daemon ends on it, so the test waits for the exit and reads the
    // answer from the file afterwards.
    ASSERT_TRUE(robot_link::write_command(dir.path, command::pattern));
    int status = 0;
    // The command may be written before the daemon is ready for it, so this wait covers the
    // start-up as well and takes start_ms, not exit_ms.
    ASSERT_TRUE(wait_exit(pid, start_ms, status)) << "still running";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(file("err.log"), std::string("ERROR: ") + c.message + "\n");
    EXPECT_EQ(file(cmd_fname), "9\r");
    EXPECT_EQ(file("out.log").find("Pattern length"), std::string::npos);
    // The malformed data file is still there and the command file still holds the 9, which counts
    // as idle. The empty err.log expected below relies on the new copy's log starting afresh.
    pid = start();
    ASSERT_EQ(send(command::ping), response::done);
    EXPECT_TRUE(running(pid));
    EXPECT_EQ(file("err.log"), "");
}

const char* const range = "read_moves: moves out of range";
const char* const face = "read_moves: face out of range";
const char* const rotation = "read_moves: rotation out of range";
// fscanf(1) is the read of the count and fscanf(2) that of a face and turn pair, so the number
// tells how far the reader got.
const char* const first = "read_moves: fscanf(1) failed";
const char* const pair = "read_moves: fscanf(2) failed";

// The first fault met decides the message. "3 0 1 4 -1 2" reads count 3, then (0, 1) and (4, -1),
// and fails on the lone 2 with the pair message; "2 0 1 -1 1" passes its first pair and stops at
// face -1. The binary case gives its length because it contains a NUL. GoogleTest takes only
// letters, digits and underscores in the names, and no duplicates, hence "countMinus1".
INSTANTIATE_TEST_SUITE_P(Cases, MalformedPattern,
    testing::Values(bad_pattern {"count100", "100\r", range}, bad_pattern {"countMinus1", "-1\r", range},
        bad_pattern {"face6", "1\r6\r1\r", face}, bad_pattern {"faceMinus1", "2 0 1 -1 1", face},
        bad_pattern {"turn0", "1\r0\r0\r", rotation}, bad_pattern {"turn4", "2 0 1 3 4", rotation},
        bad_pattern {"turnMinus4", "1 3 -4", rotation}, bad_pattern {"truncatedPairs", "3 0 1 4 -1 2", pair},
        bad_pattern {"textInPair", "2 0 1 x 1", pair},
        bad_pattern {"hugeInPair", "1 0 99999999999999999999", pair}, bad_pattern {"empty", "", first},
        bad_pattern {"blanksOnly", " \r\n\t", first}, bad_pattern {"nonNumeric", "abc", first},
        bad_pattern {"hugeCount", "99999999999999999999\r", first},
        bad_pattern {"binary", std::string("\x01\xff\0\x80\x7f", 5), first},
        bad_pattern {"noDataFile", "-", "read_moves: unable to open file"}),
    [](const testing::TestParamInfo<bad_pattern>& i) { return std::string(i.param.name); });

TEST_F(Daemon, OddMissingEmptyAndNonNumericCommandFilesAreIdle)
{
    pid = start();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(send(command::ping), response::done);
    // Odd codes such as 3 or 9 are left alone, as are texts without a number and a number too
    // large for an int. The null pointer stands for a removed file.
    const char* const idle[]
        = {"3\r", "5\r", "7\r", "9\r", "-1\r", "", "abc", "\r\n", "99999999999\r", nullptr};
    for (const char* text : idle) {
        SCOPED_TRACE(text ? text : "(missing)");
        if (text)
            put(cmd_fname, text);
        else
            std::filesystem::remove(dir / cmd_fname);
        // A few polls of 100 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(350));
        // Checked for each text, so that a daemon that ended is reported with the text that ended
        // it.
        ASSERT_TRUE(running(pid));
        if (text)
            EXPECT_EQ(file(cmd_fname), text);
        else
            EXPECT_FALSE(exists(cmd_fname));
    }
    // The daemon was idle, not stuck: it still answers a real command.
    EXPECT_EQ(send(command::ping), response::done);
    EXPECT_EQ(file("err.log"), "");
}

class Unrecognised : public Daemon, public testing::WithParamInterface<const char*> { };

TEST_P(Unrecognised, AnswersNineAndEnds)
{
    pid = start();
    ASSERT_GT(pid, 0);
    put(cmd_fname, GetParam());
    int status = 0;
    ASSERT_TRUE(wait_exit(pid, start_ms, status)) << "still running";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(file(cmd_fname), "9\r");
    EXPECT_EQ(file("err.log"), "ERROR: unrecognised command\n");
}

// Even codes that are no command, zero and negative included; contrast the odd ones, such as -1,
// which the idle test sees ignored.
INSTANTIATE_TEST_SUITE_P(Codes, Unrecognised, testing::Values("0\r", "10\r", "-2\r"));

TEST_F(Daemon, SecondCopyStopsTheFirst)
{
    // Even one started with SIGHUP ignored (nohup) is replaced.
    const pid_t first_copy = start("out1.log", "err1.log", true);
    // The first copy has logs of its own, since out.log is checked below for what the second one
    // writes.
    ASSERT_GT(first_copy, 0);
    // The answer shows that the first copy is fully up before the second looks for it.
    ASSERT_EQ(send(command::ping), response::done);
    const pid_t second = start();
    ASSERT_GT(second, 0);
    int status = 0;
    ASSERT_TRUE(wait_exit(first_copy, start_ms, status)) << "first copy still running";
    // A process started with a signal ignored keeps ignoring it across exec. Death by SIGHUP
    // therefore shows that the copy went back to the default action, and that it did not simply
    // exit.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP) << status;
    // The first copy has been waited for, so only the second can answer this.
    ASSERT_EQ(send(command::ping), response::done);
    EXPECT_TRUE(running(second));
    const std::string log = file("out.log");
    EXPECT_NE(log.find("\nSolve time 3000ms\nStopped process: " + std::to_string(first_copy) + "\n"),
        std::string::npos)
        << log;
}

TEST_F(Daemon, DetachesAndLogsBesideTheExecutable)
{
    // Started from another directory, without arguments.
    const std::string elsewhere = dir / "elsewhere";
    ASSERT_TRUE(std::filesystem::create_directory(elsewhere));
    // No "fg" argument here, which is what makes the copy detach: the started process exits with 0
    // and another one carries on.
    const pid_t starter
        = procs.add(test_host::spawn(bin, {bin}, elsewhere, elsewhere + "/out.log", elsewhere + "/err.log"));
    ASSERT_GT(starter, 0);
    int status = 0;
    ASSERT_TRUE(wait_exit(starter, exit_ms, status));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    // Whatever happens below, the detached copy is stopped at the end.
    for (pid_t p : test_host::processes_named(bin))
        procs.add_other(p, bin);
    // The program's own look-up has to agree with the test's: exactly one process listed under
    // this path, and not the starter.
    const int daemon = find_pid(bin.c_str());
    ASSERT_GT(daemon, 0) << "no detached daemon listed";
    EXPECT_EQ(test_host::processes_named(bin), std::vector<pid_t> {daemon});
    EXPECT_NE(daemon, starter);

    // The command goes to the executable's directory although the copy was started in another, so
    // an answer shows which of the two the daemon works in.
    ASSERT_EQ(send(command::ping), response::done);
    const std::string log = file(out_fname);
    EXPECT_EQ(log.rfind("Torquelix\n=========\n", 0), 0u) << log;
    EXPECT_NE(log.find("\nExecutable program " + bin + "\n"), std::string::npos) << log;
    EXPECT_TRUE(exists(err_fname));
    EXPECT_EQ(file(err_fname), "");
    // Nothing went to the starter's streams or its directory.
    std::string s;
    // read_file has to succeed as well: the starter's logs must exist and be empty, not just be
    // missing.
    EXPECT_TRUE(robot_link::read_file(elsewhere + "/out.log", s) && s.empty()) << s;
    EXPECT_TRUE(robot_link::read_file(elsewhere + "/err.log", s) && s.empty()) << s;
    EXPECT_FALSE(std::filesystem::exists(elsewhere + "/" + cmd_fname));
    EXPECT_FALSE(std::filesystem::exists(elsewhere + "/" + out_fname));

    // Errors go to the error log.
    put(cmd_fname, "0\r");
    // The detached daemon is no child of this test and can't be waited for, so its command word is
    // polled until it no longer is the copy's path, for at most 200 times 25 ms, 5 seconds.
    for (int i = 0; i < 200 && test_host::command_word(daemon) == bin; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    EXPECT_NE(test_host::command_word(daemon), bin) << "still running";
    EXPECT_EQ(file(cmd_fname), "9\r");
    EXPECT_EQ(file(err_fname), "ERROR: unrecognised command\n");
}

TEST_F(Daemon, FindsTheVirtualMachine)
{
    // Has to run before the daemon starts, because the look-up is part of the start-up. 30 seconds
    // outlast a normal start.
    const pid_t vm = vm_here("30");
    ASSERT_GT(vm, 0);
    pid = start();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(send(command::ping), response::done);
    const std::string log = file("out.log");
    const size_t at = log.find("\nPID ");
    ASSERT_NE(at, std::string::npos) << log;
    // Skips the 5 characters of "\nPID " to reach the number.
    EXPECT_EQ(atoi(log.c_str() + at + 5), vm) << log;
    // The PID line directly follows the solve time: no "Stopped process" line stands between them,
    // as no earlier copy was running.
    EXPECT_NE(log.find("\nSolve time 3000ms\nPID "), std::string::npos) << log;
}

// The stand-in robot against the daemon: what it writes and what it reports.
TEST_F(Daemon, RobotSendsPatternAndPing)
{
    pid = start();
    ASSERT_GT(pid, 0);
    const pid_t robot
        = procs.add(test_host::spawn(TQX_ROBOT, {"tqxrobot", "-t", "60", dir.path, "pattern", "R U R' U2"},
            "", dir / "robot.out", dir / "robot.err"));
    ASSERT_GT(robot, 0);
    int status = 0;
    // The robot gives up by itself after 60 seconds; 5 more let it end with its own message before
    // this wait fails.
    ASSERT_TRUE(wait_exit(robot, start_ms + 5000, status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << file("robot.err");
    // "R U R' U2" is 4 moves with R as face 4 and U as face 3: (4, 1), (3, 1), (4, -1) for the
    // prime and (3, 2) for the half turn.
    EXPECT_EQ(file(dat_fname), "4\r4\r1\r3\r1\r4\r-1\r3\r2\r");
    const std::string out = file("robot.out");
    EXPECT_NE(
        out.find("sent: 8 (pattern of 4 moves: R U R' U2)\nresponse: 1 (done)\ntime: "), std::string::npos)
        << out;
    // Logged after the response.
    EXPECT_EQ(wait_for_line("out.log", "Pattern length:", 0, start_ms), "Pattern length: 4");

    const pid_t ping = procs.add(test_host::spawn(
        TQX_ROBOT, {"tqxrobot", "-t", "60", dir.path, "ping"}, "", dir / "robot.out", dir / "robot.err"));
    // The daemon is already serving, so the shorter limit will do.
    ASSERT_TRUE(wait_exit(ping, exit_ms, status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << file("robot.err");
    EXPECT_EQ(file("robot.out").rfind("sent: 2 (ping)\nresponse: 1 (done)\ntime: ", 0), 0u)
        << file("robot.out");

    // Not face-letter notation: nothing is sent.
    put(cmd_fname, "1\r");
    const pid_t bad = procs.add(test_host::spawn(
        TQX_ROBOT, {"tqxrobot", dir.path, "pattern", "R X"}, "", dir / "robot.out", dir / "robot.err"));
    ASSERT_TRUE(wait_exit(bad, exit_ms, status));
    // Status 2 stands for notation the robot can't read; a timeout gives 1, as the next test
    // shows.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2);
    EXPECT_NE(file("robot.err").find("'X'"), std::string::npos) << file("robot.err");
    EXPECT_EQ(file(cmd_fname), "1\r");
    // Still the four moves of the first pattern, so the refused one did not reach the data file
    // either.
    EXPECT_EQ(file(dat_fname), "4\r4\r1\r3\r1\r4\r-1\r3\r2\r");
}

TEST(Robot, TimesOutWithAMessage)
{
    // Declared before procs and so destroyed after it: the directory object outlives the one
    // holding the processes that use it.
    test_host::temp_dir dir;
    ASSERT_FALSE(dir.path.empty());
    children procs;
    // With no daemon in this directory the robot runs into its own limit of 1 second, reported as
    // 1000 ms, long before exit_ms.
    const pid_t robot = procs.add(test_host::spawn(
        TQX_ROBOT, {"tqxrobot", "-t", "1", dir.path, "ping"}, "", dir / "robot.out", dir / "robot.err"));
    ASSERT_GT(robot, 0);
    int status = 0;
    ASSERT_TRUE(wait_exit(robot, exit_ms, status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    std::string err;
    robot_link::read_file(dir / "robot.err", err);
    EXPECT_NE(err.find("no response from the solver in " + dir.path
                  + " within 1000 ms (command taken back: is the solver running there?)"),
        std::string::npos)
        << err;
    // No command is left for a solver started later.
    EXPECT_FALSE(std::filesystem::exists(dir / cmd_fname));
}

} // namespace
