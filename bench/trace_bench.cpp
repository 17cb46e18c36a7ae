// trace_bench: the determinism check of the whole-cube search. Solves a file
// of scrambles with the trace library (solver/trace.h: the search's leaves
// and completions hashed, the processor clock replaced by a count) and prints
// one line per cube and mode, or compares them with a reference.
//
//   trace_bench -f file [-b mode]... [-n count] [-j workers] [-r reference]
//   trace_bench -g count [-s seed]
//
// A mode is 0 (budget 0), stop (run to the length stop: the clock frozen, so
// only the length rule ends the search) or a number N of leaves (the count
// clock advances 1 ms per leaf and the budget is N ms); default 0 and stop.
// `file` holds one scramble per line in face-letter notation; -n solves only
// its first `count` lines. Output lines:
//   mode cube hash leaves completions completed length
// and summary lines (with the number of clock reads) starting with '#', so the output is itself a reference.
// With -r every line is compared with the reference's line of the same mode
// and cube; exit status 1 on any difference, a missing line or a list that
// does not solve its cube. -g prints `count` scrambles made by cube::scramble
// after srand(seed) (default seed 1), the state set's format.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "bench/bench_util.h"
#include "cube/cube.h"
#include "cube/fnv1a.h"
#include "solver/btab.h"
#include "solver/trace.h"

namespace {

constexpr const char* usage_text
    = "usage: trace_bench -f file [-b 0|stop|N]... [-n count] [-j workers] [-r reference]\n"
      "       trace_bench -g count [-s seed]\n"
      "\n"
      "Solves the scrambles of a file with the search's leaves and completions hashed\n"
      "and prints a line per cube and mode, or with -r compares them with a reference\n"
      "(exit status 1 on any difference); -g prints scrambles in the file's format.\n"
      "example: trace_bench -f bench/states1000.txt -n 50 -r bench/trace_ref.txt\n";

[[noreturn]] void usage(const char* why)
{
    bench_usage("trace_bench", usage_text, why);
}

// Mode text to budget: 0, stop (-1) or N leaves; false for anything else.
bool parse_mode(const char* m, int& budget)
{
    if (strcmp(m, "stop") == 0) {
        budget = -1;
        return true;
    }
    return parse_count(m, 0, budget);
}
bool valid_mode(const char* m)
{
    int b;
    return parse_mode(m, b);
}
int budget_of(const std::string& m)
{
    int b = 0;
    if (!parse_mode(m.c_str(), b))
        usage(("bad -b " + m + ": 0, stop or a number of leaves 0.." + std::to_string(bench_count_max))
                  .c_str());
    return b;
}

// Solves cubes 0..n-1 at the budget in `workers` child processes, by cube.
std::vector<trace_result> solve_all(const std::vector<cube>& set, int n, int budget, int workers)
{
    std::vector<trace_result> out(static_cast<size_t>(n));
    auto job = [&](int i) { return trace_solve(set[size_t(i)], budget); };
    auto take = [&](int i, const trace_result& r) { out[size_t(i)] = r; };
    if (!run_in_workers<trace_result>("trace_bench", n, workers, job, take))
        usage("the workers failed");
    return out;
}

// Reference lines by (mode, cube): the rest of the line after those two.
std::map<std::pair<std::string, int>, std::string> read_reference(const char* file)
{
    FILE* fp = fopen(file, "r");
    if (!fp)
        usage("cannot open the reference");
    std::map<std::pair<std::string, int>, std::string> ref;
    char line[512];
    while (fgets(line, sizeof line, fp)) {
        if (line[0] == '#' || line[0] == '\n')
            continue;
        char mode[32];
        int i, used = 0;
        if (sscanf(line, "%31s %d %n", mode, &i, &used) != 2)
            usage("bad reference line");
        std::string rest(line + used);
        while (!rest.empty() && (rest.back() == '\n' || rest.back() == '\r'))
            rest.pop_back();
        ref[{mode, i}] = rest;
    }
    fclose(fp);
    return ref;
}

void generate(int count, int seed)
{
    srand(unsigned(seed));
    for (int i = 0; i < count; i++) {
        cube c;
        c.scramble();
        for (int k = 0; k < c.mv_n; k++)
            printf("%s%s", k ? " " : "", name_of_move(c.mv_f[k], c.mv_r[k]).text);
        printf("\n");
    }
}

using reference_lines = std::map<std::pair<std::string, int>, std::string>;

// Solves the first n cubes in mode m, prints their lines and the mode's
// summary, and compares with ref when there is one; the number of lines
// that differ from it or fail verification.
int run_mode(
    const std::string& m, const std::vector<cube>& set, int n, int workers, const reference_lines* ref)
{
    const time_t t0 = time(nullptr);
    std::vector<trace_result> rs = solve_all(set, n, budget_of(m), std::min(workers, n));
    uint64_t all = fnv1a_basis; // the hash of the cubes' hashes, in order
    long leaves = 0, reads = 0;
    int differ = 0, failed = 0;
    for (int i = 0; i < n; i++) {
        const trace_result& r = rs[size_t(i)];
        char rest[160];
        snprintf(rest, sizeof rest, "%016" PRIx64 " %ld %ld %ld %d", r.hash, r.leaves, r.completions,
            r.completed, r.len);
        printf("%s %d %s\n", m.c_str(), i, rest);
        for (int b = 0; b < 8; b++)
            all = fnv1a_byte(all, uint8_t(r.hash >> (8 * b)));
        leaves += r.leaves;
        reads += r.clock_reads;
        failed += !r.ok;
        if (ref) {
            auto it = ref->find({m, i});
            if (it == ref->end() || it->second != rest) {
                differ++;
                fprintf(stderr, "trace_bench: mode %s cube %d: %s, reference %s\n", m.c_str(), i, rest,
                    it == ref->end() ? "missing" : it->second.c_str());
            }
        }
    }
    printf("# mode %s: %d cubes, all %016" PRIx64 ", %ld leaves, %ld clock reads, %d failed verification",
        m.c_str(), n, all, leaves, reads, failed);
    if (ref)
        printf(", %d differ from the reference", differ);
    printf(", %ld s\n", long(time(nullptr) - t0));
    return differ + failed;
}

} // namespace

