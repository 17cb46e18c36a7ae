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

#include "tests/temp_dir.h"

namespace test_host {

// The host tests' directories (tests/temp_dir.h), named tqx-host-*.
struct temp_dir : test_files::temp_dir {
    temp_dir()
        : test_files::temp_dir("tqx-host")
    {
    }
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

} // namespace test_host
