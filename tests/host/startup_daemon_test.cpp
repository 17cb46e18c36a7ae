// Start-up and logs through the real daemon, as a hostile machine would try
// them: a second copy by another path, a copy that cannot be stopped, logs
// that are FIFOs or symlinks, exchange files linked to others, a reader that
// polls the command file in a tight loop. Each test works with a binary of its
// own name in a directory of its own (or in a PID namespace of its own), so
// no other test's copy is ever taken for one of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <poll.h>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "robot/link.h"
#include "robot/sensor.h"
#include "tests/host/helpers.h"

namespace {

using test_host::command_word;
using test_host::wait_exit;

// Bounds of waits only; the sanitizer build and the emulator are slow.
constexpr int start_ms = 60000;
constexpr int cmd_ms = 30000;
// A start beside a copy that will not stop: about 8 s of SIGHUPs and waiting
// for SIGKILL to work; the rest is for a loaded machine.
constexpr int stuck_start_ms = 40000;

class Startup : public test_host::daemon_case {
protected:
    std::string name; // the binary's file name, unique to this test

    void SetUp() override
    {
        daemon_case::SetUp();
        // "./tqxsolver-XXXXXX": the directory's own suffix.
        name = "tqxsolver-" + dir.path.substr(dir.path.size() - 6);
        const std::string own = dir / name.c_str();
        std::filesystem::rename(bin, own);
        bin = own;
    }

