// solve_bench: the whole solver's figures on a set of reachable cubes.
//
//   solve_bench [-n count] [-s seed] [-f file] [-b budget]... [-t count] [-j workers]
//
// The set is `count` cubes made by cube::scramble after srand(seed)
// (default 1000 cubes, seed 1), or the scrambles of `file`, one per line in
// face-letter notation (F D B U R L, each optionally followed by ' or 2).
// Every cube is solved at each budget in milliseconds (default 0 and 3000;
// -b may be repeated) and every solution is verified by applying it. Budgets
// above 0 solve only the first `count` cubes of -t (default 100) and run in
// `workers` processes (default 8): the budget is processor time per process,
// so processes and not threads. Prints the solution lengths (mean, median,
// max), CPU time per solve (median, p90, max), at positive budgets the share
// of solves that stop early by length (at most 8 or 17..23 moves), the start-up time (banalyse(5))
// and the peak resident memory. Exit status 1 if any solution fails.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

#include "bench/bench_util.h"
#include "cube/cube.h"
#include "solver/btab.h"
#include "solver/mtab.h"
#include "solver/search.h"

namespace {

struct result {
    int i; // cube number
    int len; // solution length
    int us; // processor time of the solve, microseconds
    int ok; // the solution solves the cube
};

constexpr const char* usage_text
    = "usage: solve_bench [-n count] [-s seed] [-f file] [-b budget]... [-t count] [-j workers]\n"
      "\n"
      "Solves a set of cubes at each budget, verifies every solution by applying it and\n"
      "prints the lengths, the processor time per solve, at budgets above 0 how many\n"
      "solves stop early by length (at most 8 or 17..23 moves), the start-up time and the peak memory.\n"
      "example: solve_bench -n 2000 -s 7 -b 0\n";

[[noreturn]] void usage(const char* why)
{
    bench_usage("solve_bench", usage_text, why);
}

double now_ms()
{
    timeval tv;
    gettimeofday(&tv, nullptr);
    return tv.tv_sec * 1e3 + tv.tv_usec / 1e3;
}

result solve_one(const cube& start, int i, int budget)
{
    cube c = start;
    clock_t t0 = clock();
    c.solve(budget);
    clock_t t1 = clock();
    cube r = start;
    for (int k = 0; k < c.mv_n; k++)
        r.rot(c.mv_f[k], c.mv_r[k]);
    return result {i, c.mv_n, int(t1 - t0), r.solved() ? 1 : 0};
}

// Solves cubes 0..n-1 of the set in `workers` child processes.
std::vector<result> solve_forked(const std::vector<cube>& set, int n, int budget, int workers)
{
    std::vector<result> out;
    auto job = [&](int i) { return solve_one(set[size_t(i)], i, budget); };
    auto take = [&](int, const result& r) { out.push_back(r); };
    if (!run_in_workers<result>("solve_bench", n, workers, job, take))
        usage("the workers failed");
    return out;
}

int pct(std::vector<int> v, int p) // p-th percentile, nearest rank
{
    std::sort(v.begin(), v.end());
    size_t k = (v.size() * size_t(p) + 99) / 100;
    return v[k == 0 ? 0 : k - 1];
}

// Whether a list of len moves stops the search before its deadline, by the
// search's own rule (a clock that never reaches the deadline).
bool stops_at_once(int len)
{
    return stop_rule(len, 1, false, [](int32_t) { return int32_t(0); });
}

int report(const std::vector<result>& rs, int budget)
{
    std::vector<int> len, us, early_us;
    int bad = 0;
    double sum = 0;
    for (const result& r : rs) {
        len.push_back(r.len);
        us.push_back(r.us);
        sum += r.len;
        bad += !r.ok;
        if (stops_at_once(r.len))
            early_us.push_back(r.us);
    }
    printf("budget %d ms: %zu cubes, %d failed verification\n", budget, rs.size(), bad);
    printf("  length: mean %.2f, median %d, max %d\n", sum / double(rs.size()), pct(len, 50), pct(len, 100));
    printf("  cpu per solve: median %.3f ms, p90 %.3f ms, max %.3f ms\n", pct(us, 50) / 1e3,
        pct(us, 90) / 1e3, pct(us, 100) / 1e3);
    if (budget > 0) {
        printf("  stopped early by length (at most %d or %d..%d moves): %zu of %zu (%.1f%%)", stop_short,
            stop_band_lo, stop_band_hi, early_us.size(), rs.size(),
            100.0 * double(early_us.size()) / double(rs.size()));
        if (!early_us.empty())
            printf(", cpu median %.3f ms, max %.3f ms", pct(early_us, 50) / 1e3, pct(early_us, 100) / 1e3);
        printf("\n");
    }
    int hist[101] = {};
    for (int l : len)
        hist[std::min(l, 100)]++;
    printf("  lengths:");
    for (int l = 0; l <= 100; l++)
        if (hist[l])
            printf(" %d:%d", l, hist[l]);
    printf("\n");
    return bad;
}

// The start-up tables, timed as the daemon builds them.
void start_up()
{
    prepare_record_tables();
    double w0 = now_ms();
    clock_t c0 = clock();
    cube start;
    start.banalyse(btab::max_depth);
    clock_t c1 = clock();
    double w1 = now_ms();
    printf("start-up: banalyse(5) %.1f ms cpu, %.1f ms wall (%d moves, %d sleeps)\n", double(c1 - c0) / 1e3,
        w1 - w0, ba_counts.moves, ba_counts.sleeps);
}

// `count` cubes made by cube::scramble after srand(seed), as solved states.
void scrambled_set(int count, int seed, std::vector<cube>& set)
{
    srand(unsigned(seed));
    for (int i = 0; i < count; i++) {
        cube c;
        c.scramble();
        cube s;
        s.copy_state(c);
        set.push_back(s);
    }
    printf("set: %d cubes from cube::scramble, seed %d\n", count, seed);
}

} // namespace

int main(int argc, char** argv)
{
    int count = 1000, seed = 1, timed = 100, workers = 8;
    const char* file = nullptr;
    std::vector<int> budgets;
    parse_options(argc, argv, "solve_bench", usage_text,
        {opt_num('n', count, 1).about("cubes made by cube::scramble"),
            opt_num('s', seed, 0).about("their seed"),
            opt_text('f', file).about("a states file instead: one scramble a line, e.g. R U' F2"),
            opt_nums('b', budgets, 0).about("a budget in ms (default 0 and 3000)"),
            opt_num('t', timed, 1).about("cubes solved at each budget above 0"),
            opt_num('j', workers, 1).about("worker processes for budgets above 0")});
    if (budgets.empty())
        budgets = {0, 3000};

    std::vector<cube> set;
    if (file) {
        if (!read_states("solve_bench", file, set))
            usage("bad states file");
    }
    start_up();
    if (file)
        printf("set: %zu scrambles from %s\n", set.size(), file);
    else
        scrambled_set(count, seed, set);
    if (set.empty())
        usage("no cubes");

    int bad = 0;
    for (int b : budgets) {
        std::vector<result> rs;
        if (b == 0) {
            for (size_t i = 0; i < set.size(); i++)
                rs.push_back(solve_one(set[i], int(i), 0));
        } else {
            int n = std::min(timed, int(set.size()));
            rs = solve_forked(set, n, b, std::min(workers, n));
        }
        if (rs.empty())
            usage("no results");
        bad += report(rs, b);
    }
    rusage self, kids;
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &kids);
    printf("peak resident memory: %ld kB (workers: %ld kB)\n", self.ru_maxrss, kids.ru_maxrss);
    return bad ? 1 : 0;
}
