// Scan-and-solve figures on the sensor model of the stand-in robot.
//
// Timing: for --count random cubes (default 200), or the first --count
// scrambles of --states (one per line in face-letter notation, as in
// bench/states1000.txt), the sensor's readings at
// noise 1 are written as the data file and the processor time is taken from
// the reading of the scan to the written move list: command 6 without its
// response and priority changes (take_scan, then for a scan taken solve(3000)
// and write_moves). Prints the median and 90th percentile, the share of scans
// valid at the first attempt (calibration 0, method 0) and the lengths. Every
// move list is checked by turning the scanned cube with it.
//
// Quality: for --quality random cubes (default 1000) at each noise level 0..3
// a robot scans every cube as command 6 sees it (take_scan: the reading, the
// history and the voting; the solve is left out) and compares the cube taken
// with the one scanned. First scans are right, doubtful (refused by the
// reader), invalid (no valid pieces, or no six colours) or wrong (taken, but
// another cube). The last column counts the scans, first or later, that the
// reader refuses as showing no six colours: a real scan should never be. A
// scan not taken (response 7) is followed by a rescan of the cube, tilted as
// a robot does, with fresh noise, up to three scans in all: right, given up
// after three, or wrong; a wrong cube whose positions are unsolvable ends in
// response 5 rather than a wrong "Solved". Also the processor time of
// take_scan on the first scans (median, p90, max).
//
// The rescans are made three ways, one table each: with fresh noise (a new
// draw of the sensor model per scan); systematic, as a robot under the same
// light rescans (per cube one fixed draw, every facelet read again exactly as
// before, moved with the tilt); and systematic with a small fresh noise on
// top of each rescan (a quarter of a noise-1 draw). The first scans are the
// same in all three.
//
// --each prints one line per first scan: the attempts found valid, the
// outcome, and for a wrong cube the colours exchanged and the next fully
// valid attempt after the one taken, right or wrong.
//
// Cells (--cells N, alone): N cubes in each of six cells, noise 2 and 3
// with rescans of fresh noise and of the same readings, and noise 3 with
// face F lit badly on every scan (both kinds of rescan), each cube scanned as
// command 6 sees it until a scan is taken or three are refused: right, wrong
// "Solved" (another cube taken that can be solved: the daemon says "Solved"
// and the robot's cube is left unsolved), wrong with response 5 (a cube that
// cannot be solved, or a third scan vetoed), given up; the rescans made; and
// the wrong cubes whose taken scan had no valid try giving the cube scanned,
// which no rule for taking a try can save. Then the piece reading's part per
// cell: the scans it vetoed, the third scans it decided by piece cost, the
// piece cubes taken in place of the vote, each right or wrong; and the same
// cubes judged by the tries alone (the piece reading never trusted), paired:
// wrong "Solved" removed and right cubes lost. --gap and --margin set the
// piece reading's thresholds (default the daemon's). Runs in -j worker
// processes; --each adds a line for every cube not taken right either way,
// or vetoed.
//
// Harsh cells (--harsh N, alone): the same on the harsh sensor model
// (harsh_sensor() of robot/sensor.h) at noise 2 and 3 with both kinds of
// rescan (N cubes each), then N / 4 cubes in each of six cells with one
// strong effect on top (warm and cool light, one face 30 % darker, a
// gradient across each face, orange and white moved a third toward red and
// yellow; noise 2, the same readings on every rescan) and at noise 4 with
// fresh rescans. Per cell: right at scan 1, 2 and 3, rescans per 100 cubes
// (after a doubtful scan, after one with no valid try), cubes answered 5,
// wrong "Solved", given up and what the piece reading decided. Then the
// study of its thresholds on the scans made: the trusted piece cube taken in
// place of a refused first or second scan and of a third one with no valid
// try, by confidence and fit, right / wrong; and the veto's refusals by
// confidence. Seeds from 4,000,000 + --seed.
//
//   scan_bench [--count N] [--quality N] [--seed N] [--each] [--states FILE]
//   scan_bench --cells N [-j WORKERS] [--seed N] [--each] [--gap G] [--margin M]
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "bench/bench_util.h"
#include "bench/scan_bench.h"
#include "colour/colour.h"
#include "cube/cube.h"
#include "cube/notation.h"
#include "host/commands.h"
#include "host/daemon.h"
#include "host/exchange.h"
#include "robot/link.h"
#include "robot/sensor.h"
#include "solver/btab.h"

