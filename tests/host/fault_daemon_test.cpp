// A robot builder's bad day through the real daemon: a full card (writes cut
// short by a file-size limit, a log on /dev/full), exchange files that are not
// regular files, a daemon killed during a solve, a VM whose PID changes hands.
// No fault may end in a response over a missing or partial result, and the
// VM (a "./lms2012" of the test's own) never stays at 19.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "robot/link.h"
#include "robot/sensor.h"
#include "tests/host/daemon_case.h"

namespace {

using test_host::command_word;
using test_host::nice_of;
using test_host::wait_exit;

// Bounds of waits only, reached by a hang: on a loaded machine the sanitizer
// build and the emulator are many times slower.
constexpr int start_ms = 120000;
constexpr int cmd_ms = 120000;

class Faults : public test_host::daemon_case {
protected:
    long limit = -1; // file-size limit of the daemon, -1 for none
    // In the arguments of this test's "./lms2012" processes, and of no others.
    std::string mark = "1800.00" + std::to_string(getpid());

    void TearDown() override
    {
        test_host::stop(pid);
        finish_logs();
        daemon_case::TearDown();
    }

    // A "./lms2012" of this test's own, in the daemon's directory.
    pid_t own_vm() { return vm_here(mark.c_str()); }

    // Starts a copy in the foreground, its logs relayed, with the file-size
    // limit when one is set.
    pid_t start_daemon() { return start_relayed(limit); }

    // The VM the daemon's start-up found, once that is logged; -1 for none.
    int logged_vm()
    {
        const std::string log = wait_for("out.log", "\nDone\n", 0, start_ms);
        const size_t at = log.find("\nPID ");
        return at == std::string::npos ? -1 : atoi(log.c_str() + at + 5);
    }

    // Starts a copy, true when it took `vm` as the VM, its start-up is done
    // and, with ping, it answered a ping.
    bool start_on(pid_t vm, bool ping)
    {
        if (vm <= 0 || start_daemon() <= 0 || logged_vm() != vm)
            return false;
        return !ping || send(command::ping, start_ms) == response::done;
    }

    int scrambles_logged()
    {
        const std::string log = file("out.log");
        int n = 0;
        for (size_t at = log.find("Scramble:"); at != std::string::npos; at = log.find("Scramble:", at + 1))
            n++;
        return n;
    }

