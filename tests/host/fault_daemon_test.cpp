// A robot builder's bad day through the real daemon: a full card (writes cut
// short by a file-size limit, a log on /dev/full), exchange files that are not
// regular files, a daemon killed during a solve, a VM whose PID changes hands.
// No fault may end in a response over a missing or partial result, and the
// VM (a "./lms2012" of the test's own) never stays at 19.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "robot/host_side.h"
#include "robot/sensor.h"
#include "tests/host/helpers.h"

namespace {

using test_host::command_word;
using test_host::nice_of;
using test_host::wait_exit;

// Bounds of waits only; the sanitizer build and the emulator are slow.
constexpr int start_ms = 60000;
constexpr int cmd_ms = 30000;

// A pipe in place of a log file: the daemon writes into it and a thread of
// the test copies everything into the file, so a file-size limit on the
// daemon never reaches its logs.
class log_relay {
public:
    explicit log_relay(const std::string& file)
    {
        if (pipe2(fds, O_CLOEXEC) != 0)
            return;
        copier = std::thread([this, file] {
            FILE* f = fopen(file.c_str(), "w");
            char buf[4096];
            for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
                if (f) {
                    fwrite(buf, 1, size_t(n), f);
                    fflush(f);
                }
            if (f)
                fclose(f);
        });
    }
    // The name under which the child opens the pipe.
    std::string child_name() const { return "/dev/fd/" + std::to_string(fds[1]); }
    // The child has its own end now: the copy ends when it (and anything it
    // started) is gone.
    void spawned()
    {
        if (fds[1] >= 0)
            close(fds[1]);
        fds[1] = -1;
    }
    ~log_relay()
    {
        spawned();
        if (copier.joinable())
            copier.join();
        if (fds[0] >= 0)
            close(fds[0]);
    }

private:
    int fds[2] = {-1, -1};
    std::thread copier;
};

class Faults : public test_host::daemon_case {
protected:
    long limit = -1; // file-size limit of the daemon, -1 for none
    std::unique_ptr<log_relay> out_relay, err_relay;
    // In the arguments of this test's "./lms2012" processes, and of no others.
    std::string mark = "1800.00" + std::to_string(getpid());

    void TearDown() override
    {
        test_host::stop(pid);
        finish_logs();
        daemon_case::TearDown();
    }

    // Everything the last daemon wrote is in out.log and err.log once it is gone.
    void finish_logs()
    {
        out_relay.reset();
        err_relay.reset();
    }

    // A "./lms2012" of this test's own.
    pid_t own_vm() { return procs.add(test_host::spawn_named("./lms2012", mark.c_str())); }

    // Starts a copy in the foreground, with the file-size limit when one is set.
    pid_t start_daemon()
    {
        test_host::stop(pid);
        finish_logs();
        if (limit < 0)
            return pid = start();
        out_relay = std::make_unique<log_relay>(dir / "out.log");
        err_relay = std::make_unique<log_relay>(dir / "err.log");
        pid = procs.add(test_host::spawn(
            bin, {bin, "fg"}, dir.path, out_relay->child_name(), err_relay->child_name(), false, limit));
        out_relay->spawned();
        err_relay->spawned();
        return pid;
    }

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

    // The nice value of `p` once it is `want`, or after a second of waiting:
    // the priority is given back just after the response.
    static int nice_becoming(pid_t p, int want)
    {
        int now = nice_of(p);
        for (int i = 0; i < 200 && now != want; i++) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            now = nice_of(p);
        }
        return now;
    }

    // Sends the scramble command and watches the nice values of `watched` until the response:
    // the highest seen of each. Returns the response (no_response when none
    // came), once the command's log is written.
    int scramble_watching(const std::vector<pid_t>& watched, std::vector<int>& highest)
    {
        highest.assign(watched.size(), -100);
        const auto scrambles = [this] {
            const std::string log = file("out.log");
            int n = 0;
            for (size_t at = log.find("Scramble:"); at != std::string::npos;
                 at = log.find("Scramble:", at + 1))
                n++;
            return n;
        };
        const int logged = scrambles();
        if (!host_side::write_command(dir.path, command::scramble))
            return host_side::no_response;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(cmd_ms);
        int rsp = host_side::no_response;
        while (std::chrono::steady_clock::now() < end) {
            for (size_t i = 0; i < watched.size(); i++)
                highest[i] = std::max(highest[i], nice_of(watched[i]));
            if (rsp != host_side::no_response && scrambles() > logged)
                break;
            if (rsp == host_side::no_response && (host_side::read_command(dir.path) & 1))
                rsp = host_side::read_command(dir.path);
        }
        return rsp;
    }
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
        if (in == input::blank_scan) {
            std::string s;
            for (int i = 0; i < 162; i++)
                s += "100\r";
            put(dat_fname, s);
        }
        if (in == input::scan) {
            sensor_scan s;
            sensor_read(host_side::cube_of(host_side::random_moves(7)), 7, sensor_opts(), s);
            ASSERT_TRUE(sensor_write((dir / dat_fname).c_str(), s));
        }
    }
};

