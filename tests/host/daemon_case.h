// The daemon test fixture: a copy of the daemon of its own in a fresh
// directory, the exchange files and logs there, its VM its own. Include with
// TQX_DAEMON defined as the path of the built daemon.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "robot/link.h"
#include "tests/host/fake_ps.h"
#include "tests/host/log_relay.h"
#include "tests/host/processes.h"

namespace test_host {

// The readings of a scan: three channels of 54 facelets.
constexpr int scan_values = 162;

// A scan whose every reading is `value`, in the data file's format.
inline std::string uniform_scan(int value)
{
    std::string s;
    for (int i = 0; i < scan_values; i++)
        s += std::to_string(value) + "\r";
    return s;
}

// A copy of the daemon of its own in a fresh directory, started in the
// foreground (one argument) with its working directory, standard output and
// error there, and stopped at the end. The copy's path is also the command
// word it lists under, so no other test's daemon replaces it.
class daemon_case : public testing::Test {
protected:
    temp_dir dir;
    std::string bin;
    // Before procs: a relay's copy ends once the processes writing to it are
    // stopped.
    std::unique_ptr<log_relay> out_relay, err_relay;
    children procs;
    pid_t pid = -1;

    std::string path_before;

    // The daemon looks the VM up in the process list and takes the last
    // "./lms2012" listed: another test's, or one a killed run left behind with
    // a higher PID, would win for as long as it lives. Its "ps" is the real
    // one with every "./lms2012" hidden that is not a child of this test.
    void SetUp() override
    {
        ASSERT_FALSE(dir.path.empty());
        bin = dir / "tqxsolver";
        std::filesystem::copy_file(TQX_DAEMON, bin);
        const char* path = getenv("PATH");
        path_before = path ? path : "";
        const std::string real_ps = real_ps_path();
        ASSERT_FALSE(real_ps.empty());
        const std::string bin_dir = dir / "bin";
        ASSERT_TRUE(std::filesystem::create_directory(bin_dir));
        std::ofstream(bin_dir + "/ps") << own_vm_ps_script(real_ps);
        std::filesystem::permissions(bin_dir + "/ps", std::filesystem::perms::owner_all);
        setenv("PATH", (bin_dir + ":" + path_before).c_str(), 1);
    }

    void TearDown() override { setenv("PATH", path_before.c_str(), 1); }

    // With hup_ignored the copy starts with SIGHUP ignored, as under nohup.
    pid_t start(const char* out = "out.log", const char* err = "err.log", bool hup_ignored = false)
    {
        return procs.add(spawn(bin, {bin, "fg"}, dir.path, dir / out, dir / err, hup_ignored));
    }

    // Starts a copy in the foreground as start() does, its standard output
    // and error reaching out.log and err.log through relays: out_relay->hold()
    // can stop it at its next write of the log. A file_limit of 0 or more
    // limits the files it writes (spawn()) and not its logs. The copy started
    // before and its relays are finished first.
    pid_t start_relayed(long file_limit = -1)
    {
        stop(pid);
        finish_logs();
        out_relay = std::make_unique<log_relay>(dir / "out.log");
        err_relay = std::make_unique<log_relay>(dir / "err.log");
        pid = procs.add(spawn(
            bin, {bin, "fg"}, dir.path, out_relay->child_name(), err_relay->child_name(), false, file_limit));
        out_relay->spawned();
        err_relay->spawned();
        return pid;
    }

    // Everything the last relayed copy wrote is in out.log and err.log once
    // it is gone.
    void finish_logs()
    {
        out_relay.reset();
        err_relay.reset();
    }

    // A "./lms2012" of the test's own, running `seconds` in the daemon's
    // directory: the VM a daemon serves when no VM started it.
    pid_t vm_here(const char* seconds = "900")
    {
        return procs.add(spawn("/bin/sleep", {"./lms2012", seconds}, dir.path));
    }