    // Sends the scramble command with the daemon held at its log: the nice
    // values of `watched` after the response, before the daemon can give the
    // priority back. Returns the response (no_response when none came), once
    // the command's log is in out.log.
    int scramble_held(const std::vector<pid_t>& watched, std::vector<int>& nice)
    {
        nice.assign(watched.size(), -100);
        const int logged = scrambles_logged();
        if (!out_relay->hold())
            return robot_link::no_response;
        const int rsp = send(command::scramble, cmd_ms);
        for (size_t i = 0; i < watched.size(); i++)
            nice[i] = nice_of(watched[i]);
        out_relay->release();
        for (int i = 0; i < cmd_ms / 10 && scrambles_logged() == logged; i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return rsp;
    }

    // The nice value of `p` once the daemon has served a ping: a command
    // gives the priority back before the daemon reads the next one.
    int nice_after_ping(pid_t p) { return send(command::ping, cmd_ms) == response::done ? nice_of(p) : -100; }
};

enum class input { none, pattern, scan, blank_scan };
enum class fault { file_limit, device, fifo, directory };

struct fault_case {
    const char* name;
    int cmd;
    input in; // the data file the robot wrote before the command
    fault what; // file_limit: the daemon's writes end at `limit` bytes; else the data file is that
    long limit;
    const char* message;
};

void PrintTo(const fault_case& c, std::ostream* os)
{
    *os << c.name;
}

class FaultCase : public Faults, public testing::WithParamInterface<fault_case> {
protected:
    void write_input(input in)
    {
        if (in == input::pattern)
            put(dat_fname, "2\r4\r1\r3\r-1\r");
        if (in == input::blank_scan)
            put(dat_fname, test_host::uniform_scan(100));
        if (in == input::scan) {
            sensor_scan s;
            sensor_read(robot_link::cube_of(robot_link::random_moves(7)), 7, sensor_opts(), s);
            ASSERT_TRUE(sensor_write((dir / dat_fname).c_str(), s));
        }
    }
};

TEST_P(FaultCase, EndsWithItsErrorAndNoResultAnswered)
{
    const fault_case& c = GetParam();
    write_input(c.in);
    const std::string dat = dir / dat_fname;
    if (c.what == fault::file_limit)
        limit = c.limit;
    if (c.what == fault::device) {
        ASSERT_EQ(symlink("/dev/full", dat.c_str()), 0);
    }
    if (c.what == fault::fifo) {
        ASSERT_EQ(mkfifo(dat.c_str(), 0644), 0);
    }
    if (c.what == fault::directory) {
        ASSERT_TRUE(std::filesystem::create_directory(dat));
    }
    // Never read a device or a FIFO here: the one never ends, the other blocks.
    const std::string before = c.what == fault::file_limit ? file(dat_fname) : "";

    const pid_t vm = own_vm();
    ASSERT_GT(vm, 0);
    // A limit of a byte or two leaves no room for the answer to a ping: the
    // command goes in as soon as the start-up is logged.
    ASSERT_TRUE(start_on(vm, false)) << file("out.log");
    ASSERT_TRUE(robot_link::write_command(dir.path, c.cmd));
    int status = 0;
    ASSERT_TRUE(wait_exit(pid, cmd_ms, status)) << "still running";
    finish_logs();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(file("err.log"), std::string("ERROR: ") + c.message + "\n");
    // The robot is told (9), so no start serves the command again: where a
    // response cannot be renamed into place, over the command's own bytes
    // (with room for one byte, its digit alone; the robot's "\r" stays).
    EXPECT_EQ(file(cmd_fname), std::to_string(response::unrecognised) + "\r");
    EXPECT_EQ(temps(), std::vector<std::string>());
    EXPECT_EQ(nice_of(vm), 0) << "the VM stays at the priority of a solve";

    // Nothing logged as done.
    const std::string log = file("out.log");
    for (const char* done : {"Scramble:", "Moves:", "Solved", "Scan error?", "Pattern length"})
        EXPECT_EQ(log.find(done), std::string::npos) << done << " in\n" << log;
    // The data file as the robot left it: a result is put in place only whole.
    if (c.what == fault::file_limit) {
        EXPECT_EQ(file(dat_fname), before);
    }
    if (c.what == fault::device) {
        EXPECT_TRUE(std::filesystem::is_symlink(dat));
    }
    if (c.what == fault::fifo) {
        EXPECT_TRUE(std::filesystem::is_fifo(dat));
    }
    if (c.what == fault::directory) {
        EXPECT_TRUE(std::filesystem::is_directory(dat));
    }
}

const char* const rsp_cut = "tx_rsp: unable to write file";

INSTANTIATE_TEST_SUITE_P(Cases, FaultCase,
    testing::Values(
        // A full card: each written exchange file fails part-way.
        fault_case {"pingResponseCut", command::ping, input::none, fault::file_limit, 1, rsp_cut},
        fault_case {"patternResponseCut", command::pattern, input::pattern, fault::file_limit, 1, rsp_cut},
        fault_case {"scrambleListCut", command::scramble, input::none, fault::file_limit, 16,
            "write_moves: unable to write file"},
        fault_case {"scanListCut", command::scan, input::scan, fault::file_limit, 16,
            "write_moves: unable to write file"},
        fault_case {"scanReportCut", command::scan, input::blank_scan, fault::file_limit, 16,
            "write_cube: unable to write file"},
        // A data file that is a device, here one that is always full.
        fault_case {"scrambleIntoDevice", command::scramble, input::none, fault::device, 0,
            "write_moves: unable to open file"},
        fault_case {"scanFromDevice", command::scan, input::none, fault::device, 0,
            "read_rgb_colors: unable to open file"},
        fault_case {"patternFromDevice", command::pattern, input::none, fault::device, 0,
            "read_moves: unable to open file"},
        // A FIFO nobody writes or reads: refused at once instead of waited on.
        fault_case {"scrambleIntoFifo", command::scramble, input::none, fault::fifo, 0,
            "write_moves: unable to open file"},
        fault_case {"scanFromFifo", command::scan, input::none, fault::fifo, 0,
            "read_rgb_colors: unable to open file"},
        fault_case {"patternFromFifo", command::pattern, input::none, fault::fifo, 0,
            "read_moves: unable to open file"},
        fault_case {"scanFromDirectory", command::scan, input::none, fault::directory, 0,
            "read_rgb_colors: unable to open file"},
        fault_case {"patternFromDirectory", command::pattern, input::none, fault::directory, 0,
            "read_moves: unable to open file"}),
    [](const testing::TestParamInfo<fault_case>& i) { return std::string(i.param.name); });

TEST_F(Faults, FullLogIsReportedOnceAndServingGoesOn)
{
    // In the foreground the daemon logs where it was told: here a full card.
    pid = procs.add(test_host::spawn(bin, {bin, "fg"}, dir.path, "/dev/full", dir / err_fname));
    ASSERT_GT(pid, 0);
    ASSERT_EQ(send(command::ping, start_ms), response::done);
    put(dat_fname, "2\r4\r1\r3\r-1\r");
    ASSERT_EQ(send(command::pattern, cmd_ms), response::done);
    ASSERT_EQ(send(command::scramble, cmd_ms), response::moves);
    std::vector<robot_link::move> moves;
    std::string why;
    EXPECT_TRUE(robot_link::read_move_list(file(dat_fname), moves, why)) << why;
    EXPECT_FALSE(moves.empty());
    ASSERT_EQ(send(command::ping, cmd_ms), response::done);
    const char* const report = "log: unable to write standard output\n";
    EXPECT_EQ(file(err_fname), report);

    // An unrecognised command ends it, its error after the report.
    put(cmd_fname, "0\r");
    int status = 0;
    ASSERT_TRUE(wait_exit(pid, cmd_ms, status)) << "still running";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_EQ(file(err_fname), std::string(report) + "ERROR: unrecognised command\n");
}

TEST_F(Faults, NewerCopyGivesBackThePriorityOfAKilledSolve)
{
    const pid_t vm = own_vm();
    ASSERT_GT(vm, 0);
    ASSERT_TRUE(start_on(vm, true));
    // Killed while the VM is at 19: held at its log, the daemon has answered
    // and not given the priority back.
    ASSERT_TRUE(out_relay->hold());
    ASSERT_EQ(send(command::scramble, cmd_ms), response::moves);
    ASSERT_EQ(nice_of(vm), 19);
    kill(pid, SIGKILL);
    test_host::stop(pid);
    ASSERT_EQ(nice_of(vm), 19);
    ASSERT_TRUE(start_on(vm, true));
    EXPECT_EQ(nice_of(vm), 0);
}

// The tests of which processes the daemon renices, at the nice the suite
// runs at and at nice 10, as under `nice -n 10 make test`: the stand-ins and
// the daemon inherit the test's nice, a process the daemon does not serve
// keeps it, and the VM it serves goes to 19 and back to 0.
struct nice_case {
    const char* name;
    bool set; // else the test runs at the nice it started at
    int nice;
};

void PrintTo(const nice_case& c, std::ostream* os)
{
    *os << c.name;
}

class VmPriority : public Faults, public testing::WithParamInterface<nice_case> {
protected:
    int before = 0;
    int start_nice = 0; // the stand-ins' nice, which the daemon leaves alone

