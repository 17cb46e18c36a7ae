// What the bench tools share: the state files (one scramble a line in
// face-letter notation, blank lines skipped) and solving in worker processes
// (the solve budget is processor time per process, so processes and not
// threads). Both print their own message and return false on failure; the
// tool then exits with its usage.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "cube/cube.h"
#include "cube/notation.h"

// Appends the states of `file` to `set`.
inline bool read_states(const char* tool, const char* file, std::vector<cube>& set)
{
    FILE* fp = fopen(file, "r");
    if (!fp) {
        fprintf(stderr, "%s: cannot open the states file %s\n", tool, file);
        return false;
    }
    char line[4096];
    bool ok = true;
    for (int no = 1; ok && fgets(line, sizeof line, fp); no++) {
        cube c;
        if (!strchr(line, '\n') && !feof(fp)) {
            fprintf(stderr, "%s: %s line %d: too long\n", tool, file, no);
            ok = false;
        } else if (strspn(line, " \t\r\n") == strlen(line)) {
            continue;
        } else if (!apply_turns(line, c)) {
            fprintf(stderr, "%s: %s line %d: bad turn\n", tool, file, no);
            ok = false;
        } else {
            set.push_back(c);
        }
    }
    fclose(fp);
    return ok;
}

// Runs job(i) for i = 0..n-1 in `workers` child processes (worker w takes
// w, w + workers, ...) and hands take(i, result) each result in the parent as
// it arrives. R must be trivially copyable: it crosses a pipe. False when a
// worker could not be started or ended before all its results were in.
template <class R, class Job, class Take>
bool run_in_workers(const char* tool, int n, int workers, Job job, Take take)
{
    struct item {
        int i;
        R r;
    };
    std::vector<pollfd> pf;
    std::vector<pid_t> pids;
    bool ok = true;
    for (int w = 0; w < workers && w < n; w++) {
        int fd[2];
        if (pipe(fd) != 0) {
            fprintf(stderr, "%s: pipe failed: %s\n", tool, strerror(errno));
            ok = false;
            break;
        }
        const pid_t pid = fork();
        if (pid < 0) {
            fprintf(stderr, "%s: fork failed: %s\n", tool, strerror(errno));
            close(fd[0]);
            close(fd[1]);
            ok = false;
            break;
        }
        if (pid == 0) {
            close(fd[0]);
            for (int i = w; i < n; i += workers) {
                const item it {i, job(i)};
                if (write(fd[1], &it, sizeof it) != ssize_t(sizeof it))
                    _exit(1);
            }
            _exit(0);
        }
        close(fd[1]);
        pf.push_back(pollfd {fd[0], POLLIN, 0});
        pids.push_back(pid);
    }
    int seen = 0;
    const bool progress = isatty(2);
    for (size_t open_fds = pf.size(); open_fds > 0;) {
        if (poll(pf.data(), pf.size(), -1) < 0 && errno != EINTR) {
            fprintf(stderr, "%s: poll failed: %s\n", tool, strerror(errno));
            ok = false;
            break;
        }
        for (pollfd& p : pf) {
            if (p.fd < 0 || !(p.revents & (POLLIN | POLLHUP)))
                continue;
            item it;
            if (read(p.fd, &it, sizeof it) == ssize_t(sizeof it) && 0 <= it.i && it.i < n) {
                take(it.i, it.r);
                if (++seen % 10 == 0 && progress)
                    fprintf(stderr, "  %d/%d\r", seen, n);
            } else {
                close(p.fd);
                p.fd = -1;
                open_fds--;
            }
        }
    }
    for (pollfd& p : pf)
        if (p.fd >= 0)
            close(p.fd);
    for (pid_t pid : pids)
        waitpid(pid, nullptr, 0);
    if (progress)
        fprintf(stderr, "%20s\r", "");
    if (ok && seen != n) {
        fprintf(stderr, "%s: a worker failed (%d of %d results)\n", tool, seen, n);
        ok = false;
    }
    return ok;
}
