// Log files the daemon writes through a pipe, which a test can hold.
#pragma once

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/host/processes.h"

namespace test_host {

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

} // namespace test_host