    void SetUp() override
    {
        before = getpriority(PRIO_PROCESS, 0);
        if (GetParam().set) {
            ASSERT_EQ(setpriority(PRIO_PROCESS, 0, GetParam().nice), 0) << strerror(errno);
        }
        start_nice = getpriority(PRIO_PROCESS, 0);
        Faults::SetUp();
    }

    void TearDown() override
    {
        Faults::TearDown();
        // Back down needs root, as the daemon's restore does; this process
        // ends after its test under ctest either way.
        setpriority(PRIO_PROCESS, 0, before);
    }
};

INSTANTIATE_TEST_SUITE_P(Nice, VmPriority,
    testing::Values(nice_case {"asStarted", false, 0}, nice_case {"atNice10", true, 10}),
    [](const testing::TestParamInfo<nice_case>& i) { return std::string(i.param.name); });

TEST_P(VmPriority, PidThatChangedHandsIsNeverRenicedNorALaterVmAdopted)
{
    // A VM stand-in that turns into another program under the same PID, as
    // when the VM ends and its PID is taken by a new process.
    const pid_t vm = procs.add(test_host::spawn("/bin/sh",
        {"./lms2012", "-c", ": " + mark + "; while [ ! -e turn ]; do sleep 0.01; done; exec sleep 60"},
        dir.path));
    ASSERT_GT(vm, 0);
    ASSERT_TRUE(start_on(vm, true));
    std::vector<int> nice;
    ASSERT_EQ(scramble_held({vm}, nice), response::moves);
    EXPECT_EQ(nice[0], 19) << "the VM was not lowered while it was the VM";
    EXPECT_EQ(nice_after_ping(vm), 0);

    put("turn", "");
    for (int i = 0; i < 400 && command_word(vm) != "sleep"; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(command_word(vm), "sleep");
    size_t seen = file("out.log").size();
    for (int k = 0; k < 2; k++) {
        ASSERT_EQ(scramble_held({vm}, nice), response::moves);
        // Where the restore left it while it was the VM.
        EXPECT_EQ(nice[0], 0) << "a process that is not the VM was reniced";
    }
    // One line for the loss, not one per change.
    std::string log = file("out.log").substr(seen);
    const std::string gone = "No ./lms2012: priority unchanged\n";
    EXPECT_EQ(log.find(gone), log.rfind(gone)) << log;
    EXPECT_NE(log.find(gone), std::string::npos) << log;
    EXPECT_EQ(log.find("PID "), std::string::npos) << log;

    // A VM starts again under another PID: another robot program's, which
    // starts a solver of its own. This daemon never adopts it.
    const pid_t back = own_vm();
    ASSERT_GT(back, 0);
    seen = file("out.log").size();
    ASSERT_EQ(scramble_held({back, vm}, nice), response::moves);
    log = file("out.log").substr(seen);
    EXPECT_EQ(log.find("PID "), std::string::npos) << log;
    EXPECT_EQ(log.find(gone), std::string::npos) << log;
    EXPECT_EQ(nice[0], start_nice) << "a VM that started later was reniced";
    EXPECT_EQ(nice[1], 0);
}

// Several "./lms2012" on one machine: the daemon renices only the VM it
// serves. Started by hand (no VM among its parents), that is the one in its
// own directory; never one in another directory, nor a process whose command
// line only holds the name after another word, though both are listed after it.
TEST_P(VmPriority, OnlyTheVmInItsDirectoryIsReniced)
{
    test_host::temp_dir elsewhere;
    const pid_t here = own_vm();
    const pid_t there = procs.add(test_host::spawn("/bin/sleep", {"./lms2012", mark}, elsewhere.path));
    const pid_t braced = procs.add(test_host::spawn("/bin/sleep", {"{x} ./lms2012 -", mark}, dir.path));
    ASSERT_GT(there, 0);
    ASSERT_GT(braced, 0);
    ASSERT_TRUE(start_on(here, true)) << file("out.log");
    std::vector<int> nice;
    ASSERT_EQ(scramble_held({here, there, braced}, nice), response::moves);
    EXPECT_EQ(nice, (std::vector<int> {19, start_nice, start_nice}));
    EXPECT_EQ(nice_after_ping(here), 0);
}

// The robot's VM starts the solver, its directory elsewhere (on the brick the
// VM runs in its own directory, the solver in the robot program's): the
// daemon serves that VM, not one that merely runs in its directory.
TEST_P(VmPriority, TheVmThatStartedItIsTheOneServed)
{
    test_host::temp_dir elsewhere;
    std::string run;
    for (const std::string& a : test_host::emulated(bin, {bin, "fg"}))
        run += "'" + a + "' ";
    if (run.rfind("'" + bin + "' '-cpu'", 0) == 0)
        run.replace(1, bin.size(), TQX_EMULATOR_PATH);
    out_relay = std::make_unique<test_host::log_relay>(dir / "out.log");
    err_relay = std::make_unique<test_host::log_relay>(dir / "err.log");
    const pid_t starter = procs.add(test_host::spawn("/bin/sh",
        {"./lms2012", "-c", ": " + mark + "; cd '" + dir.path + "' && " + run + "; exec sleep 900"},
        elsewhere.path, out_relay->child_name(), err_relay->child_name()));
    out_relay->spawned();
    err_relay->spawned();
    ASSERT_GT(starter, 0);
    // Listed after the VM that started the daemon, before the daemon looks.
    const pid_t here = own_vm();
    ASSERT_GT(here, 0);
    // The daemon is the VM's child, not this test's. Both write to the
    // relays: ended here, before the logs are finished.
    struct ender {
        pid_t vm, p = -1;
        ~ender()
        {
            if (p > 0)
                kill(p, SIGKILL);
            test_host::stop(vm);
        }
    } daemon {starter};
    EXPECT_EQ(logged_vm(), starter) << file("out.log");
    daemon.p = test_host::child_of(starter);
    ASSERT_GT(daemon.p, 0);
    ASSERT_EQ(send(command::ping, start_ms), response::done);
    std::vector<int> nice;
    ASSERT_EQ(scramble_held({starter, here}, nice), response::moves);
    EXPECT_EQ(nice, (std::vector<int> {19, start_nice}));
}

// A daemon killed (SIGKILL, a power cut) at any point of a scan and solve,
// then started again on the files the kill left: every start answers the
// robot, and never reads the solver's own result as a scan. The files are
// written here exactly as each kill point leaves them, the results taken
// from a real run on the same scan.
enum class left { scan, own_list, own_report, short_list, long_list };

struct restart_case {
    const char* name;
    left dat; // the data file
    const char* dat_tmp; // a result cut short under its temporary name; nullptr for none
    const char* rsp_tmp; // a response cut short under its temporary name; nullptr for none
    int answer; // what the restart answers
};

void PrintTo(const restart_case& c, std::ostream* os)
{
    *os << c.name;
}

class Restart : public Faults, public testing::WithParamInterface<restart_case> {
protected:
    cube scanned = robot_link::cube_of(robot_link::random_moves(11));
    std::string scan;

    void SetUp() override
    {
        Faults::SetUp();
        sensor_scan s;
        sensor_read(scanned, 11, sensor_opts(), s);
        ASSERT_TRUE(sensor_write((dir / dat_fname).c_str(), s));
        scan = file(dat_fname);
    }

    // The data file a command leaves, from a running daemon.
    std::string result_of(int cmd, const std::string& input, int expected)
    {
        put(dat_fname, input);
        EXPECT_EQ(send(cmd, cmd_ms), expected);
        return file(dat_fname);
    }
};

// A move list of n moves as the solver writes it, each turn followed by one
// on an adjacent face (F R F R ...).
std::string list_of(int n)
{
    std::string s = std::to_string(n) + "\r";
    for (int i = 0; i < n; i++)
        s += std::string(i % 2 ? "4" : "0") + "\r1\r" + (i + 1 < n ? "1" : "0") + "\r";
    return s;
}

TEST_P(Restart, EveryKillPointIsAnsweredOnTheNextStart)
{
    const restart_case& c = GetParam();
    const std::string blank = test_host::uniform_scan(100);
    ASSERT_TRUE(start_daemon() > 0 && send(command::ping, start_ms) == response::done);
    std::string dat = scan;
    if (c.dat == left::own_list)
        dat = result_of(command::scan, scan, response::moves);
    if (c.dat == left::own_report)
        dat = result_of(command::scan, blank, response::cube_report);
    if (c.dat == left::short_list)
        dat = "3\r1\r1\r1\r4\r2\r1\r5\r-1\r0\r";
    if (c.dat == left::long_list)
        dat = list_of(54); // 163 values, more than a scan's 162
    test_host::stop(pid);
    put(dat_fname, dat);
    put(cmd_fname, std::to_string(command::scan) + "\r");
    if (c.dat_tmp)
        put(dat_tmp_fname, c.dat_tmp);
    if (c.rsp_tmp)
        put(rsp_fname, c.rsp_tmp);

    ASSERT_GT(start_daemon(), 0);
    ASSERT_EQ(robot_link::wait_response(dir.path, start_ms), c.answer) << file("out.log");
    EXPECT_EQ(temps(), std::vector<std::string>());
    if (c.answer == response::moves) {
        cube solved = scanned;
        EXPECT_GT(apply_answer(solved), 0);
        EXPECT_TRUE(solved.solved());
    } else {
        robot_link::cube_report rep;
        std::string why;
        EXPECT_TRUE(robot_link::read_cube_report(file(dat_fname), rep, why)) << why;
        // The robot scans again and is served.
        put(dat_fname, scan);
        ASSERT_EQ(send(command::scan, cmd_ms), response::moves);
        cube solved = scanned;
        EXPECT_GT(apply_answer(solved), 0);
        EXPECT_TRUE(solved.solved());
    }
    EXPECT_EQ(send(command::ping, cmd_ms), response::done);
    test_host::stop(pid);
    finish_logs();
    EXPECT_EQ(file("err.log"), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, Restart,
    testing::Values(
        // Killed before the result was put in place: the robot's scan is whole.
        restart_case {"beforeTheResult", left::scan, nullptr, nullptr, response::moves},
        restart_case {"whileWritingTheResult", left::scan, "12\r3\r1\r", nullptr, response::moves},
        // Killed after the result was put in place, before the answer.
        restart_case {"afterTheMoveList", left::own_list, nullptr, nullptr, response::cube_report},
        restart_case {"whileWritingTheAnswer", left::own_list, nullptr, "", response::cube_report},
        restart_case {"afterTheCubeReport", left::own_report, nullptr, nullptr, response::cube_report},
        restart_case {"afterAShortList", left::short_list, nullptr, nullptr, response::cube_report},
        restart_case {"afterAListLongerThanAScan", left::long_list, nullptr, nullptr, response::cube_report}),
    [](const testing::TestParamInfo<restart_case>& i) { return std::string(i.param.name); });

// The last kill point by a real SIGKILL: after the answer. The next start
// finds the answer and leaves it and the move list for the robot.
TEST_F(Restart, KilledAfterTheAnswerLeavesItForTheRobot)
{
    ASSERT_TRUE(start_daemon() > 0 && send(command::ping, start_ms) == response::done);
    put(dat_fname, scan);
    ASSERT_EQ(send(command::scan, cmd_ms), response::moves);
    kill(pid, SIGKILL);
    test_host::stop(pid);
    const std::string list = file(dat_fname);
    ASSERT_TRUE(start_daemon() > 0 && send(command::ping, start_ms) == response::done);
    EXPECT_EQ(file(dat_fname), list);
    cube solved = scanned;
    EXPECT_GT(apply_answer(solved), 0);
    EXPECT_TRUE(solved.solved());
}

} // namespace