    // Starts a copy detached, as the robot does, listed as argv0 and started
    // in `cwd`; true once the starter exited 0 within timeout_ms. The daemon
    // is stopped at the end of the test.
    bool start_detached(const std::string& argv0, const std::string& cwd, int timeout_ms = start_ms)
    {
        const pid_t starter
            = procs.add(test_host::spawn(bin, {argv0}, cwd, dir / "starter.out", dir / "starter.err"));
        int status = 0;
        if (starter <= 0 || !wait_exit(starter, timeout_ms, status))
            return false;
        for (pid_t p : test_host::processes_named(argv0))
            procs.add_other(p, argv0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    std::string short_name() const { return "./" + name; }

    // Every process of this test's binary, by either spelling.
    std::vector<pid_t> copies() const
    {
        std::vector<pid_t> all = test_host::processes_named(short_name());
        for (pid_t p : test_host::processes_named(bin))
            all.push_back(p);
        return all;
    }

    // A scan of a random cube, answered 3 with a list that solves it.
    void scan_solves(uint32_t seed)
    {
        SCOPED_TRACE("seed " + std::to_string(seed));
        cube c = robot_link::cube_of(robot_link::random_moves(seed));
        sensor_scan s;
        sensor_read(c, seed, sensor_opts(), s);
        ASSERT_TRUE(sensor_write((dir / dat_fname).c_str(), s));
        ASSERT_EQ(send(command::scan, cmd_ms), response::moves);
        ASSERT_GE(apply_answer(c), 0);
        EXPECT_TRUE(c.solved());
    }
};

// The robot's spelling and a full path from elsewhere, either first: the
// newer replaces the older, and exactly one copy serves afterwards. An older
// copy that ignores SIGHUP, listed under the name or holding the directory's
// lock, is killed after three, so the start still finishes and serves.
enum class first_copy { daemon, stopped_daemon, hup_ignored_listed, hup_ignored_holder };

struct twice_case {
    const char* name;
    first_copy first;
    bool first_short, second_short; // "./name" from the directory, else the full path from "/"
};

void PrintTo(const twice_case& c, std::ostream* os)
{
    *os << c.name;
}

class StartedTwice : public Startup, public testing::WithParamInterface<twice_case> { };

TEST_P(StartedTwice, OneCopyServes)
{
    const twice_case& c = GetParam();
    const pid_t vm = procs.add(test_host::spawn_named("./lms2012", "900"));
    ASSERT_GT(vm, 0);
    const auto spelling = [&](bool s) { return s ? short_name() : bin; };
    const auto where = [&](bool s) { return s ? dir.path : std::string("/"); };
    std::vector<pid_t> first;
    if (c.first == first_copy::hup_ignored_listed) {
        first.push_back(procs.add(
            test_host::spawn("/bin/sleep", {spelling(c.first_short), "900"}, dir.path, "", "", true)));
    } else if (c.first == first_copy::hup_ignored_holder) {
        // A lock holder in the directory, as a copy would be; "locked" once it holds it.
        first.push_back(procs.add(test_host::spawn("/usr/bin/flock",
            {"flock", "-F", ".", "sh", "-c", "echo > locked; exec sleep 900"}, dir.path, "", "", true)));
        for (int i = 0; i < 2000 && !exists("locked"); i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(exists("locked"));
    } else {
        ASSERT_TRUE(start_detached(spelling(c.first_short), where(c.first_short)));
        ASSERT_EQ(send(command::ping, start_ms), response::done);
        first = copies();
        ASSERT_EQ(first.size(), 1u);
    }
    ASSERT_GT(first[0], 0);
    if (c.first == first_copy::stopped_daemon) {
        ASSERT_EQ(kill(first[0], SIGSTOP), 0);
    }
    put(cmd_fname, "1\r");

    const auto begun = std::chrono::steady_clock::now();
    ASSERT_TRUE(start_detached(spelling(c.second_short), where(c.second_short), stuck_start_ms));
    // The newer copy's log (the older one's is gone with it).
    EXPECT_EQ(wait_for_line(out_fname, "Stopped process: ", 0, stuck_start_ms),
        "Stopped process: " + std::to_string(first[0]));
    ASSERT_EQ(send(command::ping, start_ms), response::done);
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::milliseconds(stuck_start_ms));
    const std::string log = file(out_fname);
    EXPECT_EQ(log.find("Unable to stop"), std::string::npos) << log;
    const std::vector<pid_t> now = copies();
    ASSERT_EQ(now.size(), 1u);
    EXPECT_NE(now[0], first[0]);
    for (uint32_t seed = 1; seed <= 3; seed++)
        scan_solves(seed);
    EXPECT_EQ(file(err_fname), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, StartedTwice,
    testing::Values(twice_case {"shortThenFull", first_copy::daemon, true, false},
        twice_case {"fullThenShort", first_copy::daemon, false, true},
        twice_case {"stoppedThenFull", first_copy::stopped_daemon, true, false},
        twice_case {"hupIgnoredListedThenSame", first_copy::hup_ignored_listed, true, true},
        twice_case {"hupIgnoredHolderThenShort", first_copy::hup_ignored_holder, false, true}),
    [](const testing::TestParamInfo<twice_case>& i) { return std::string(i.param.name); });

// A process that holds the directory's lock but is no copy serving it (its
// working directory is elsewhere): the daemon does not serve beside it.
TEST_F(Startup, LockHeldByAnotherProgramIsAnError)
{
    const char* flock = "/usr/bin/flock";
    if (access(flock, X_OK) != 0)
        GTEST_SKIP() << "SKIPPED: no " << flock;
    // Without a fork: the holder is the process stopped at the end of the test.
    procs.add(test_host::spawn(
        flock, {"flock", "-F", dir.path, "sh", "-c", "echo > " + dir / "locked" + "; exec sleep 900"}, "/"));
    // flock has the lock once its command runs.
    for (int i = 0; i < 2000 && !exists("locked"); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(exists("locked"));
    ASSERT_TRUE(start_detached(short_name(), dir.path));
    EXPECT_EQ(wait_for(err_fname, "\n", 0, start_ms), "ERROR: claim_directory: held by another process\n");
    for (int i = 0; i < 400 && !copies().empty(); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    EXPECT_TRUE(copies().empty());
}

// Where a PID namespace can be made: the namespace's first process holds the
// lock in the directory, as a copy would, and no signal from inside the
// namespace ends it, SIGKILL included, as with a copy in an uninterruptible
// wait. The start gives up on it after a bounded wait, says so, and serves.
TEST_F(Startup, CopyThatOutlivesSigkillIsReportedAndTheStartServes)
{
    const char* unshare = "/usr/bin/unshare";
    int status = 0;
    const pid_t probe = test_host::spawn(unshare, {"unshare", "--pid", "--fork", "--mount-proc", "true"});
    if (probe <= 0 || !wait_exit(probe, start_ms, status) || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        GTEST_SKIP() << "SKIPPED: no PID namespace here (unshare --pid --fork --mount-proc not permitted)";
    // The copy, started as the robot does (under the emulator in a cross build).
    std::vector<std::string> argv = test_host::emulated(bin, {short_name()});
    if (argv.size() > 1)
        argv[0] = TQX_EMULATOR_PATH;
    std::string run;
    for (const std::string& a : argv)
        run += "'" + a + "' ";
    const pid_t ns = procs.add(test_host::spawn(unshare,
        {"unshare", "--pid", "--fork", "--mount-proc", "--kill-child", "flock", "-F", dir.path, "sh", "-c",
            run + "; exec sleep 900"},
        dir.path));
    ASSERT_GT(ns, 0);
    const std::string line
        = wait_for_line(out_fname, "Unable to stop process: ", 0, stuck_start_ms + start_ms);
    EXPECT_EQ(line, "Unable to stop process: 1");
    EXPECT_EQ(send(command::ping, start_ms), response::done);
    EXPECT_EQ(file(err_fname), "");
}

// The logs as other things than regular files of their own: the daemon does
// not write them, never blocks on them, is not ended by them, and answers.
enum class log_kind { fifo_no_reader, fifo_reader_leaves, fifo_reader_stops, symlink_out };

struct log_case {
    const char* name;
    const char* log;
    log_kind kind;
};

void PrintTo(const log_case& c, std::ostream* os)
{
    *os << c.name;
}

class OddLog : public Startup, public testing::WithParamInterface<log_case> { };

TEST_P(OddLog, NeverStallsOrEndsTheDaemon)
{
    const log_case& c = GetParam();
    const std::string log = dir / c.log;
    test_host::temp_dir outside;
    const std::string target = outside / "elsewhere";
    int reader = -1;
    if (c.kind == log_kind::symlink_out) {
        ASSERT_TRUE(robot_link::write_file(target, "keep\n"));
        ASSERT_EQ(symlink(target.c_str(), log.c_str()), 0);
    } else {
        ASSERT_EQ(mkfifo(log.c_str(), 0644), 0);
    }
    if (c.kind == log_kind::fifo_reader_leaves || c.kind == log_kind::fifo_reader_stops) {
        reader = open(log.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
        // The least a pipe holds, so a log that is written fills it soon.
        fcntl(reader, F_SETPIPE_SZ, 4096);
    }
    const pid_t vm = procs.add(test_host::spawn_named("./lms2012", "900"));
    ASSERT_GT(vm, 0);
    ASSERT_TRUE(start_detached(short_name(), dir.path));
    ASSERT_EQ(send(command::ping, start_ms), response::done);
    if (c.kind == log_kind::fifo_reader_leaves) {
        close(reader);
        reader = -1;
    }
    // Scans no try makes valid: each logs its readings, some 4 KB, more than
    // the pipe holds.
    for (uint32_t k = 1; k <= 3; k++) {
        std::string junk;
        for (uint32_t i = 0; i < 162; i++)
            junk += std::to_string((i * 7919u + k * 104729u) % 1000u) + "\r";
        put(dat_fname, junk);
        EXPECT_EQ(send(command::scan, cmd_ms) & 1, 1) << "no answer to scan " << k;
    }
    scan_solves(1);
    EXPECT_EQ(send(command::ping, cmd_ms), response::done);
    if (reader >= 0)
        close(reader);
    if (c.kind == log_kind::symlink_out) {
        std::string s;
        EXPECT_TRUE(robot_link::read_file(target, s));
        EXPECT_EQ(s, "keep\n");
        EXPECT_TRUE(std::filesystem::is_symlink(log));
    } else {
        EXPECT_TRUE(std::filesystem::is_fifo(log));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, OddLog,
    testing::Values(log_case {"outFifoNoReader", out_fname, log_kind::fifo_no_reader},
        log_case {"outFifoReaderLeaves", out_fname, log_kind::fifo_reader_leaves},
        log_case {"outFifoReaderStops", out_fname, log_kind::fifo_reader_stops},
        log_case {"outSymlink", out_fname, log_kind::symlink_out},
        log_case {"errFifoNoReader", err_fname, log_kind::fifo_no_reader},
        log_case {"errSymlink", err_fname, log_kind::symlink_out}),
    [](const testing::TestParamInfo<log_case>& i) { return std::string(i.param.name); });

// In the foreground the streams are as inherited: a terminal pipe whose
// reader went away costs the log, not the daemon (SIGPIPE is ignored).
TEST_F(Startup, ForegroundPipeWithoutReaderCostsOnlyTheLog)
{
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    pid = procs.add(
        test_host::spawn(bin, {bin, "fg"}, dir.path, "/dev/fd/" + std::to_string(fds[1]), dir / "err.log"));
    // The only reader goes: every later write of the log fails.
    close(fds[0]);
    close(fds[1]);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(send(command::ping, start_ms), response::done);
    scan_solves(5);
    EXPECT_TRUE(test_host::running(pid));
    EXPECT_EQ(file("err.log"), "log: unable to write standard output\n");
}

// Exchange files linked elsewhere or to each other: refused, nothing written
// outside, no response over them.
TEST_F(Startup, LinkedExchangeFilesAreRefused)
{
    test_host::temp_dir outside;
    const std::string target = outside / "elsewhere";
    ASSERT_TRUE(robot_link::write_file(target, "keep\r"));
    const pid_t vm = procs.add(test_host::spawn_named("./lms2012", "900"));
    ASSERT_GT(vm, 0);
    pid = start();
    ASSERT_EQ(send(command::ping, start_ms), response::done);

    // A data file that points elsewhere: the move list is not written there.
    ASSERT_EQ(symlink(target.c_str(), (dir / dat_fname).c_str()), 0);
    ASSERT_TRUE(robot_link::write_command(dir.path, command::scramble));
    int status = 0;
    ASSERT_TRUE(wait_exit(pid, cmd_ms, status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_EQ(file("err.log"), "ERROR: write_moves: unable to open file\n");
    EXPECT_EQ(file(cmd_fname), "4\r");

    // The data file and the command file as one (a hard link): idle, never
    // an answer over a data file that reads as the response.
    ASSERT_EQ(unlink((dir / dat_fname).c_str()), 0);
    pid = start();
    ASSERT_EQ(send(command::ping, start_ms), response::done);
    ASSERT_EQ(link((dir / cmd_fname).c_str(), (dir / dat_fname).c_str()), 0);
    // Ten polls' time; on a loaded machine fewer, which only weakens the check.
    EXPECT_EQ(send(command::scramble, 1000), robot_link::no_response);
    EXPECT_TRUE(test_host::running(pid));
    EXPECT_EQ(file(dat_fname), "4\r");
    // A command file that points elsewhere: idle too, and not written.
    ASSERT_EQ(unlink((dir / dat_fname).c_str()), 0);
    ASSERT_EQ(unlink((dir / cmd_fname).c_str()), 0);
    ASSERT_TRUE(robot_link::write_file(target, "2\r"));
    ASSERT_EQ(symlink(target.c_str(), (dir / cmd_fname).c_str()), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    std::string s;
    EXPECT_TRUE(robot_link::read_file(target, s));
    EXPECT_EQ(s, "2\r");
    EXPECT_TRUE(test_host::running(pid));
    std::string out = file("out.log");
    EXPECT_EQ(out.find("Scramble:"), std::string::npos) << out;
}

// A reader polling the command file in a tight loop sees the robot's command
// or the whole response, never an empty file or a lone digit: over 1000
// pings, and over responses cut short by a file-size limit of one byte.
class Watched : public Startup {
protected:
    std::atomic<bool> done {false};
    std::atomic<int> bad {0};
    std::string bad_text;
    std::thread watcher;

    // Reads the command file over and over until unwatch(), counting every
    // content not in `allowed`. With `on_change`, it reads in bursts of 3 ms
    // from each change in the directory (a write, a rename) instead of all
    // the time, so a long watch does not take a core from the other tests.
    void watch(const std::vector<std::string>& allowed, bool on_change = false)
    {
        const int in = on_change ? inotify_init1(IN_NONBLOCK | IN_CLOEXEC) : -1;
        if (in >= 0)
            inotify_add_watch(in, dir.path.c_str(), IN_MODIFY | IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE);
        ASSERT_EQ(on_change, in >= 0) << "inotify";
        watcher = std::thread([this, allowed, in] {
            const std::string f = dir / cmd_fname;
            auto burst_end = std::chrono::steady_clock::now();
            while (!done) {
                if (in >= 0 && std::chrono::steady_clock::now() >= burst_end) {
                    pollfd p = {in, POLLIN, 0};
                    if (poll(&p, 1, 50) <= 0)
                        continue;
                    char events[4096];
                    while (read(in, events, sizeof events) > 0) { }
                    burst_end = std::chrono::steady_clock::now() + std::chrono::milliseconds(3);
                }
                std::string s;
                if (!robot_link::read_file(f, s))
                    continue;
                bool ok = false;
                for (const std::string& a : allowed)
                    ok = ok || s == a;
                if (!ok && bad++ == 0)
                    bad_text = s;
            }
            if (in >= 0)
                close(in);
        });
    }
    void unwatch()
    {
        done = true;
        if (watcher.joinable())
            watcher.join();
        done = false;
    }
    void TearDown() override
    {
        unwatch();
        Startup::TearDown();
    }
    // The robot's side written as the daemon writes: whole, by a rename.
    void command(int code)
    {
        ASSERT_TRUE(robot_link::write_file(dir / "robot.tmp", std::to_string(code) + "\r"));
        ASSERT_EQ(rename((dir / "robot.tmp").c_str(), (dir / cmd_fname).c_str()), 0);
    }
};

// The 1000 pings in four daemons of 250, side by side: each waits for the
// 100 ms poll.
class WatchedPings : public Watched, public testing::WithParamInterface<int> { };

TEST_P(WatchedPings, ResponsesAreWhole)
{
    command(command::ping);
    pid = start();
    ASSERT_EQ(robot_link::wait_response(dir.path, start_ms), response::done);
    watch({"2\r", "1\r"}, true);
    for (int i = 0; i < 250; i++) {
        command(command::ping);
        ASSERT_EQ(robot_link::wait_response(dir.path, cmd_ms), response::done) << i;
    }
    unwatch();
    EXPECT_EQ(bad, 0) << "seen: \"" << bad_text << "\"";
}

INSTANTIATE_TEST_SUITE_P(Quarters, WatchedPings, testing::Range(0, 4));

TEST_F(Watched, CutResponsesAreNeverSeen)
{
    command(command::ping);
    for (int round = 0; round < 5; round++) {
        // Watched from after the spawn: a process with threads can hang in
        // fork under the emulator. The daemon reads no command for a second.
        pid = procs.add(test_host::spawn(bin, {bin, "fg"}, dir.path, "/dev/null", "/dev/null", false, 1));
        ASSERT_GT(pid, 0);
        watch({"2\r"});
        int status = 0;
        ASSERT_TRUE(wait_exit(pid, start_ms, status));
        unwatch();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    }
    EXPECT_EQ(bad, 0) << "seen: \"" << bad_text << "\"";
    EXPECT_EQ(file(cmd_fname), "2\r");
    EXPECT_FALSE(exists(rsp_fname));
}

} // namespace
