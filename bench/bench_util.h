// What the bench tools share: the state files (one scramble a line in
// face-letter notation, blank lines skipped) and solving in worker processes
// (the solve budget is processor time per process, so processes and not
// threads). Both print their own message and return false on failure; the
// tool then exits with its usage. Every tool answers --help (or -h) with its
// usage, each option's meaning, range and default, and an example.
#pragma once

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <initializer_list>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bench/progress.h"
#include "cube/cube.h"
#include "cube/notation.h"

// A usage text: the synopsis ("usage: ..." lines), a blank line, then what
// the tool does, ending in an "example: ..." line. The synopsis alone.
inline std::string synopsis(const char* usage)
{
    const char* end = strstr(usage, "\n\n");
    return end ? std::string(usage, end + 1) : std::string(usage);
}

// Prints "tool: why" and the synopsis, and exits with status 2.
[[noreturn]] inline void bench_usage(const char* tool, const char* usage, const char* why)
{
    fprintf(stderr, "%s: %s\n%s(%s --help for every option)\n", tool, why, synopsis(usage).c_str(), tool);
    exit(2);
}

// A decimal number from lo to hi, the whole of s.
inline bool parse_number(const char* s, long long lo, long long hi, long long& v)
{
    char* end;
    errno = 0;
    const long long x = strtoll(s, &end, 10);
    if (errno || *end || end == s || x < lo || x > hi)
        return false;
    v = x;
    return true;
}

// The largest count a bench tool takes unless its option says otherwise.
constexpr int bench_count_max = 100000000;

// A decimal number from lo to bench_count_max, the whole of s.
inline bool parse_count(const char* s, int lo, int& v)
{
    long long x;
    if (!parse_number(s, lo, bench_count_max, x))
        return false;
    v = int(x);
    return true;
}

// A bench tool's option: a long name (--name, nullptr for none), a letter
// (-c, 0 for none) or both.
struct opt_key {
    const char* name = nullptr;
    char letter = 0;
    opt_key(char c)
        : letter(c)
    {
    }
    opt_key(const char* n, char c = 0)
        : name(n)
        , letter(c)
    {
    }
};

// One option of a bench tool and what it sets: a flag (no value); a number
// from lo to hi (into num or seed, or appended to nums, or a comma list of
// them replacing list); text (into text, or appended to texts when valid
// accepts it); or text handed to call as it is read. Exactly one target is
// set: build them with the opt_ functions below.
struct bench_opt {
    opt_key key;
    long long lo = 0, hi = 0;
    bool* flag = nullptr;
    int* num = nullptr;
    uint32_t* seed = nullptr;
    std::vector<int>* nums = nullptr;
    std::vector<int>* list = nullptr;
    const char** text = nullptr;
    std::vector<std::string>* texts = nullptr;
    bool (*valid)(const char*) = nullptr;
    void (*call)(const char*) = nullptr;
    const char* meaning = ""; // for --help: what the value is, and its range when not a number's
    bench_opt(opt_key k, long long l = 0, long long h = 0)
        : key(k)
        , lo(l)
        , hi(h)
    {
    }
    // This option with its meaning for --help.
    bench_opt about(const char* m) const
    {
        bench_opt o = *this;
        o.meaning = m;
        return o;
    }
};
inline bench_opt opt_flag(opt_key k, bool& v)
{
    bench_opt o(k);
    o.flag = &v;
    return o;
}
inline bench_opt opt_num(opt_key k, int& v, int lo, int hi = bench_count_max)
{
    bench_opt o(k, lo, hi);
    o.num = &v;
    return o;
}
// Any 32-bit seed.
inline bench_opt opt_seed(opt_key k, uint32_t& v)
{
    bench_opt o(k, 0, UINT32_MAX);
    o.seed = &v;
    return o;
}
inline bench_opt opt_nums(opt_key k, std::vector<int>& v, int lo)
{
    bench_opt o(k, lo, bench_count_max);
    o.nums = &v;
    return o;
}
// L[,L...], each from lo to hi; the last such option given wins.
inline bench_opt opt_list(opt_key k, std::vector<int>& v, int lo, int hi)
{
    bench_opt o(k, lo, hi);
    o.list = &v;
    return o;
}
inline bench_opt opt_text(opt_key k, const char*& v)
{
    bench_opt o(k);
    o.text = &v;
    return o;
}
inline bench_opt opt_texts(opt_key k, std::vector<std::string>& v, bool (*valid)(const char*))
{
    bench_opt o(k);
    o.texts = &v;
    o.valid = valid;
    return o;
}
inline bench_opt opt_call(opt_key k, void (*call)(const char*))
{
    bench_opt o(k);
    o.call = call;
    return o;
}

// The comma list s of numbers from lo to hi, into v.
inline bool parse_list(const char* s, long long lo, long long hi, std::vector<int>& v)
{
    std::vector<int> out;
    for (const char* q = s;;) {
        const char* comma = strchr(q, ',');
        const std::string item = comma ? std::string(q, comma) : std::string(q);
        long long x;
        if (!parse_number(item.c_str(), lo, hi, x))
            return false;
        out.push_back(int(x));
        if (!comma)
            break;
        q = comma + 1;
    }
    v = out;
    return true;
}

// The value arg of option o into its target; false when it is not valid.
inline bool take_value(const bench_opt& o, const char* arg)
{
    long long x = 0;
    if (o.flag)
        *o.flag = true;
    else if (o.num || o.seed || o.nums) {
        if (!parse_number(arg, o.lo, o.hi, x))
            return false;
        if (o.num)
            *o.num = int(x);
        else if (o.seed)
            *o.seed = uint32_t(x);
        else
            o.nums->push_back(int(x));
    } else if (o.list)
        return parse_list(arg, o.lo, o.hi, *o.list);
    else if (o.valid && !o.valid(arg))
        return false;
    else if (o.text)
        *o.text = arg;
    else if (o.texts)
        o.texts->push_back(arg);
    else
        o.call(arg);
    return true;
}

