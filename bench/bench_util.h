// What the bench tools share: the state files (one scramble a line in
// face-letter notation, blank lines skipped) and solving in worker processes
// (the solve budget is processor time per process, so processes and not
// threads). Both print their own message and return false on failure; the
// tool then exits with its usage.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "cube/cube.h"
#include "cube/notation.h"

// Prints "tool: why" and the usage lines, and exits with status 2.
[[noreturn]] inline void bench_usage(const char* tool, const char* usage, const char* why)
{
    fprintf(stderr, "%s: %s\n", tool, why);
    fprintf(stderr, "%s", usage);
    exit(2);
}

// A decimal number from lo to 100000000, the whole of s.
inline bool parse_count(const char* s, int lo, int& v)
{
    char* end;
    errno = 0;
    const long x = strtol(s, &end, 10);
    if (errno || *end || end == s || x < lo || x > 100000000)
        return false;
    v = int(x);
    return true;
}

// One option of a bench tool, always with a value: a number of at least lo
// (into num, or appended to nums), or text (into text, or appended to texts,
// when valid accepts it). Build them with opt_num, opt_nums, opt_text, opt_texts.
struct bench_opt {
    char letter;
    int lo;
    int* num;
    std::vector<int>* nums;
    const char** text;
    std::vector<std::string>* texts;
    bool (*valid)(const char*);
};
inline bench_opt opt_num(char c, int& v, int lo)
{
    return {c, lo, &v, nullptr, nullptr, nullptr, nullptr};
}
inline bench_opt opt_nums(char c, std::vector<int>& v, int lo)
{
    return {c, lo, nullptr, &v, nullptr, nullptr, nullptr};
}
inline bench_opt opt_text(char c, const char*& v)
{
    return {c, 0, nullptr, nullptr, &v, nullptr, nullptr};
}
inline bench_opt opt_texts(char c, std::vector<std::string>& v, bool (*valid)(const char*))
{
    return {c, 0, nullptr, nullptr, nullptr, &v, valid};
}

// Reads the options of argv by the table; an unknown option ("bad option"),
// a bad value ("bad number") or an argument after them ("unexpected
// argument") ends the tool through bench_usage.
inline void parse_options(
    int argc, char** argv, const char* tool, const char* usage, std::initializer_list<bench_opt> opts)
{
    std::string letters;
    for (const bench_opt& o : opts)
        letters += std::string(1, o.letter) + ":";
    for (int c; (c = getopt(argc, argv, letters.c_str())) != -1;) {
        const bench_opt* o = nullptr;
        for (const bench_opt& x : opts)
            if (x.letter == c)
                o = &x;
        if (!o)
            bench_usage(tool, usage, "bad option");
        int v = 0;
        const bool number = o->num || o->nums;
        if ((number && !parse_count(optarg, o->lo, v)) || (o->valid && !o->valid(optarg)))
            bench_usage(tool, usage, "bad number");
        if (o->num)
            *o->num = v;
        else if (o->nums)
            o->nums->push_back(v);
        else if (o->text)
            *o->text = optarg;
        else
            o->texts->push_back(optarg);
    }
    if (optind != argc)
        bench_usage(tool, usage, "unexpected argument");
}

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

// One result as a worker sends it.
template <class R> struct worker_item {
    int i;
    R r;
};

// Starts up to `workers` child processes, worker w running job(i) for
// i = w, w + workers, ... and writing each result to its pipe; the read ends
// go to pf, the processes to pids. False when one could not be started.
template <class R, class Job>
bool start_workers(
    const char* tool, int n, int workers, Job job, std::vector<pollfd>& pf, std::vector<pid_t>& pids)
{
    for (int w = 0; w < workers && w < n; w++) {
        int fd[2];
        if (pipe(fd) != 0) {
            fprintf(stderr, "%s: pipe failed: %s\n", tool, strerror(errno));
            return false;
        }
        const pid_t pid = fork();
        if (pid < 0) {
            fprintf(stderr, "%s: fork failed: %s\n", tool, strerror(errno));
            close(fd[0]);
            close(fd[1]);
            return false;
        }
        if (pid == 0) {
            close(fd[0]);
            for (int i = w; i < n; i += workers) {
                const worker_item<R> it {i, job(i)};
                if (write(fd[1], &it, sizeof it) != ssize_t(sizeof it))
                    _exit(1);
            }
            _exit(0);
        }
        close(fd[1]);
        pf.push_back(pollfd {fd[0], POLLIN, 0});
        pids.push_back(pid);
    }
    return true;
}

// Hands take(i, result) every result the pipes bring until all have closed;
// the number taken, or -1 when poll failed.
template <class R, class Take>
int collect_results(const char* tool, int n, std::vector<pollfd>& pf, Take take)
{
    int seen = 0;
    const bool progress = isatty(2);
    for (size_t open_fds = pf.size(); open_fds > 0;) {
        if (poll(pf.data(), pf.size(), -1) < 0 && errno != EINTR) {
            fprintf(stderr, "%s: poll failed: %s\n", tool, strerror(errno));
            seen = -1;
            break;
        }
        for (pollfd& p : pf) {
            if (p.fd < 0 || !(p.revents & (POLLIN | POLLHUP)))
                continue;
            worker_item<R> it;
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
    if (progress)
        fprintf(stderr, "%20s\r", "");
    return seen;
}

// Runs job(i) for i = 0..n-1 in `workers` child processes (worker w takes
// w, w + workers, ...) and hands take(i, result) each result in the parent as
// it arrives. R must be trivially copyable: it crosses a pipe. False when a
// worker could not be started or ended before all its results were in.
template <class R, class Job, class Take>
bool run_in_workers(const char* tool, int n, int workers, Job job, Take take)
{
    std::vector<pollfd> pf;
    std::vector<pid_t> pids;
    bool ok = start_workers<R>(tool, n, workers, job, pf, pids);
    const int seen = collect_results<R>(tool, n, pf, take);
    ok = ok && seen >= 0;
    for (pollfd& p : pf)
        if (p.fd >= 0)
            close(p.fd);
    for (pid_t pid : pids)
        waitpid(pid, nullptr, 0);
    if (ok && seen != n) {
        fprintf(stderr, "%s: a worker failed (%d of %d results)\n", tool, seen, n);
        ok = false;
    }
    return ok;
}