    // Starts the daemon beside a "./lms2012" of the test's own (900 s) and
    // waits for its answer to a ping. The daemon's PID, or -1 when it did not
    // answer or did not take that VM.
    pid_t start_with_vm(int timeout_ms)
    {
        const pid_t vm = vm_here();
        if (vm <= 0)
            return -1;
        pid = start();
        if (pid <= 0 || send(command::ping, timeout_ms) != response::done)
            return -1;
        const std::string log = file("out.log");
        const size_t at = log.find("\nPID ");
        return at != std::string::npos && atoi(log.c_str() + at + 5) == vm ? pid : -1;
    }

    // The names of the daemon's temporary files in the directory (their
    // stems and the numbered names).
    std::vector<std::string> temps() const
    {
        std::vector<std::string> found;
        for (const auto& e : std::filesystem::directory_iterator(dir.path)) {
            const std::string n = e.path().filename().string();
            if (n.rfind(rsp_fname, 0) == 0 || n.rfind(dat_tmp_fname, 0) == 0)
                found.push_back(n);
        }
        return found;
    }

    std::string file(const char* name) const
    {
        std::string s;
        robot_link::read_file(dir / name, s);
        return s;
    }
    bool exists(const char* name) const { return std::filesystem::exists(dir / name); }
    void put(const char* name, const std::string& bytes) const
    {
        ASSERT_TRUE(robot_link::write_file(dir / name, bytes));
    }
    int send(int code, int timeout_ms) const { return robot_link::send_command(dir.path, code, timeout_ms); }

    // Waits at most timeout_ms until the file holds `text` at or after byte
    // `from` (the log is flushed just after the response is written); the
    // file's content, also when the text never came.
    std::string wait_for(const char* name, const std::string& text, size_t from, int timeout_ms) const
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            const std::string s = file(name);
            if ((s.size() >= from && s.find(text, from) != std::string::npos)
                || std::chrono::steady_clock::now() >= end)
                return s;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    // Turns c by the move list in the data file: the number of moves, or -1
    // (with a failure) when the file holds none.
    int apply_answer(cube& c) const
    {
        std::vector<robot_link::move> moves;
        std::string why;
        if (!robot_link::read_move_list(file(dat_fname), moves, why)) {
            ADD_FAILURE() << why;
            return -1;
        }
        robot_link::apply_moves(c, moves);
        return int(moves.size());
    }

    // Runs the stand-in robot (`robot`, with args) to its end: its output,
    // once it has exited 0 without finding its cube unsolved (a failure
    // otherwise).
    std::string robot_run(const char* robot, const std::vector<std::string>& args, int timeout_ms)
    {
        const pid_t p = procs.add(spawn(robot, args, "", dir / "robot.out", dir / "robot.err"));
        int status = -1;
        if (p <= 0 || !wait_exit(p, timeout_ms, status)) {
            ADD_FAILURE() << "the robot did not run to its end";
            return "";
        }
        const std::string out = file("robot.out");
        EXPECT_EQ(out.find("result: not solved"), std::string::npos) << out;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out << file("robot.err");
        return out;
    }

    // Log bytes belonging to earlier commands, for log_of_last.
    size_t seen = 0;

    // The log written for the last command, once its closing line is there.
    std::string log_of_last(const char* closing)
    {
        const std::string log = wait_for("out.log", closing, seen, 120000);
        std::string part = log.size() > seen ? log.substr(seen) : "";
        seen = log.size();
        return part;
    }

    // The first whole line of the file that starts with `prefix` at or after
    // byte `from`, waiting at most timeout_ms for it: the daemon writes some
    // of its log lines after the response. Empty when none came in time.
    std::string wait_for_line(const char* name, const std::string& prefix, size_t from, int timeout_ms) const
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            const std::string s = file(name);
            for (size_t at = from; at < s.size() && (at = s.find(prefix, at)) != std::string::npos; at++) {
                const size_t eol = s.find('\n', at);
                if ((at == 0 || s[at - 1] == '\n') && eol != std::string::npos)
                    return s.substr(at, eol - at);
            }
            if (std::chrono::steady_clock::now() >= end)
                return "";
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
};

} // namespace test_host