TEST_P(FaultCase, EndsWithItsErrorAndNoResponse)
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
    ASSERT_TRUE(host_side::write_command(dir.path, c.cmd));
    int status = 0;
    ASSERT_TRUE(wait_exit(pid, cmd_ms, status)) << "still running";
    finish_logs();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(file("err.log"), std::string("ERROR: ") + c.message + "\n");
    // Also when the response was cut: it never stands in the command file in part.
    EXPECT_EQ(file(cmd_fname), std::to_string(c.cmd) + "\r");
    EXPECT_FALSE(exists(rsp_fname));
    EXPECT_EQ(nice_of(vm), 0) << "the VM stays at the priority of a solve";

    // Nothing logged as done.
    const std::string log = file("out.log");
    for (const char* done : {"Scramble:", "Moves:", "Solved", "Scan error?", "Pattern length"})
        EXPECT_EQ(log.find(done), std::string::npos) << done << " in\n" << log;
    // The data file: what the daemon could write of its result before the
    // limit, or as the robot left it.
    if (c.what == fault::file_limit) {
        if (c.cmd == command::scramble || c.cmd == command::scan)
            EXPECT_EQ(file(dat_fname).size(), size_t(c.limit));
        else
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
    std::vector<host_side::move> moves;
    std::string why;
    EXPECT_TRUE(host_side::read_move_list(file(dat_fname), moves, why)) << why;
    EXPECT_FALSE(moves.empty());
    ASSERT_EQ(send(command::ping, cmd_ms), response::done);
    const char* const report = "log: unable to write standard output\n";
    EXPECT_EQ(file(err_fname), report);

    // It ends as always, its error after the report.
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
    // Killed while the VM is at 19; a scramble may end before the kill comes,
    // then again.
    bool left_low = false;
    for (int attempt = 0; attempt < 5 && !left_low; attempt++) {
        ASSERT_TRUE(start_on(vm, true));
        ASSERT_TRUE(host_side::write_command(dir.path, command::scramble));
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(cmd_ms);
        while (nice_of(vm) != 19 && !(host_side::read_command(dir.path) & 1)
            && std::chrono::steady_clock::now() < end) { }
        kill(pid, SIGKILL);
        test_host::stop(pid);
        left_low = nice_of(vm) == 19;
        // The killed copy's command is not the newer one's to serve.
        put(cmd_fname, "1\r");
    }
    ASSERT_TRUE(left_low) << "the daemon was never caught with the VM at 19";
    ASSERT_TRUE(start_on(vm, true));
    EXPECT_EQ(nice_of(vm), 0);
}

TEST_F(Faults, PidThatChangedHandsIsNeverRenicedAndTheVmIsFoundAgain)
{
    // A VM stand-in that turns into another program under the same PID, as
    // when the VM ends and its PID is taken by a new process.
    const pid_t vm = procs.add(test_host::spawn("/bin/sh",
        {"./lms2012", "-c", ": " + mark + "; while [ ! -e turn ]; do sleep 0.01; done; exec sleep 60"},
        dir.path));
    ASSERT_GT(vm, 0);
    ASSERT_TRUE(start_on(vm, true));
    std::vector<int> highest;
    ASSERT_EQ(scramble_watching({vm}, highest), response::moves);
    EXPECT_EQ(highest[0], 19) << "the VM was not lowered while it was the VM";
    EXPECT_EQ(nice_becoming(vm, 0), 0);

    put("turn", "");
    for (int i = 0; i < 400 && command_word(vm) != "sleep"; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(command_word(vm), "sleep");
    size_t seen = file("out.log").size();
    for (int k = 0; k < 2; k++) {
        ASSERT_EQ(scramble_watching({vm}, highest), response::moves);
        EXPECT_EQ(highest[0], 0) << "a process that is not the VM was reniced";
    }
    // One line for the loss, not one per change.
    std::string log = file("out.log").substr(seen);
    const std::string gone = "No ./lms2012: priority unchanged\n";
    EXPECT_EQ(log.find(gone), log.rfind(gone)) << log;
    EXPECT_NE(log.find(gone), std::string::npos) << log;
    EXPECT_EQ(log.find("PID "), std::string::npos) << log;

    // The VM comes back under another PID.
    const pid_t back = own_vm();
    ASSERT_GT(back, 0);
    seen = file("out.log").size();
    ASSERT_EQ(scramble_watching({back, vm}, highest), response::moves);
    log = file("out.log").substr(seen);
    EXPECT_EQ(log.rfind("PID " + std::to_string(back) + "\n", 0), 0u) << log;
    EXPECT_EQ(highest[0], 19);
    EXPECT_EQ(highest[1], 0);
    EXPECT_EQ(nice_becoming(back, 0), 0);
}

} // namespace