// What getopt_long returns for option i of a table: its letter, else a value
// past every letter.
inline int opt_code(const bench_opt& o, size_t i)
{
    return o.key.letter ? o.key.letter : 256 + int(i);
}

// The getopt_long tables of opts: the letters in letters, the long names in
// longs (left empty when there are none, so that a tool of letters alone
// reads its arguments exactly as getopt does).
inline void getopt_tables(
    std::initializer_list<bench_opt> opts, std::string& letters, std::vector<option>& longs)
{
    size_t i = 0;
    for (const bench_opt& o : opts) {
        const int arg = o.flag ? no_argument : required_argument;
        if (o.key.letter)
            letters += std::string(1, o.key.letter) + (arg == no_argument ? "" : ":");
        if (o.key.name)
            longs.push_back(option {o.key.name, arg, nullptr, opt_code(o, i)});
        i++;
    }
    if (!longs.empty())
        longs.push_back(option {});
}

// How option o is written: "--name", "-c" or "--name, -c".
inline std::string opt_name(const bench_opt& o)
{
    std::string n = o.key.name ? std::string("--") + o.key.name : "";
    if (o.key.letter)
        n += (n.empty() ? "-" : ", -") + std::string(1, o.key.letter);
    return n;
}

// The values o takes, for --help and the errors: "lo..hi", a comma list of
// them, or what its meaning says.
inline std::string opt_range(const bench_opt& o)
{
    const std::string r = std::to_string(o.lo) + ".." + std::to_string(o.hi);
    if (o.num || o.seed)
        return "a number " + r;
    if (o.nums)
        return "a number " + r + ", the option repeated for more";
    if (o.list)
        return "L[,L...], each " + r;
    return "";
}

// o's target before parsing, for --help: "" when it has none to show.
inline std::string opt_default(const bench_opt& o)
{
    auto in_range = [&](long long v) { return o.lo <= v && v <= o.hi; };
    if (o.num)
        return in_range(*o.num) ? std::to_string(*o.num) : ""; // a default its meaning names
    if (o.seed)
        return std::to_string(*o.seed);
    if (o.list && !o.list->empty()) {
        std::string d;
        for (int v : *o.list)
            d += (d.empty() ? "" : ",") + std::to_string(v);
        return d;
    }
    if (o.text)
        return *o.text ? *o.text : "none";
    return ""; // repeated numbers: their default, when any, is in the meaning
}

// The --help text: the synopsis, every option with its meaning, range and
// default (its target's value before parsing), then the rest of the usage.
inline std::string help_text(const char* usage, std::initializer_list<bench_opt> opts)
{
    const std::string syn = synopsis(usage);
    std::string out = syn + "options:\n";
    for (const bench_opt& o : opts) {
        std::string line = "  " + opt_name(o) + (o.flag ? "" : " V");
        line.resize(std::max<size_t>(line.size() + 1, 18), ' ');
        line += o.meaning;
        const std::string range = opt_range(o), def = opt_default(o);
        if (!range.empty())
            line += std::string(*o.meaning ? "; " : "") + range;
        if (!def.empty())
            line += " (default " + def + ")";
        out += line + "\n";
    }
    out += "  -h, --help      this text\n";
    return out + (usage + syn.size());
}

// Reads the options of argv by the table; --help (or -h) prints the help and
// exits 0. An unknown option or one without its value ("bad option --x"), a
// bad value ("bad --name V: a number 0..9", "bad -c V: ...") or an argument
// after them ("unexpected argument A") ends the tool through bench_usage.
inline void parse_options(
    int argc, char** argv, const char* tool, const char* usage, std::initializer_list<bench_opt> opts)
{
    for (int i = 1; i < argc; i++)
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
            printf("%s", help_text(usage, opts).c_str());
            exit(0);
        }
    std::string letters = ":"; // a missing value reported apart from an unknown option
    std::vector<option> longs;
    getopt_tables(opts, letters, longs);
    const option* lp = longs.empty() ? nullptr : longs.data();
    opterr = 0;
    for (int c; (c = getopt_long(argc, argv, letters.c_str(), lp, nullptr)) != -1;) {
        const bench_opt* o = nullptr;
        for (size_t i = 0; i < opts.size(); i++)
            if (c != '?' && c != ':' && opt_code(opts.begin()[i], i) == c)
                o = opts.begin() + i;
        const std::string word = argv[optind - 1];
        if (c == ':')
            bench_usage(tool, usage, ("bad option " + word + ": no value").c_str());
        if (!o)
            bench_usage(tool, usage, ("bad option " + word).c_str());
        if (!take_value(*o, optarg)) {
            const std::string name
                = o->key.name ? std::string("--") + o->key.name : std::string("-") + o->key.letter;
            const std::string range = opt_range(*o);
            bench_usage(tool, usage,
                ("bad " + name + " " + optarg + ": " + (range.empty() ? o->meaning : range)).c_str());
        }
    }
    if (optind != argc)
        bench_usage(tool, usage, (std::string("unexpected argument ") + argv[optind]).c_str());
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
    progress shown(tool, "done", n);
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
                shown.step(++seen);
            } else {
                close(p.fd);
                p.fd = -1;
                open_fds--;
            }
        }
    }
    shown.end(seen);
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
