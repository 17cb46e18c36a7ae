// Scan-and-solve figures on the sensor model of the stand-in robot.
//
// Timing: for --count random cubes (default 200), or the first --count
// scrambles of --states (one per line in face-letter notation, as in
// bench/states1000.txt), the sensor's readings at
// noise 1 are written as the data file and the processor time is taken from
// the reading of the scan to the written move list: read_rgb_colors, the piece
// check, solve(3000) and write_moves, as command 6 runs them. Prints the median
// and 90th percentile, the share of scans valid at the first attempt
// (calibration 0, method 0) and the lengths. Every move list is checked by
// turning the scanned cube with it.
//
// Quality: for --quality random cubes (default 1000) at noise 1, 2 and 3 the
// scan is classified only (read_rgb_colors, whose validity check is a budget-0
// solve), and the result compared with the cube scanned: classified right,
// rejected (no valid pieces: response 7), or accepted but wrong (valid pieces,
// another cube). The last is split by whether the positions are solvable
// (such a scan is solved to a wrong cube) or not (the solve cannot end solved:
// response 5).
//
//   scan_bench [--count N] [--quality N] [--seed N] [--states FILE]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <getopt.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "colour/colour.h"
#include "cube/cube.h"
#include "cube/notation.h"
#include "host/daemon.h"
#include "host/exchange.h"
#include "solver/btab.h"
#include "robot/host_side.h"
#include "robot/sensor.h"

