// Start-up and logs through the real daemon, as a hostile machine would try
// them: a second copy by another path, a copy that cannot be stopped, logs
// that are FIFOs or symlinks, exchange files linked to others, a reader that
// polls the command file in a tight loop. Each test works with a binary of its
// own name in a directory of its own (or in a PID namespace of its own), so
// no other test's copy is ever taken for one of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <poll.h>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "robot/link.h"
#include "robot/sensor.h"
#include "tests/host/daemon_case.h"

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

    // A process of `exe` (a copy of flock) that holds the directory's lock,
    // started in `cwd`, once it holds it: no copy of this program. Without a
    // fork: the holder is the process stopped at the end of the test.
    pid_t lock_holder(const std::string& exe, const std::string& cwd)
    {
        const pid_t holder = procs.add(test_host::spawn(exe,
            {"flock", "-F", dir.path, "sh", "-c", "echo > " + dir / "locked" + "; exec sleep 900"}, cwd));
        // flock has the lock once its command runs.
        for (int i = 0; i < 2000 && holder > 0 && !exists("locked"); i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return exists("locked") ? holder : -1;
    }

    // Starts a copy beside a lock holder that is no copy: the start is
    // refused on the starter's standard error, and the copy ends.
    void start_refused()
    {
        ASSERT_TRUE(start_detached(short_name(), dir.path));
        EXPECT_EQ(
            wait_for("starter.err", "\n", 0, start_ms), "ERROR: claim_directory: held by another process\n");
        for (int i = 0; i < 400 && !copies().empty(); i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        EXPECT_TRUE(copies().empty());
    }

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
// copy stopped while holding the directory's lock, or a process listed under
// the name that ignores SIGHUP, is killed after three, so the start still
// finishes and serves.
enum class first_copy { daemon, stopped_daemon, hup_ignored_listed };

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
    const pid_t vm = vm_here();
    ASSERT_GT(vm, 0);
    const auto spelling = [&](bool s) { return s ? short_name() : bin; };
    const auto where = [&](bool s) { return s ? dir.path : std::string("/"); };
    std::vector<pid_t> first;
    if (c.first == first_copy::hup_ignored_listed) {
        first.push_back(procs.add(
            test_host::spawn("/bin/sleep", {spelling(c.first_short), "900"}, dir.path, "", "", true)));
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
        twice_case {"hupIgnoredListedThenSame", first_copy::hup_ignored_listed, true, true}),
    [](const testing::TestParamInfo<twice_case>& i) { return std::string(i.param.name); });

// A process that holds the directory's lock but is no copy of this program:
// the daemon does not serve beside it and never signals it, wherever its
// working directory and its executable. Its SIGHUP is left at the default,
// so a signal would end it.
struct holder_case {
    const char* name;
    bool in_directory; // its working directory is the daemon's
    bool exe_in_directory; // its executable a file in that directory too
};

void PrintTo(const holder_case& c, std::ostream* os)
{
    *os << c.name;
}

class LockHeld : public Startup, public testing::WithParamInterface<holder_case> { };

TEST_P(LockHeld, ByAnotherProgramIsAnErrorAndItIsLeftAlone)
{
    const holder_case& c = GetParam();
    const char* flock = "/usr/bin/flock";
    if (access(flock, X_OK) != 0)
        GTEST_SKIP() << "SKIPPED: no " << flock;
    std::string exe = flock;
    if (c.exe_in_directory) {
        exe = dir / "flock";
        std::filesystem::copy_file(flock, exe);
    }
    const pid_t holder = lock_holder(exe, c.in_directory ? dir.path : "/");
    ASSERT_GT(holder, 0);
    put(cmd_fname, "2\r");
    start_refused();
    EXPECT_TRUE(test_host::running(holder)) << "the lock holder was signalled";
    EXPECT_EQ(file(cmd_fname), "2\r") << "answered beside the holder";
    EXPECT_EQ(file(out_fname).find("Stopped process"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Cases, LockHeld,
    testing::Values(holder_case {"elsewhere", false, false}, holder_case {"inTheDirectory", true, false},
        holder_case {"runFromTheDirectory", true, true}),
    [](const testing::TestParamInfo<holder_case>& i) { return std::string(i.param.name); });

// Hostile set-ups met at start-up and while answering, one row each: the
// daemon must touch nothing it was refused, signal nothing that is not a
// copy, and tell the robot whatever the directory lets it write.
class Guarded : public Startup {
protected:
    // The regular files of the directory and their bytes, but the binary and
    // the starter's own captures.
    std::map<std::string, std::string> snapshot() const
    {
        std::map<std::string, std::string> all;
        for (const auto& e : std::filesystem::directory_iterator(dir.path)) {
            const std::string n = e.path().filename().string();
            if (e.is_regular_file() && n != name && n != "starter.out" && n != "starter.err")
                all[n] = file(n.c_str());
        }
        return all;
    }

    // A scan of the cube of seed `seed` in the data file.
    void put_scan(uint32_t seed)
    {
        sensor_scan s;
        sensor_read(robot_link::cube_of(robot_link::random_moves(seed)), seed, sensor_opts(), s);
        EXPECT_TRUE(sensor_write((dir / dat_fname).c_str(), s));
    }

public:
    // The rows of the table below.

    // A process that holds the directory's lock and is no copy: a start
    // beside it is refused, and leaves every file of the directory, the logs
    // of an earlier run among them, byte for byte as it was.
    void refused_start()
    {
        const char* flock = "/usr/bin/flock";
        if (access(flock, X_OK) != 0)
            GTEST_SKIP() << "SKIPPED: no " << flock;
        put(out_fname, "an earlier run's log\n");
        put(err_fname, "an earlier run's errors\n");
        put(cmd_fname, "2\r");
        put(dat_fname, "5\r7\r");
        const pid_t holder = lock_holder(flock, dir.path);
        ASSERT_GT(holder, 0);
        const auto before = snapshot();
        start_refused();
        EXPECT_EQ(snapshot(), before);
        EXPECT_TRUE(test_host::running(holder));
    }

    // A process listed by "ps" under the command word, which is not its
    // argv[0] but the word after it ("{x} ./NAME -fn0" is tail, its argv[0]
    // "{x}"): never signalled.
    void lookalike_left_alone()
    {
        const pid_t other = procs.add(
            test_host::spawn("/usr/bin/tail", {"{x}", short_name(), "-fn0"}, dir.path, "/dev/null"));
        ASSERT_GT(other, 0);
        ASSERT_EQ(command_word(other), "{x}");
        ASSERT_TRUE(start_detached(short_name(), dir.path));
        ASSERT_EQ(send(command::ping, start_ms), response::done);
        EXPECT_TRUE(test_host::running(other)) << "the lookalike was signalled";
        const std::string log = file(out_fname);
        EXPECT_EQ(log.find("Stopped process"), std::string::npos) << log;
    }

    // The binary replaced by other bytes of the same program while a copy
    // started as "./NAME" serves (removed and copied anew, or moved over),
    // then started by its full path or by the same name: the old copy, its
    // file now deleted, is stopped, and the new one serves.
    void upgrade(bool moved_over, bool full_path)
    {
        ASSERT_TRUE(start_detached(short_name(), dir.path));
        ASSERT_EQ(send(command::ping, start_ms), response::done);
        const std::vector<pid_t> old = copies();
        ASSERT_EQ(old.size(), 1u);
        std::string bytes;
        ASSERT_TRUE(robot_link::read_file(bin, bytes));
        bytes += '\n'; // past the program's end: other bytes, the same program
        const std::string fresh = moved_over ? dir / "fresh" : bin;
        if (!moved_over) {
            ASSERT_EQ(unlink(bin.c_str()), 0);
        }
        ASSERT_TRUE(robot_link::write_file(fresh, bytes));
        std::filesystem::permissions(fresh, std::filesystem::perms::owner_all);
        if (moved_over) {
            ASSERT_EQ(rename(fresh.c_str(), bin.c_str()), 0);
        }
        put(cmd_fname, "1\r");
        ASSERT_TRUE(
            start_detached(full_path ? bin : short_name(), full_path ? "/" : dir.path, stuck_start_ms));
        EXPECT_EQ(wait_for_line(out_fname, "Stopped process: ", 0, stuck_start_ms),
            "Stopped process: " + std::to_string(old[0]));
        ASSERT_EQ(send(command::ping, start_ms), response::done);
        const std::vector<pid_t> now = copies();
        ASSERT_EQ(now.size(), 1u);
        EXPECT_NE(now[0], old[0]);
        scan_solves(2);
        EXPECT_EQ(file(err_fname), "");
    }
    void upgrade_removed_and_copied() { upgrade(false, true); }
    void upgrade_moved_over() { upgrade(true, true); }
    void upgrade_by_the_same_name() { upgrade(false, false); }

    // A directory that takes no new file while its files stay writable: the
    // result cannot be made, and the robot is told 9 in the command file
    // itself before the daemon ends with its error. Root writes anywhere, so
    // as root the daemon runs as nobody.
    void read_only_directory_answered()
    {
        const char* setpriv = "/usr/bin/setpriv";
        const bool root = geteuid() == 0;
        if (root && access(setpriv, X_OK) != 0)
            GTEST_SKIP() << "SKIPPED: no " << setpriv;
        put_scan(4);
        const std::string scan = file(dat_fname);
        put(cmd_fname, "1\r");
        for (const char* n : {cmd_fname, dat_fname})
            ASSERT_EQ(chmod((dir / n).c_str(), 0666), 0);
        ASSERT_EQ(chmod(dir.path.c_str(), 0555), 0);
        if (root) {
            std::vector<std::string> argv = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
            std::vector<std::string> run = test_host::emulated(bin, {bin, "fg"});
            if (run.size() > 2)
                run[0] = TQX_EMULATOR_PATH;
            argv.insert(argv.end(), run.begin(), run.end());
            pid = procs.add(test_host::spawn(setpriv, argv, dir.path, dir / "out.log", dir / "err.log"));
        } else {
            pid = start();
        }
        ASSERT_GT(pid, 0);
        // The robot's command over the file's own bytes, as the daemon cannot
        // rename either.
        put(cmd_fname, "6\r");
        EXPECT_EQ(robot_link::wait_response(dir.path, start_ms), response::unrecognised);
        int status = 0;
        ASSERT_TRUE(wait_exit(pid, start_ms, status));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        EXPECT_EQ(file("err.log"), "ERROR: write_moves: unable to open file\n");
        EXPECT_EQ(file(cmd_fname), "9\r");
        EXPECT_EQ(file(dat_fname), scan);
        EXPECT_EQ(temps(), std::vector<std::string>());
        chmod(dir.path.c_str(), 0700);
    }

    // Directories at the temporary names: the old fixed ones and the very
    // next numbered ones this daemon would take. They are passed over.
    void directories_at_temp_names()
    {
        pid = start();
        ASSERT_EQ(send(command::ping, start_ms), response::done);
        std::vector<std::string> planted = {rsp_fname, dat_tmp_fname};
        // The ping took number 0; a scan takes the next for its result and
        // its response.
        for (int k = 1; k <= 4; k++)
            for (const char* stem : {rsp_fname, dat_tmp_fname})
                planted.push_back(std::string(stem) + "." + std::to_string(pid) + "." + std::to_string(k));
        for (const std::string& n : planted)
            ASSERT_TRUE(std::filesystem::create_directory(dir / n.c_str())) << n;
        for (uint32_t seed = 5; seed <= 6; seed++)
            scan_solves(seed);
        EXPECT_TRUE(test_host::running(pid));
        std::vector<std::string> left = temps();
        std::sort(left.begin(), left.end());
        std::sort(planted.begin(), planted.end());
        EXPECT_EQ(left, planted) << "a planted directory removed, or a temporary file left";
        EXPECT_EQ(file("err.log"), "");
    }

    // What a killed copy leaves at the temporary names, regular files, is
    // removed by the next start; anything else there, or any other name,
    // stays.
    void leftovers_removed_at_start()
    {
        const std::vector<std::string> left
            = {"tqxdat.tmp.123.4", "tqxcmd.tmp.5.67", dat_tmp_fname, rsp_fname};
        const std::vector<std::string> kept_files
            = {"tqxdat.tmp.x", "tqxdat.tmp.1.2.3", "tqxcmd.tmp.8.", "tqxdat.tmp8.9"};
        for (const std::string& n : left)
            put(n.c_str(), "12\r3\r");
        for (const std::string& n : kept_files)
            put(n.c_str(), "not the daemon's\n");
        ASSERT_TRUE(std::filesystem::create_directory(dir / "tqxdat.tmp.9.9"));
        ASSERT_EQ(symlink((dir / "tqxdat.tmp.x").c_str(), (dir / "tqxcmd.tmp.1.1").c_str()), 0);
        pid = start();
        ASSERT_EQ(send(command::ping, start_ms), response::done);
        std::vector<std::string> kept = kept_files;
        kept.push_back("tqxdat.tmp.9.9");
        kept.push_back("tqxcmd.tmp.1.1");
        std::sort(kept.begin(), kept.end());
        std::vector<std::string> now = temps();
        std::sort(now.begin(), now.end());
        EXPECT_EQ(now, kept);
        EXPECT_EQ(file("tqxdat.tmp.x"), "not the daemon's\n");
    }

    // A command of 31 blanks and "2", 32 bytes in all, its number ending with
    // the file: whole.
    void command_ends_on_the_last_byte()
    {
        pid = start();
        ASSERT_EQ(send(command::ping, start_ms), response::done);
        put(cmd_fname, std::string(31, ' ') + "2");
        EXPECT_EQ(robot_link::wait_response(dir.path, cmd_ms), response::done);
    }
};

struct guarded_case {
    const char* name;
    void (Guarded::*run)();
};

void PrintTo(const guarded_case& c, std::ostream* os)
{
    *os << c.name;
}

class GuardedCase : public Guarded, public testing::WithParamInterface<guarded_case> { };

TEST_P(GuardedCase, Holds)
{
    (this->*GetParam().run)();
}

INSTANTIATE_TEST_SUITE_P(Cases, GuardedCase,
    testing::Values(guarded_case {"refusedStartChangesNoFile", &Guarded::refused_start},
        guarded_case {"lookalikeIsNotSignalled", &Guarded::lookalike_left_alone},
        guarded_case {"upgradeRemovedAndCopiedByFullPath", &Guarded::upgrade_removed_and_copied},
        guarded_case {"upgradeMovedOverByFullPath", &Guarded::upgrade_moved_over},
        guarded_case {"upgradeRemovedAndCopiedBySameName", &Guarded::upgrade_by_the_same_name},
        guarded_case {"readOnlyDirectoryIsAnswered", &Guarded::read_only_directory_answered},
        guarded_case {"directoriesAtTempNamesArePassedOver", &Guarded::directories_at_temp_names},
        guarded_case {"leftoverTempFilesRemovedAtStart", &Guarded::leftovers_removed_at_start},
        guarded_case {"commandEndingOnTheLastByteIsWhole", &Guarded::command_ends_on_the_last_byte}),
    [](const testing::TestParamInfo<guarded_case>& i) { return std::string(i.param.name); });

// The quoted argv that starts `file` with `args` from a shell, under the
// emulator in a cross build.
std::string shell_words(const std::string& file, const std::vector<std::string>& args)
{
    std::vector<std::string> argv = test_host::emulated(file, args);
    if (argv.size() > args.size())
        argv[0] = TQX_EMULATOR_PATH;
    else
        argv[0] = file;
    std::string run;
    for (const std::string& a : argv)
        run += "'" + a + "' ";
    return run;
}

// Where a PID namespace can be made: the namespace's first process is a copy
// of the daemon that holds the lock in the directory, and no signal from
// inside the namespace ends it, SIGKILL included, as with a copy in an
// uninterruptible wait (stopped from outside, it serves no more either). The
// newer copy, started inside by the first one's "ps" once it holds the lock,
// gives up on it after a bounded wait, says so, and serves.
TEST_F(Startup, CopyThatOutlivesSigkillIsReportedAndTheStartServes)
{
    const char* unshare = "/usr/bin/unshare";
    int status = 0;
    const pid_t probe = test_host::spawn(unshare, {"unshare", "--pid", "--fork", "--mount-proc", "true"});
    if (probe <= 0 || !wait_exit(probe, start_ms, status) || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        GTEST_SKIP() << "SKIPPED: no PID namespace here (unshare --pid --fork --mount-proc not permitted)";
    // The first copy's "ps": once the namespace's first process holds a
    // lock, it starts the newer copy as the robot does, then lists as usual.
    const std::string hook = dir / "hook";
    ASSERT_TRUE(std::filesystem::create_directory(hook));
    const std::string script = "#!/bin/sh\nif [ ! -e '" + dir / "started"
        + "' ] && awk '$2 == \"FLOCK\" && $5 == 1 { f = 1 } END { exit !f }' /proc/locks; then\n"
          "  : > '"
        + dir / "started" + "'\n  (cd '" + dir.path + "' && exec " + shell_words(bin, {short_name()})
        + ") </dev/null >/dev/null 2>&1 &\nfi\nexec '" + dir / "bin/ps" + "' \"$@\"\n";
    ASSERT_TRUE(robot_link::write_file(hook + "/ps", script));
    std::filesystem::permissions(hook + "/ps", std::filesystem::perms::owner_all);
    setenv("PATH", (hook + ":" + getenv("PATH")).c_str(), 1);
    std::vector<std::string> first = {"unshare", "--pid", "--fork", "--mount-proc", "--kill-child"};
    for (const std::string& a : test_host::emulated(bin, {bin, "fg"}))
        first.push_back(a);
    if (first.size() > 7)
        first[5] = TQX_EMULATOR_PATH;
    const pid_t ns
        = procs.add(test_host::spawn(unshare, first, dir.path, dir / "first.out", dir / "first.err"));
    ASSERT_GT(ns, 0);
    for (int i = 0; i < start_ms / 10 && !exists("started"); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(exists("started"));
    const pid_t first_copy = test_host::child_of(ns);
    ASSERT_GT(first_copy, 0);
    ASSERT_EQ(kill(first_copy, SIGSTOP), 0);
    const std::string line
        = wait_for_line(out_fname, "Unable to stop process: ", 0, stuck_start_ms + start_ms);
    EXPECT_EQ(line, "Unable to stop process: 1");
    EXPECT_EQ(send(command::ping, start_ms), response::done);
    EXPECT_EQ(file(err_fname), "");
    kill(first_copy, SIGCONT);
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
    const pid_t vm = vm_here();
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
    const pid_t vm = vm_here();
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
    EXPECT_EQ(file(cmd_fname), "9\r");
    EXPECT_TRUE(std::filesystem::is_symlink(dir / dat_fname));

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

// Hard links of the data file and of the logs to files elsewhere (one file
// under two names): the data file is replaced by a rename, so the file
// elsewhere keeps its bytes; a log with a second link is not written, as a
// symlinked one.
TEST_F(Startup, HardLinkedFilesAreNeverWrittenThrough)
{
    test_host::temp_dir outside;
    const char* names[] = {dat_fname, out_fname, err_fname};
    for (const char* n : names) {
        const std::string target = outside / n;
        ASSERT_TRUE(robot_link::write_file(target, "keep\r"));
        ASSERT_EQ(link(target.c_str(), (dir / n).c_str()), 0) << n;
    }
    ASSERT_TRUE(start_detached(short_name(), dir.path));
    ASSERT_EQ(send(command::ping, start_ms), response::done);
    ASSERT_EQ(send(command::scramble, cmd_ms), response::moves);
    scan_solves(3);
    // An error for the error log: a pattern that is not one.
    put(dat_fname, "x");
    EXPECT_EQ(send(command::pattern, cmd_ms), response::unrecognised);
    for (const char* n : names) {
        std::string s;
        EXPECT_TRUE(robot_link::read_file(outside / n, s));
        EXPECT_EQ(s, "keep\r") << n << " written through its link";
    }
    struct stat st;
    ASSERT_EQ(stat((dir / dat_fname).c_str(), &st), 0);
    EXPECT_EQ(st.st_nlink, 1u) << "the data file is the daemon's own now";
}

// Descriptors the starter leaves open, however high, are closed once the
// daemon detaches: it keeps its standard streams and the directory's lock.
TEST_F(Startup, InheritedDescriptorsAreClosed)
{
    const std::string marker = dir / "inherited";
    ASSERT_TRUE(robot_link::write_file(marker, ""));
    const int fd = open(marker.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // Not close-on-exec: every program this test starts from here on has them.
    const int high[] = {40, 200};
    for (int h : high)
        ASSERT_EQ(dup2(fd, h), h);
    close(fd);
    const bool started = start_detached(short_name(), dir.path);
    for (int h : high)
        close(h);
    ASSERT_TRUE(started);
    ASSERT_EQ(send(command::ping, start_ms), response::done);
    const std::vector<pid_t> now = copies();
    ASSERT_EQ(now.size(), 1u);
    const std::string fds = "/proc/" + std::to_string(now[0]) + "/fd";
    std::vector<std::string> open_files;
    for (const auto& e : std::filesystem::directory_iterator(fds)) {
        std::error_code ec;
        const std::string to = std::filesystem::read_symlink(e.path(), ec).string();
        const int n = std::stoi(e.path().filename().string());
        if (n > 2)
            open_files.push_back(std::to_string(n) + " -> " + to);
    }
    ASSERT_EQ(open_files.size(), 1u) << testing::PrintToString(open_files);
    EXPECT_EQ(open_files[0].substr(open_files[0].find(" -> ") + 4), dir.path) << "not the directory's lock";
}

// A huge command file costs a few bytes a poll, not the whole file: counted
// in the daemon's bytes read (/proc/PID/io) over three polls, which inotify
// shows as the file closed after reading.
TEST_F(Startup, HugeCommandFileIsReadAFewBytesAPoll)
{
    pid = start();
    ASSERT_EQ(send(command::ping, start_ms), response::done);
    // 10 MB of digits: a number that never ends, idle.
    put(cmd_fname, "1" + std::string(10 << 20, '0'));
    const int in = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(in, 0);
    ASSERT_GE(inotify_add_watch(in, (dir / cmd_fname).c_str(), IN_CLOSE_NOWRITE), 0);
    const auto read_bytes = [&] {
        std::string io;
        robot_link::read_file("/proc/" + std::to_string(pid) + "/io", io);
        const size_t at = io.find("rchar: ");
        return at == std::string::npos ? -1LL : std::stoll(io.substr(at + 7));
    };
    const auto polls = [&](int n) {
        char buf[4096];
        for (int got = 0; got < n;) {
            const ssize_t r = read(in, buf, sizeof buf);
            if (r <= 0)
                return false;
            for (ssize_t at = 0; at < r; got++)
                at += ssize_t(sizeof(inotify_event) + reinterpret_cast<inotify_event*>(buf + at)->len);
        }
        return true;
    };
    ASSERT_TRUE(polls(1));
    const long long before = read_bytes();
    ASSERT_TRUE(polls(3));
    const long long after = read_bytes();
    close(in);
    ASSERT_GE(before, 0);
    EXPECT_LT(after - before, 1 << 20) << "bytes read over three polls";
    put(cmd_fname, "2" + std::string(10 << 20, ' '));
    EXPECT_EQ(robot_link::wait_response(dir.path, cmd_ms), response::done);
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
    for (int round = 0; round < 5; round++) {
        command(command::ping);
        // Watched from after the spawn: a process with threads can hang in
        // fork under the emulator. The daemon reads no command for a second.
        // The response cannot be renamed into place: the 9 on the way out
        // goes over the command's bytes, of which the limit leaves room for
        // the digit, so the robot's "\r" stays after it.
        pid = procs.add(test_host::spawn(bin, {bin, "fg"}, dir.path, "/dev/null", "/dev/null", false, 1));
        ASSERT_GT(pid, 0);
        watch({"2\r", "9\r"});
        int status = 0;
        ASSERT_TRUE(wait_exit(pid, start_ms, status));
        unwatch();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        EXPECT_EQ(file(cmd_fname), "9\r");
    }
    EXPECT_EQ(bad, 0) << "seen: \"" << bad_text << "\"";
    EXPECT_EQ(temps(), std::vector<std::string>());
}

} // namespace