int main(int argc, char** argv)
{
    int count = 0, seed = 1, workers = 8, gen = 0;
    const char* file = nullptr;
    const char* reference = nullptr;
    std::vector<std::string> modes;
    parse_options(argc, argv, "trace_bench", usage_text,
        {opt_text('f', file).about("the scrambles, one a line in face-letter notation"),
            opt_texts('b', modes, valid_mode)
                .about("a mode: 0, stop or a number of leaves (default 0 and stop), the option repeated for "
                       "more"),
            opt_num('n', count, 1).about("only the first lines of the file (default all)"),
            opt_num('j', workers, 1).about("worker processes"),
            opt_text('r', reference).about("a reference to compare with"),
            opt_num('g', gen, 1).about("print this many scrambles instead"),
            opt_num('s', seed, 0).about("the seed of -g")});
    prepare_tables();
    if (gen) {
        generate(gen, seed);
        return 0;
    }
    if (!file)
        usage("no scramble file");
    if (modes.empty())
        modes = {"0", "stop"};
    std::vector<cube> set;
    if (!read_states("trace_bench", file, set))
        usage("bad states file");
    const int n = count ? std::min(count, int(set.size())) : int(set.size());
    if (n == 0)
        usage("no cubes");
    reference_lines ref;
    if (reference)
        ref = read_reference(reference);

    int bad = 0;
    printf("# trace_bench: %d cubes of %s\n# mode cube hash leaves completions completed length\n", n, file);
    for (const std::string& m : modes)
        bad += run_mode(m, set, n, workers, reference ? &ref : nullptr);
    return bad ? 1 : 0;
}