namespace {

[[noreturn]] void usage(const char* why)
{
    fprintf(stderr, "scan_bench: %s\nusage: scan_bench [--count N] [--quality N] [--seed N] [--states FILE]\n", why);
    exit(2);
}

// The solver's output (read_rgb_colors and the search print as they go) goes
// to /dev/null while measuring; the figures go to the real standard output.
struct quiet {
    int saved = -1;
    quiet()
    {
        fflush(stdout);
        saved = dup(1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
    }
    ~quiet()
    {
        fflush(stdout);
        dup2(saved, 1);
        close(saved);
    }
};

// Scrambles of --states, if given: scan i is of states[i].
std::vector<cube> states;

// The scanned cube for scan number i: a random state of the stand-in robot.
cube truth_of(uint32_t seed)
{
    return host_side::cube_of(host_side::random_moves(seed));
}

void read_states(const char* path)
{
    FILE* fp = fopen(path, "r");
    if (!fp)
        usage("cannot open the states file");
    char line[4096];
    while (fgets(line, sizeof line, fp)) {
        if (strspn(line, " \t\r\n") == strlen(line))
            continue;
        cube c;
        if (!strchr(line, '\n') && !feof(fp))
            usage("line too long in the states file");
        if (!apply_turns(line, c))
            usage("bad turn in the states file");
        states.push_back(c);
    }
    fclose(fp);
}

bool same_facelets(const cube& x, const cube& y)
{
    return memcmp(x.facelet, y.facelet, sizeof x.facelet) == 0;
}

void write_scan(const cube& truth, uint32_t seed, int noise)
{
    sensor_opts o;
    o.noise = noise;
    sensor_scan s;
    sensor_read(truth, seed, o, s);
    if (!sensor_write(dat_fname, s)) {
        fprintf(stderr, "scan_bench: cannot write %s\n", dat_fname);
        exit(1);
    }
}

// Attempt 0 of the scan just read: calibration 0, method 0 (the reader left
// the raw readings and the calibrations in place).
bool first_attempt_valid()
{
    cube c;
    set_colors(&rgbcal[0], false);
    determine_colors(c, 0);
    return c.valid_pieces() && c.valid_positions();
}

double percentile(std::vector<double> v, int p)
{
    std::sort(v.begin(), v.end());
    size_t k = (v.size() * size_t(p) + 99) / 100; // nearest rank
    return v[k == 0 ? 0 : k - 1];
}

void timing(int count, uint32_t seed0)
{
    std::vector<double> ms;
    std::vector<int> lengths;
    int first = 0, rejected = 0, unsolved = 0;
    for (int i = 0; i < count; i++) {
        const uint32_t seed = seed0 + uint32_t(i);
        const cube truth = states.empty() ? truth_of(seed) : states[size_t(i)];
        write_scan(truth, seed, 1);
        cube c;
        bool pieces;
        clock_t t0, t1;
        {
            quiet q;
            t0 = clock();
            read_rgb_colors(c, false);
            pieces = c.valid_pieces();
            if (pieces) {
                c.solve(solve_time);
                write_moves(c);
            }
            t1 = clock();
        }
        ms.push_back(double(t1 - t0) * 1000.0 / CLOCKS_PER_SEC);
        first += first_attempt_valid();
        if (!pieces) {
            rejected++;
            continue;
        }
        // The robot's check: its own cube turned by the written list.
        std::string text, why;
        std::vector<host_side::move> moves;
        cube robot = truth;
        if (!host_side::read_file(dat_fname, text) || !host_side::read_move_list(text, moves, why)) {
            fprintf(stderr, "scan_bench: bad move list: %s\n", why.c_str());
            exit(1);
        }
        host_side::apply_moves(robot, moves);
        if (!robot.solved())
            unsolved++;
        lengths.push_back(int(moves.size()));
        if ((i + 1) % 20 == 0)
            fprintf(stderr, "scan_bench: %d of %d scans solved\n", i + 1, count);
    }
    std::sort(lengths.begin(), lengths.end());
    long sum = 0;
    for (int n : lengths)
        sum += n;
    printf("scan and solve, %d scans at noise 1 (read_rgb_colors, valid_pieces, solve(%d), write_moves)%s:\n",
        count, solve_time, states.empty() ? "" : ", cubes of the states file");
    printf("  cpu time per scan: median %.1f ms, p90 %.1f ms, max %.1f ms\n", percentile(ms, 50),
        percentile(ms, 90), *std::max_element(ms.begin(), ms.end()));
    printf("  valid at the first attempt: %d of %d (%.1f%%)\n", first, count, 100.0 * first / count);
    printf("  rejected: %d; solved by the move list: %d of %d\n", rejected, int(lengths.size()) - unsolved,
        int(lengths.size()));
    if (!lengths.empty())
        printf("  moves: mean %.2f, median %d, max %d\n", double(sum) / double(lengths.size()),
            lengths[lengths.size() / 2], lengths.back());
}

void quality(int count, uint32_t seed0)
{
    printf("classification quality, %d scans per noise level (no solve):\n", count);
    printf("  noise  right            rejected (7)     accepted wrong   of which unsolvable\n");
    for (int noise = 1; noise <= 3; noise++) {
        int right = 0, rejected = 0, wrong = 0, unsolvable = 0;
        for (int i = 0; i < count; i++) {
            const uint32_t seed = seed0 + uint32_t(i);
            const cube truth = truth_of(seed);
            write_scan(truth, seed, noise);
            cube c;
            {
                quiet q;
                read_rgb_colors(c, false);
            }
            if (!c.valid_pieces())
                rejected++;
            else if (same_facelets(c, truth))
                right++;
            else {
                wrong++;
                unsolvable += !c.valid_positions();
            }
        }
        auto pc = [count](int n) { return 100.0 * n / count; };
        printf("  %d      %5d (%5.1f%%)   %5d (%5.1f%%)   %5d (%5.1f%%)   %d\n", noise, right, pc(right),
            rejected, pc(rejected), wrong, pc(wrong), unsolvable);
        fflush(stdout);
        fprintf(stderr, "scan_bench: noise %d classified\n", noise);
    }
}

} // namespace

int main(int argc, char** argv)
{
    int count = 200, qcount = 1000;
    long seed = 1;
    static const option longopts[] = {{"count", required_argument, nullptr, 'c'},
        {"quality", required_argument, nullptr, 'q'}, {"seed", required_argument, nullptr, 's'},
        {"states", required_argument, nullptr, 'f'}, {}};
    for (int o; (o = getopt_long(argc, argv, "", longopts, nullptr)) != -1;) {
        if (o == 'f') {
            read_states(optarg);
            continue;
        }
        char* end;
        const long v = optarg ? strtol(optarg, &end, 10) : 0;
        if (o == '?' || !optarg || *end || v < 0 || v > 1000000)
            usage("bad option");
        if (o == 'c')
            count = int(v);
        else if (o == 'q')
            qcount = int(v);
        else
            seed = v;
    }
    if (optind != argc)
        usage("unexpected argument");
    if (!states.empty() && count > int(states.size()))
        usage("--count beyond the states file");

    // A private directory for the data file.
    char dir[] = "/tmp/tqx-scan-bench-XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0)
        usage("no temporary directory");
    {
        quiet q;
        prepare_tables();
    }
    if (count > 0)
        timing(count, uint32_t(seed));
    if (qcount > 0)
        quality(qcount, uint32_t(seed) + 1000000u);
    unlink(dat_fname);
    rmdir(dir);
    return 0;
}
