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
//   scan_bench [--count N] [--quality N] [--seed N] [--each] [--states FILE]
//   scan_bench --cells N [-j WORKERS] [--seed N] [--each] [--gap G] [--margin M]
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <getopt.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "bench/bench_util.h"
#include "colour/colour.h"
#include "cube/cube.h"
#include "cube/notation.h"
#include "host/commands.h"
#include "host/daemon.h"
#include "host/exchange.h"
#include "robot/link.h"
#include "robot/sensor.h"
#include "solver/btab.h"

namespace {

[[noreturn]] void usage(const char* why)
{
    fprintf(stderr,
        "scan_bench: %s\nusage: scan_bench [--count N] [--quality N] [--seed N] [--each] [--states FILE]\n"
        "       scan_bench --cells N [-j WORKERS] [--seed N] [--each] [--gap G] [--margin M]\n",
        why);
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

// Scrambles of --states, if given: scan i of the timing is of states[i].
std::vector<cube> states;

// The scanned cube for scan number i: a random state of the stand-in robot.
cube truth_of(uint32_t seed)
{
    return robot_link::cube_of(robot_link::random_moves(seed));
}

void load_states(const char* path)
{
    if (!read_states("scan_bench", path, states))
        usage("bad states file");
}

bool same_facelets(const cube& x, const cube& y)
{
    return memcmp(x.facelet, y.facelet, sizeof x.facelet) == 0;
}

void write_data(const sensor_scan& s)
{
    if (!sensor_write(dat_fname, s)) {
        fprintf(stderr, "scan_bench: cannot write %s\n", dat_fname);
        exit(1);
    }
}

// Writes the sensor's readings of truth as the data file; the colours its
// centres show are returned in face_colour, or taken from there when its
// first entry is not -1 (a rescan of the same cube). The scan is left in s
// when given.
void write_scan(const cube& truth, uint32_t seed, int noise, int* face_colour = nullptr,
    sensor_scan* out = nullptr, int dark = -1)
{
    sensor_opts o;
    o.noise = noise;
    o.dark_face = dark;
    if (face_colour && face_colour[0] >= 0)
        std::copy(face_colour, face_colour + 6, o.face_colour);
    sensor_scan s;
    sensor_read(truth, seed, o, s);
    if (face_colour)
        std::copy(s.face_colour, s.face_colour + 6, face_colour);
    if (out)
        *out = s;
    write_data(s);
}

// How a rescan reads the cube again.
enum rescan_kind {
    rescan_fresh, // a new draw of the sensor's noise
    rescan_same, // every facelet as before: the errors are systematic
    rescan_near, // as before, plus a quarter of a noise-1 draw
};

double cpu_ms(clock_t t0, clock_t t1)
{
    return double(t1 - t0) * 1000.0 / CLOCKS_PER_SEC;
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
    solver_state st;
    for (int i = 0; i < count; i++) {
        const uint32_t seed = seed0 + uint32_t(i);
        const cube truth = states.empty() ? truth_of(seed) : states[size_t(i)];
        write_scan(truth, seed, 1);
        cube& c = st.work_cube;
        bool taken;
        clock_t t0, t1;
        {
            quiet q;
            t0 = clock();
            taken = take_scan(st) == scan_taken;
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
        // The robot's check: its own cube turned by the written list.
        std::string text, why;
        std::vector<robot_link::move> moves;
        cube robot = truth;
        if (!robot_link::read_file(dat_fname, text) || !robot_link::read_move_list(text, moves, why)) {
            fprintf(stderr, "scan_bench: bad move list: %s\n", why.c_str());
            exit(1);
        }
        robot_link::apply_moves(robot, moves);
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
    const scan_verdict v = read_rgb_colors(c, true, dat_fname);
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
    for (int noise = 0; noise <= 3; noise++) {
        int right1 = 0, doubtful1 = 0, invalid1 = 0, wrong1 = 0;
        int right = 0, given_up = 0, wrong = 0, unsolvable = 0;
        int changed = 0, overruled = 0, corrected = 0; // third scans taking another try than A1
        int no_colours = 0; // scans, first or not, refused as showing no six colours
        std::vector<double> ms;
        for (int i = 0; i < count; i++) {
            const uint32_t seed = seed0 + uint32_t(i);
            cube truth = truth_of(seed);
            int face_colour[6] = {-1, -1, -1, -1, -1, -1};
            sensor_scan fixed; // the first scan's readings, turned with the cube
            st.scan_tries = 0; // a new cube, as after a solve
            bool done = false;
            for (int k = 0; k < 3 && !done; k++) {
                if (k > 0)
                    robot_link::tilt(truth, face_colour);
                const uint32_t sseed = robot_link::rescan_seed(seed, k);
                if (k == 0 || kind == rescan_fresh)
                    write_scan(truth, sseed, noise, face_colour, &fixed);
                else {
                    sensor_tilt(fixed);
                    sensor_scan s = fixed;
                    if (kind == rescan_near)
                        sensor_jitter(s, sseed);
                    write_data(s);
                }
                scan_outcome out;
                scan_verdict v;
                {
                    // The verdict alone, outside the timing (take_scan
                    // overwrites the data file of a scan not taken).
                    quiet q;
                    cube c;
                    v = read_rgb_colors(c, k == 2, dat_fname);
                }
                no_colours += v.no_colours[0] != 0;
                if (k == 2)
                    third_scan_change(truth, changed, overruled, corrected);
                clock_t t0, t1;
                {
                    quiet q;
                    t0 = clock();
                    out = take_scan(st);
                    t1 = clock();
                }
                const cube& got = st.work_cube;
                const bool same = same_facelets(got, truth);
                if (k == 0) {
                    ms.push_back(cpu_ms(t0, t1));
                    const char* what = out == scan_doubtful ? "doubtful"
                        : out == scan_invalid               ? "invalid"
                        : same                              ? "right"
                                                            : "wrong";
                    right1 += out == scan_taken && same;
                    wrong1 += out == scan_taken && !same;
                    doubtful1 += out == scan_doubtful;
                    invalid1 += out == scan_invalid;
                    if (each)
                        print_each(noise, i, what, v, got, truth, face_colour);
                }
                if (out != scan_taken)
                    continue;
                done = true;
                if (same)
                    right++;
                else {
                    wrong++;
                    unsolvable += !got.valid_positions();
                }
            }
            given_up += !done;
        }
        printf("  %-5d %6d %8d %7d %6d   %6d %8d %6d (%d)   %6.2f %6.2f %6.2f    %26d %23d %23d    %9d\n",
            noise, right1, doubtful1, invalid1, wrong1, right, given_up, wrong, unsolvable,
            percentile(ms, 50), percentile(ms, 90), *std::max_element(ms.begin(), ms.end()), changed,
            overruled, corrected, no_colours);
        fflush(stdout);
        fprintf(stderr, "scan_bench: noise %d classified\n", noise);
    }
}

// --cells: one cube of a cell, scanned as command 6 sees it until a scan is
// taken or three are refused.
struct cell_result {
    uint8_t scans; // scans made, 1..3
    uint8_t outcome; // cell_outcome
    uint8_t truth_absent; // a wrong cube: no valid try of the scan taken gave the one scanned
    // A third scan with a valid try: the best cube's lead in support over the
    // next (all 48 tries, at most 255), and whether one of its tries needed
    // no repair.
    uint8_t third_valid, margin, best_clean;
    float ms; // processor time of the first scan's take_scan
    // The piece reading's part: scans it vetoed whose tried cube was the one
    // scanned (right) or another (wrong); the third scan's choice by piece
    // cost and its piece cube in place of the vote (0 none, 1 right, 2
    // wrong); and the outcome of the same cube judged by the tries alone.
    uint8_t veto_right, veto_wrong, by_cost, filled;
    uint8_t alone;
};

enum cell_outcome : uint8_t {
    cell_right, // taken, and the cube scanned
    cell_given_up, // three scans, none taken
    cell_wrong_solved, // another cube, solvable: "Solved" over a cube left unsolved
    cell_wrong_unsolvable, // another cube that cannot be solved: "Cube error?" (5), or refused
};

// True when one of the valid tries of the scan in the data file gives truth:
// all 48 tries, none stopped early.
bool truth_among_valid(const cube& truth)
{
    cube c;
    read_rgb_colors(c, true, dat_fname); // the readings and calibrations
    scan_tries st;
    run_tries(st, c, false, true);
    for (int k = 0; k < st.n_cubes; k++)
        if (st.cubes[k].positions && memcmp(st.cubes[k].facelet, truth.facelet, sizeof truth.facelet) == 0)
            return true;
    return false;
}

// The piece reading's thresholds for the daemon's rule, and the rule that
// never trusts it (the tries alone).
piece_thresholds bench_rule = piece_rule;
constexpr piece_thresholds tries_alone = {INT_MAX, INT_MAX};

cell_result scan_cell_cube(uint32_t seed, int noise, int dark, rescan_kind kind, bool with_pieces)
{
    static solver_state st;
    cell_result res {};
    piece_rule = with_pieces ? bench_rule : tries_alone;
    cube truth = truth_of(seed);
    int face_colour[6] = {-1, -1, -1, -1, -1, -1};
    sensor_scan fixed;
    st.scan_tries = 0;
    res.outcome = cell_given_up;
    for (int k = 0; k < 3; k++) {
        if (k > 0)
            robot_link::tilt(truth, face_colour);
        if (k == 0 || kind == rescan_fresh)
            write_scan(truth, robot_link::rescan_seed(seed, k), noise, face_colour, &fixed, dark);
        else {
            sensor_tilt(fixed);
            write_data(fixed);
        }
        res.scans = uint8_t(k + 1);
        if (with_pieces) {
            // What the piece reading did to this scan, judged apart (the
            // scan not taken has its data file overwritten).
            cube c;
            const scan_verdict v = read_rgb_colors(c, k == 2, dat_fname);
            const uint8_t right = same_facelets(c, truth) ? 1 : 2;
            if (v.vetoed) {
                res.veto_right += right == 1;
                res.veto_wrong += right == 2;
            }
            if (v.piece.supported >= 0)
                res.by_cost = right;
            if (v.piece_filled)
                res.filled = right;
        }
        if (k == 2) {
            cube c;
            read_rgb_colors(c, true, dat_fname);
            scan_tries all;
            run_tries(all, c, false, true);
            const scan_verdict v = judge_tries(all, true);
            if (v.taken >= 0) {
                res.third_valid = 1;
                res.margin
                    = uint8_t(std::min(255, v.support[v.best] - (v.rival < 0 ? 0 : v.support[v.rival])));
                res.best_clean = all.cubes[all.cube_of[v.best]].clean > 0;
            }
        }
        const clock_t t0 = clock();
        const scan_outcome out = take_scan(st);
        const clock_t t1 = clock();
        if (k == 0)
            res.ms = float(cpu_ms(t0, t1));
        if (out != scan_taken)
            continue;
        const cube got = st.work_cube;
        if (same_facelets(got, truth))
            res.outcome = cell_right;
        else {
            // The third scan's fallback can leave a cube without every piece,
            // which no move list solves either (and which the solver must
            // never be given).
            cube w = got;
            res.outcome = w.valid_pieces() && w.valid_positions() ? cell_wrong_solved : cell_wrong_unsolvable;
            res.truth_absent = !truth_among_valid(truth);
        }
        break;
    }
    return res;
}

// The four cells of the classification's figures: noise 2 and 3, rescans with
// fresh noise and with every facelet read as before. Cube i of every cell is
// the same cube with the same first scan (seed seed0 + i).
void cells(int count, uint32_t seed0, int workers, bool each)
{
    struct cell {
        int noise;
        int dark; // a face lit badly on every scan, -1 none
        rescan_kind kind;
        const char* name;
    };
    static const cell cells[]
        = {{2, -1, rescan_fresh, "noise 2, fresh rescans"}, {2, -1, rescan_same, "noise 2, same readings"},
            {3, -1, rescan_fresh, "noise 3, fresh rescans"}, {3, -1, rescan_same, "noise 3, same readings"},
            {3, 0, rescan_fresh, "noise 3, F dark, fresh"}, {3, 0, rescan_same, "noise 3, F dark, same"}};
    printf("command 6 over %d cubes a cell (40 random turns), up to three scans, seed %u, %d workers\n",
        count, seed0, workers);
    printf("  %-24s %7s %15s %9s %8s %8s %s   %s\n", "cell", "right", "wrong \"Solved\"", "wrong (5)",
        "given up", "rescans", "truth in none (of \"Solved\")", "first take_scan ms median p90");
    std::vector<std::vector<cell_result>> study;
    struct piece_row {
        int veto_right, veto_wrong, cost_right, cost_wrong, fill_right, fill_wrong;
        int alone_right, alone_wrong;
        int removed, lost, lost_given_up, lost_5, lost_wrong;
    };
    std::vector<piece_row> pieces;
    char dir[] = "/tmp/tqx-scan-cells-XXXXXX";
    if (!mkdtemp(dir))
        usage("no temporary directory");
    for (const cell& cl : cells) {
        std::vector<cell_result> rs(static_cast<size_t>(count));
        auto job = [&](int i) {
            static bool ready = false;
            if (!ready) {
                // A directory of the worker's own for the data file, and the
                // solver's log to /dev/null.
                ready = true;
                const std::string mine = std::string(dir) + "/w" + std::to_string(getpid());
                if (mkdir(mine.c_str(), 0700) != 0 || chdir(mine.c_str()) != 0)
                    _exit(1);
                const int null = open("/dev/null", O_WRONLY);
                dup2(null, 1);
                close(null);
            }
            cell_result r = scan_cell_cube(seed0 + uint32_t(i), cl.noise, cl.dark, cl.kind, true);
            r.alone = scan_cell_cube(seed0 + uint32_t(i), cl.noise, cl.dark, cl.kind, false).outcome;
            if (i + workers >= count) {
                unlink(dat_fname);
                const std::string mine = std::string(dir) + "/w" + std::to_string(getpid());
                if (chdir(dir) == 0)
                    rmdir(mine.c_str());
            }
            return r;
        };
        auto take = [&](int i, const cell_result& r) { rs[size_t(i)] = r; };
        if (!run_in_workers<cell_result>("scan_bench", count, workers, job, take))
            usage("the workers failed");
        int n[4] = {}, alone[4] = {}, rescans = 0, absent = 0, absent_solved = 0;
        int vetoes[2] = {}, by_cost[3] = {}, filled[3] = {}, removed = 0, lost = 0, lost_to[4] = {};
        std::vector<double> ms;
        static const char* const outcome_name[] = {"right", "given up", "wrong \"Solved\"", "wrong (5)"};
        for (int i = 0; each && i < count; i++) {
            const cell_result& r = rs[size_t(i)];
            if (r.outcome != cell_right || r.alone != cell_right || r.veto_right || r.veto_wrong)
                printf("  %s: cube %d (seed %u): %s after %d scan%s%s; tries alone: %s; vetoes of a right "
                       "cube %d, of a wrong one %d\n",
                    cl.name, i, seed0 + uint32_t(i), outcome_name[r.outcome], r.scans, r.scans > 1 ? "s" : "",
                    r.truth_absent ? ", no valid try gave the cube scanned" : "", outcome_name[r.alone],
                    r.veto_right, r.veto_wrong);
        }
        for (const cell_result& r : rs) {
            n[r.outcome]++;
            rescans += r.scans - 1;
            absent += r.truth_absent;
            absent_solved += r.truth_absent && r.outcome == cell_wrong_solved;
            ms.push_back(r.ms);
            alone[r.alone]++;
            vetoes[0] += r.veto_right;
            vetoes[1] += r.veto_wrong;
            by_cost[r.by_cost]++;
            filled[r.filled]++;
            removed += r.alone == cell_wrong_solved && r.outcome != cell_wrong_solved;
            if (r.alone == cell_right && r.outcome != cell_right) {
                lost++;
                lost_to[r.outcome]++;
            }
        }
        pieces.push_back({vetoes[0], vetoes[1], by_cost[1], by_cost[2], filled[1], filled[2],
            alone[cell_right], alone[cell_wrong_solved], removed, lost, lost_to[cell_given_up],
            lost_to[cell_wrong_unsolvable], lost_to[cell_wrong_solved]});
        printf("  %-24s %7d %7d %5.2f%% %9d %8d %8d %9d (%3d)   %6.2f %6.2f\n", cl.name, n[cell_right],
            n[cell_wrong_solved], 100.0 * n[cell_wrong_solved] / count, n[cell_wrong_unsolvable],
            n[cell_given_up], rescans, absent, absent_solved, percentile(ms, 50), percentile(ms, 90));
        fflush(stdout);
        study.push_back(rs);
    }
    printf(
        "  the piece reading (confidence >= %d, margin %d): scans vetoed whose tried cube was right / "
        "wrong;\n  third scans that took a cheaper valid cube than the most supported, and the piece cube in "
        "place of the vote, right / wrong;\n  against the tries alone: right and wrong \"Solved\" then, "
        "wrong "
        "\"Solved\" removed, right cubes lost (given up / 5 / wrong \"Solved\")\n",
        bench_rule.gap, bench_rule.margin);
    printf("  %-24s %15s %17s %13s %14s %8s %s\n", "cell", "vetoed r/w", "by cost r/w", "filled r/w",
        "alone r/w", "removed", "lost (given up/5/wrong)");
    for (size_t c = 0; c < pieces.size(); c++) {
        const piece_row& p = pieces[c];
        printf("  %-24s %7d/%-7d %8d/%-8d %6d/%-6d %7d/%-6d %8d %4d (%d/%d/%d)\n", cells[c].name,
            p.veto_right, p.veto_wrong, p.cost_right, p.cost_wrong, p.fill_right, p.fill_wrong, p.alone_right,
            p.alone_wrong, p.removed, p.lost, p.lost_given_up, p.lost_5, p.lost_wrong);
    }
    // A third scan whose best cube leads by at most t in support (0: a tie
    // won by the cube met first), or whose best cube rests on repaired tries
    // alone: what answering 5 there would do, as wrong "Solved" removed /
    // right cubes turned into 5.
    constexpr int limits[] = {0, 1, 2, 4, 6, 8};
    printf(
        "  a third scan answering 5 when its best cube leads by at most t (or rests on repaired tries alone, "
        "+r):\n  wrong \"Solved\" removed / right cubes turned into 5\n");
    printf("  %-24s", "cell");
    for (int t : limits)
        printf("   t=%-2d    +r   ", t);
    printf("\n");
    for (size_t c = 0; c < study.size(); c++) {
        printf("  %-24s", cells[c].name);
        for (int t : limits)
            for (bool or_repaired : {false, true}) {
                int removed = 0, turned = 0;
                for (const cell_result& r : study[c]) {
                    if (!r.third_valid || r.scans != 3 || (r.margin > t && !(or_repaired && !r.best_clean)))
                        continue;
                    removed += r.outcome == cell_wrong_solved;
                    turned += r.outcome == cell_right;
                }
                printf(" %3d/%-4d", removed, turned);
            }
        printf("\n");
    }
    rmdir(dir);
}

} // namespace

int main(int argc, char** argv)
{
    int count = 200, qcount = 1000, ccount = 0, workers = 1;
    long seed = 1;
    bool each = false;
    static const option longopts[] = {{"count", required_argument, nullptr, 'c'},
        {"quality", required_argument, nullptr, 'q'}, {"seed", required_argument, nullptr, 's'},
        {"each", no_argument, nullptr, 'e'}, {"states", required_argument, nullptr, 'f'},
        {"cells", required_argument, nullptr, 'C'}, {"jobs", required_argument, nullptr, 'j'},
        {"gap", required_argument, nullptr, 'g'}, {"margin", required_argument, nullptr, 'm'}, {}};
    for (int o; (o = getopt_long(argc, argv, "j:", longopts, nullptr)) != -1;) {
        if (o == 'e') {
            each = true;
            continue;
        }
        if (o == 'f') {
            load_states(optarg);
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
        else if (o == 'C')
            ccount = int(v);
        else if (o == 'j')
            workers = std::max(1, std::min(int(v), 64));
        else if (o == 'g')
            bench_rule.gap = int(v);
        else if (o == 'm')
            bench_rule.margin = int(v);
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
