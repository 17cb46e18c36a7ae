// Temporary directories and child processes for the host tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "robot/link.h"

namespace test_host {

// A fresh directory under the system's temporary directory, removed with
// everything in it at the end.
struct temp_dir {
    std::string path;
    temp_dir()
    {
        std::string t = (std::filesystem::temp_directory_path() / "tqx-host-XXXXXX").string();
        if (mkdtemp(t.data()))
            path = t;
    }
    ~temp_dir()
    {
        if (!path.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    }
    std::string operator/(const char* name) const { return path + "/" + name; }
};

#ifndef TQX_EMULATOR_PATH
#define TQX_EMULATOR_PATH ""
#define TQX_EMULATOR_KERNEL ""
#define TQX_EMULATOR_CPU ""
#endif

// The argv that starts `file`: `args` itself, or, in a cross build whose tests
// run under an emulator, the emulator's argv when `file` is a program for the
// target. The emulator's own argv[0] is the program's, so "ps" lists it under
// the same command word as a native process and the lookup by name works.
inline std::vector<std::string> emulated(const std::string& file, const std::vector<std::string>& args)
{
    if (!*TQX_EMULATOR_PATH || args.empty())
        return args;
    unsigned char h[20] = {};
    FILE* f = fopen(file.c_str(), "rb");
    const size_t n = f ? fread(h, 1, sizeof h, f) : 0;
    if (f)
        fclose(f);
    // ELF, 32-bit, machine 40 (ARM).
    if (n < sizeof h || memcmp(h, "\177ELF", 4) != 0 || h[4] != 1 || h[18] != 40 || h[19] != 0)
        return args;
    std::vector<std::string> full
        = {args[0], "-cpu", TQX_EMULATOR_CPU, "-r", TQX_EMULATOR_KERNEL, "-0", args[0], file};
    full.insert(full.end(), args.begin() + 1, args.end());
    return full;
}

// Starts `file` with the given argv (argv[0] is the name the process lists
// under) in directory `cwd` (empty: unchanged), standard output and error on
// the given files (empty: inherited). Returns once the exec happened, so the
// process list already shows the new name; -1 when it failed.
// With hup_ignored the process starts with SIGHUP ignored and blocked, as
// under nohup. A file_limit of 0 or more limits every file the process writes
// to that many bytes (RLIMIT_FSIZE) with SIGXFSZ ignored, so a write beyond
// it fails with EFBIG, as on a full card: out and err should then be pipes
// (a "/dev/fd/N" name), which the limit does not reach.
inline pid_t spawn(const std::string& file, const std::vector<std::string>& args, const std::string& cwd = "",
    const std::string& out = "", const std::string& err = "", bool hup_ignored = false, long file_limit = -1)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        if (!cwd.empty() && chdir(cwd.c_str()) != 0)
            _exit(126);
        int in = open("/dev/null", O_RDONLY);
        dup2(in, 0);
        if (!out.empty())
            dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
        if (!err.empty())
            dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
        if (hup_ignored) {
            signal(SIGHUP, SIG_IGN);
            sigset_t hup;
            sigemptyset(&hup);
            sigaddset(&hup, SIGHUP);
            sigprocmask(SIG_BLOCK, &hup, nullptr);
        }
        if (file_limit >= 0) {
            signal(SIGXFSZ, SIG_IGN);
            const rlimit lim = {rlim_t(file_limit), rlim_t(file_limit)};
            if (setrlimit(RLIMIT_FSIZE, &lim) != 0)
                _exit(126);
        }
        std::vector<std::string> full = emulated(file, args);
        std::vector<char*> argv;
        for (const std::string& a : full)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(full.size() > args.size() ? TQX_EMULATOR_PATH : file.c_str(), argv.data());
        char fail = 1;
        if (write(fds[1], &fail, 1) != 1) { }
        _exit(127);
    }
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return -1;
    }
    // The pipe closes on exec; a byte arrives only when exec failed.
    char c;
    const ssize_t n = read(fds[0], &c, 1);
    close(fds[0]);
    if (n > 0) {
        waitpid(pid, nullptr, 0);
        return -1;
    }
    // The kernel closes the pipe before it has laid out the new program's
    // arguments: until then /proc/PID/cmdline reads empty, and a lookup by
    // name would miss the process. Wait for them (or for the process's end).
    const std::string cmdline = "/proc/" + std::to_string(pid) + "/cmdline";
    for (int k = 0; k < 10000; k++) {
        char b;
        const int fd = open(cmdline.c_str(), O_RDONLY | O_CLOEXEC);
        const ssize_t got = fd < 0 ? -1 : read(fd, &b, 1);
        if (fd >= 0)
            close(fd);
        if (got != 0)
            break;
        // A process that already ended (a zombie) has no arguments to wait for.
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        const size_t paren = line.rfind(')');
        if (paren == std::string::npos || line.compare(paren, 3, ") Z") == 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return pid;
}

// A sleeping process listed under the command word `name`.
inline pid_t spawn_named(const std::string& name, const char* seconds = "30")
{
    return spawn("/bin/sleep", {name, seconds});
}

// Waits at most timeout_ms for the child to end; true and its status when it did.
inline bool wait_exit(pid_t pid, int timeout_ms, int& status)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return true;
        if (r < 0 || std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Nice value of a process (field 19 of /proc/PID/stat), or -100 when gone.
inline int nice_of(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t paren = s.rfind(')'); // the command may hold blanks
    if (paren == std::string::npos)
        return -100;
    std::istringstream rest(s.substr(paren + 2));
    std::string field;
    for (int k = 3; k <= 19 && rest >> field; k++)
        if (k == 19)
            return std::stoi(field);
    return -100;
}

inline bool running(pid_t pid)
{
    int status;
    return waitpid(pid, &status, WNOHANG) == 0;
}

// Ends a child of this process and reaps it; nothing when it was reaped already.
inline void stop(pid_t pid)
{
    int status;
    if (pid <= 0 || waitpid(pid, &status, WNOHANG) != 0)
        return;
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
}

// The command word of a process (first word of its argument list); empty
// when it is gone.
inline std::string command_word(pid_t pid)
{
    FILE* f = fopen(("/proc/" + std::to_string(pid) + "/cmdline").c_str(), "r");
    if (!f)
        return "";
    std::string w;
    for (int c; (c = fgetc(f)) != EOF && c != 0;)
        w += char(c);
    fclose(f);
    return w;
}

// Every process whose command word is `name`, read from /proc.
inline std::vector<pid_t> processes_named(const std::string& name)
{
    std::vector<pid_t> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string base = entry.path().filename().string();
        if (base.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const pid_t p = pid_t(std::stol(base));
        if (command_word(p) == name)
            found.push_back(p);
    }
    return found;
}

// The PID of a child of `parent`, -1 for none.
inline pid_t child_of(pid_t parent)
{
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string base = entry.path().filename().string();
        if (base.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream in("/proc/" + base + "/stat");
        std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t paren = stat.rfind(')');
        int ppid = 0;
        if (paren != std::string::npos && sscanf(stat.c_str() + paren + 1, " %*c %d", &ppid) == 1
            && ppid == parent)
            return pid_t(std::stol(base));
    }
    return -1;
}

// Processes stopped at the end of the scope, also when a test fails: our
// children, and processes that are not (a detached daemon), the latter only
// while they still list under the expected name.
struct children {
    std::vector<pid_t> ours;
    std::vector<std::pair<pid_t, std::string>> others;
    ~children()
    {
        for (pid_t p : ours)
            stop(p);
        for (auto& [p, name] : others)
            if (p > 0 && command_word(p) == name)
                kill(p, SIGKILL);
    }
    pid_t add(pid_t p)
    {
        if (p > 0)
            ours.push_back(p);
        return p;
    }
    void add_other(pid_t p, const std::string& name) { others.emplace_back(p, name); }
};

// The write ends of the pipes of every log_relay alive in this process.
inline std::vector<int>& relay_write_ends()
{
    static std::vector<int> ends;
    return ends;
}

// A pipe in place of a log file: the daemon writes into it and a child
// process of the test copies everything into the file. A file-size limit on
// the daemon never reaches a log relayed so, and hold() stops the daemon at
// its next write of the log, for as long as the test needs. The copy is a
// process, not a thread: under the emulator a test process with threads can
// hang in fork.
class log_relay {
public:
    explicit log_relay(const std::string& file)
    {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0)
            return;
        const int to = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        copier = fork();
        if (copier == 0) {
            // No writer of any relay's pipe stays open here, so each copy ends
            // once its daemon is gone.
            close(ends[1]);
            for (int fd : relay_write_ends())
                close(fd);
            copy(ends[0], to);
        }
        close(ends[0]);
        if (to >= 0)
            close(to);
        if (copier < 0) {
            close(ends[1]);
            return;
        }
        own(child_end = ends[1]);
        // The filler's own way in: O_NONBLOCK on a description of its own
        // never reaches the daemon's end.
        own(fill = open(
                ("/proc/self/fd/" + std::to_string(child_end)).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    }
    // The name under which the child opens the pipe.
    std::string child_name() const { return "/dev/fd/" + std::to_string(child_end); }
    // The child has its own end now: the copy ends when it (and anything it
    // started) is gone.
    void spawned() { disown(child_end); }
    // Stops the copy and fills the pipe to the last byte, so the daemon's
    // next write of the log waits until release(). A daemon's log waits in
    // its buffer until the command's end (and a command gives the VM's
    // priority back after it): held, the daemon shows the state the command
    // left before that for as long as the test looks. The filler is NUL
    // bytes, which no log holds; the copy drops them.
    bool hold()
    {
        int status;
        if (copier <= 0 || fill < 0 || kill(copier, SIGSTOP) != 0
            || waitpid(copier, &status, WUNTRACED) != copier || !WIFSTOPPED(status))
            return false;
        static const char zeros[4096] = {};
        while (write(fill, zeros, sizeof zeros) > 0) { }
        // The last page of the pipe takes single bytes.
        while (write(fill, zeros, 1) == 1) { }
        return errno == EAGAIN;
    }
    void release()
    {
        if (copier > 0)
            kill(copier, SIGCONT);
    }
    ~log_relay()
    {
        release();
        spawned();
        disown(fill);
        int status;
        if (copier > 0)
            while (waitpid(copier, &status, 0) < 0 && errno == EINTR) { }
    }

private:
    pid_t copier = -1;
    int child_end = -1, fill = -1;

    static void own(int fd)
    {
        if (fd >= 0)
            relay_write_ends().push_back(fd);
    }
    static void disown(int& fd)
    {
        if (fd < 0)
            return;
        std::vector<int>& ends = relay_write_ends();
        ends.erase(std::remove(ends.begin(), ends.end(), fd), ends.end());
        close(fd);
        fd = -1;
    }
    [[noreturn]] static void copy(int from, int to)
    {
        char buf[4096];
        for (;;) {
            const ssize_t n = read(from, buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                _exit(0);
            ssize_t kept = 0;
            for (ssize_t i = 0; i < n; i++)
                if (buf[i])
                    buf[kept++] = buf[i];
            ssize_t done = 0;
            while (to >= 0 && done < kept) {
                const ssize_t w = write(to, buf + done, size_t(kept - done));
                if (w <= 0)
                    break;
                done += w;
            }
        }
    }
};

#ifdef TQX_DAEMON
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
        std::string real_ps;
        for (const char* d : {"/usr/bin/ps", "/bin/ps"})
            if (real_ps.empty() && access(d, X_OK) == 0)
                real_ps = d;
        ASSERT_FALSE(real_ps.empty());
        const std::string bin_dir = dir / "bin";
        ASSERT_TRUE(std::filesystem::create_directory(bin_dir));
        const std::string script = "#!/bin/sh\nmine=$(" + real_ps + " -e -o pid=,ppid= | awk -v t="
            + std::to_string(getpid()) + " '$2 == t { printf \" %s \", $1 }')\n" + real_ps
            + " \"$@\" | awk -v mine=\"$mine\" 'index($0, \" ./lms2012\") && !index(mine, \" \" $1 \" \") { "
              "next } { print }'\n";
        std::ofstream(bin_dir + "/ps") << script;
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
#endif

} // namespace test_host