constexpr const char* usage_text
    = "usage: scan_bench [--count N] [--quality N] [--seed N] [--each] [--states FILE]\n"
      "       scan_bench --cells N [-j WORKERS] [--seed N] [--each] [--gap G] [--margin M]\n"
      "       scan_bench --harsh N [-j WORKERS] [--seed N] [--each] [--gap G] [--margin M]\n"
      "\n"
      "Times scan and solve over --count sensor-model scans (seeds N..), then measures the\n"
      "classification at noise 0..3 over --quality cubes each (seeds N + 1000000..), rescanned\n"
      "three ways. --cells runs command 6 over N cubes in each of six cells (seeds\n"
      "N + 2000000..) and reports what the piece reading did (docs/scan-quality.md); --harsh\n"
      "runs the cells of the harsh sensor model over N cubes each (seeds N + 4000000..).\n"
      "Progress goes to standard error, the figures to standard output.\n"
      "example: scan_bench --count 20 --quality 100\n"
      "example: scan_bench --cells 2000 -j 4\n"
      "example: scan_bench --harsh 2000 -j 4\n";

[[noreturn]] void usage(const char* why)
{
    bench_usage("scan_bench", usage_text, why);
}

namespace {

// The solver's output (the scan's decision and the search print as they go) goes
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

// Scrambles of --states, if given: scan i of the timing is of states[i].
std::vector<cube> states;

void load_states(const char* path)
{
    if (!read_states("scan_bench", path, states))
        usage("bad states file");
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

// The robot's check of the written move list: its own cube, truth, turned
// by it; whether that solved it, and the list's length.
bool robot_check(const cube& truth, int& length)
{
    std::string text, why;
    std::vector<robot_link::move> moves;
    cube robot = truth;
    if (!robot_link::read_file(dat_fname, text) || !robot_link::read_move_list(text, moves, why)) {
        fprintf(stderr, "scan_bench: bad move list: %s\n", why.c_str());
        exit(1);
    }
    robot_link::apply_moves(robot, moves);
    length = int(moves.size());
    return robot.solved();
}

void timing(int count, uint32_t seed0)
{
    std::vector<double> ms;
    std::vector<int> lengths;
    int first = 0, rejected = 0, unsolved = 0;
    solver_state st;
    progress shown("scan_bench", "scans solved", count);
    for (int i = 0; i < count; i++) {
        shown.step(i);
        const uint32_t seed = seed0 + uint32_t(i);
        const cube truth = states.empty() ? truth_of(seed) : states[size_t(i)];
        sensor_opts o;
        o.noise = 1;
        write_scan(truth, seed, o);
        cube& c = st.work_cube;
        bool taken;
        clock_t t0, t1;
        {
            quiet q;
            t0 = clock();
            taken = take_scan(st, sent_values()) == scan_taken;
            if (taken) {
                c.solve(solve_time);
                write_moves(c);
            }
            t1 = clock();
        }
        st.scan_tries = 0; // every scan a first one
        ms.push_back(cpu_ms(t0, t1));
        first += first_attempt_valid();
        if (!taken) {
            rejected++;
            continue;
        }
        int length;
        unsolved += !robot_check(truth, length);
        lengths.push_back(length);
    }
    shown.end(count);
    std::sort(lengths.begin(), lengths.end());
    long sum = 0;
    for (int n : lengths)
        sum += n;
    printf("scan and solve, %d scans at noise 1 (take_scan, solve(%d), write_moves)%s:\n", count, solve_time,
        states.empty() ? "" : ", cubes of the states file");
    printf("  cpu time per scan: median %.1f ms, p90 %.1f ms, max %.1f ms\n", percentile(ms, 50),
        percentile(ms, 90), *std::max_element(ms.begin(), ms.end()));
    printf("  valid at the first attempt: %d of %d (%.1f%%)\n", first, count, 100.0 * first / count);
    printf("  not taken (7): %d; solved by the move list: %d of %d\n", rejected,
        int(lengths.size()) - unsolved, int(lengths.size()));
    if (!lengths.empty())
        printf("  moves: mean %.2f, median %d, max %d\n", double(sum) / double(lengths.size()),
            lengths[lengths.size() / 2], lengths.back());
}

constexpr char sensor_letter[6] = {'w', 'r', 'o', 'y', 'g', 'b'}; // by sensor_colour

// The first fully valid attempt after `after` of the scan just read, -1 when
// none; its cube in c. Leaves the measures of another calibration behind.
int next_valid(int after, cube& c)
{
    for (int a = after + 1; a < n_attempts; a++) {
        set_colors(&rgbcal[attempt_cal(a)], false);
        determine_colors(c, attempt_method(a));
        if (c.valid_pieces() && c.valid_positions())
            return a;
    }
    return -1;
}

// One line for a first scan (--each). For a wrong cube: the facelets wrong,
// the pairs of colours (truth>read) exchanged, whether the centres' colours
// are exchanged, and the next fully valid attempt's cube.
void print_each(int noise, int i, const char* what, const scan_verdict& v, const cube& got, const cube& truth,
    const int* face_colour)
{
    printf("noise %d scan %4d: %-8s first %2d second %2d", noise, i, what, v.first_valid, v.second_valid);
    if (strcmp(what, "wrong") == 0) {
        int wrong = 0;
        bool pair[6][6] = {};
        for (int f = 0; f < 6; f++)
            for (int k = 0; k < 8; k++)
                if (got.facelet[f][k] != truth.facelet[f][k]) {
                    wrong++;
                    pair[face_colour[truth.facelet[f][k]]][face_colour[got.facelet[f][k]]] = true;
                }
        printf(" facelets %d:", wrong);
        for (int x = 0; x < 6; x++)
            for (int y = 0; y < 6; y++)
                if (pair[x][y])
                    printf(" %c>%c", sensor_letter[x], sensor_letter[y]);
        bool centres = false;
        for (int f = 0; f < 6; f++)
            centres |= got.clr[f] != sensor_letter[face_colour[f]];
        printf("%s", centres ? " centres exchanged" : "");
        cube c;
        const int a = next_valid(v.first_valid, c);
        printf("; next valid %d %s", a, a < 0 ? "-" : same_facelets(c, truth) ? "right" : "wrong");
    }
    printf("\n");
}

// Before a third scan in a row is taken: when the reader would take another
// try than the first valid one, whether that first one was right (the third
// scan overrules it) or wrong and the one taken right (it corrects it).
void third_scan_change(const cube& truth, int& changed, int& overruled, int& corrected)
{
    quiet q;
    cube c;
    const scan_verdict v = judge_readings(c, true, sent_values());
    if (v.taken < 0 || v.taken == v.first_valid)
        return;
    changed++;
    const bool taken_right = same_facelets(c, truth);
    set_colors(&rgbcal[attempt_cal(v.first_valid)], false);
    determine_colors(c, attempt_method(v.first_valid));
    c.valid_pieces();
    if (same_facelets(c, truth))
        overruled++;
    else if (taken_right)
        corrected++;
}

// The figures of one noise level of --quality.
struct level_counts {
    int right1 = 0, doubtful1 = 0, invalid1 = 0, wrong1 = 0; // first scans
    int right = 0, given_up = 0, wrong = 0, unsolvable = 0; // after up to three scans
    int changed = 0, overruled = 0, corrected = 0; // third scans taking another try than A1
    int no_colours = 0; // scans, first or not, refused as showing no six colours
    std::vector<double> ms; // take_scan of the first scans

    // Counts a first scan; what it was.
    const char* first(scan_outcome out, bool same)
    {
        right1 += out == scan_taken && same;
        wrong1 += out == scan_taken && !same;
        doubtful1 += out == scan_doubtful;
        invalid1 += out == scan_invalid;
        return out == scan_doubtful ? "doubtful" : out == scan_invalid ? "invalid" : same ? "right" : "wrong";
    }
    void print(int noise) const
    {
        printf("  %-5d %6d %8d %7d %6d   %6d %8d %6d (%d)   %6.2f %6.2f %6.2f    %26d %23d %23d    %9d\n",
            noise, right1, doubtful1, invalid1, wrong1, right, given_up, wrong, unsolvable,
            percentile(ms, 50), percentile(ms, 90), *std::max_element(ms.begin(), ms.end()), changed,
            overruled, corrected, no_colours);
        fflush(stdout);
    }
};

// Cube i of a noise level of --quality (seed seed), scanned until a scan is
// taken or three are refused, counted in n.
void quality_cube(
    solver_state& st, level_counts& n, int noise, int i, uint32_t seed, bool each, rescan_kind kind)
{
    cube truth = truth_of(seed);
    int face_colour[n_faces] = {-1, -1, -1, -1, -1, -1};
    sensor_scan fixed; // the first scan's readings, turned with the cube
    st.scan_tries = 0; // a new cube, as after a solve
    for (int k = 0; k < last_scan_try; k++) {
        sensor_opts o;
        o.noise = noise;
        write_rescan(truth, seed, k, o, kind, face_colour, fixed);
        scan_outcome out;
        scan_verdict v;
        {
            // The verdict alone, outside the timing.
            quiet q;
            cube c;
            v = judge_readings(c, k == last_scan_try - 1, sent_values());
        }
        n.no_colours += v.no_colours[0] != 0;
        if (k == last_scan_try - 1)
            third_scan_change(truth, n.changed, n.overruled, n.corrected);
        clock_t t0, t1;
        {
            quiet q;
            t0 = clock();
            out = take_scan(st, sent_values());
            t1 = clock();
        }
        const cube& got = st.work_cube;
        const bool same = same_facelets(got, truth);
        if (k == 0) {
            n.ms.push_back(cpu_ms(t0, t1));
            const char* what = n.first(out, same);
            if (each)
                print_each(noise, i, what, v, got, truth, face_colour);
        }
        if (out != scan_taken)
            continue;
        n.right += same;
        n.wrong += !same;
        n.unsolvable += !same && !got.valid_positions();
        return;
    }
    n.given_up++;
}

void quality(int count, uint32_t seed0, bool each, rescan_kind kind)
{
    static const char* const kind_name[]
        = {"rescans with fresh noise", "systematic: rescans read every facelet as before",
            "systematic, rescans with a quarter of a noise-1 draw on top"};
    printf("classification quality, %d cubes per noise level (take_scan, no solve); up to three scans; %s\n",
        count, kind_name[kind]);
    printf("         first scan                      after up to three scans     take_scan cpu ms"
           "        third scan takes another try                         no six colours\n");
    printf("  noise  right doubtful invalid  wrong    right given-up  wrong (5)   median    p90    max"
           "    than the first valid: all  overruling a right one  correcting a wrong one  (any scan)\n");
    solver_state st;
    progress shown("scan_bench", "cubes classified", 4L * count);
    for (int noise = 0; noise <= 3; noise++) {
        level_counts n;
        for (int i = 0; i < count; i++) {
            shown.step(long(noise) * count + i);
            quality_cube(st, n, noise, i, seed0 + uint32_t(i), each, kind);
        }
        n.print(noise);
    }
    shown.end(4L * count);
}

} // namespace

int main(int argc, char** argv)
{
    int count = 200, qcount = 1000, ccount = 0, hcount = 0, workers = 1, seed = 1;
    bool each = false;
    constexpr int most = 1000000;
    parse_options(argc, argv, "scan_bench", usage_text,
        {opt_num("count", count, 0, most).about("scans timed"),
            opt_num("quality", qcount, 0, most).about("cubes per noise level and rescan kind"),
            opt_num("seed", seed, 0, most).about("the first seed"),
            opt_flag("each", each).about("a line for every cube not read right"),
            opt_call("states", load_states)
                .about("time the first --count states of FILE (face-letter notation)"),
            opt_num("cells", ccount, 0, most).about("cubes per cell: the cells alone"),
            opt_num("harsh", hcount, 0, most).about("cubes per cell of the harsh sensor: those cells alone"),
            opt_num({"jobs", 'j'}, workers, 1, 64).about("worker processes of --cells"),
            opt_num("gap", bench_rule.gap, 0, most).about("the piece reading's confidence threshold"),
            opt_num("margin", bench_rule.margin, 0, most).about("the piece reading's cost margin")});
    workers = std::max(1, std::min(workers, 64));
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
    if (hcount > 0) {
        // The harsh cells alone, on seeds of their own.
        harsh_cells(hcount, uint32_t(seed) + 4000000u, workers, each);
        rmdir(dir);
        return 0;
    }
    if (ccount > 0) {
        // Cells alone: the other figures come from their own runs.
        cells(ccount, uint32_t(seed) + 2000000u, workers, each);
        rmdir(dir);
        return 0;
    }
    if (count > 0)
        timing(count, uint32_t(seed));
    if (qcount > 0)
        for (rescan_kind kind : {rescan_fresh, rescan_same, rescan_near})
            quality(qcount, uint32_t(seed) + 1000000u, each && kind == rescan_fresh, kind);
    unlink(dat_fname);
    rmdir(dir);
    return 0;
}
