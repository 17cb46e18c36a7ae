// scan_bench --cells: each cube of a cell scanned as command 6 sees it until
// a scan is taken or three are refused, with the piece reading and by the
// tries alone (see bench/scan_bench.cpp for the figures).
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "bench/bench_util.h"
#include "bench/scan_bench.h"
#include "colour/colour.h"
#include "host/commands.h"
#include "host/daemon.h"
#include "host/exchange.h"

namespace {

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

// The valid tries' cubes of a scan, as the decision's hook shows them.
struct valid_cubes {
    uint8_t facelet[n_voting][n_faces][n_positions];
    bool valid[n_voting];
    bool clean[n_voting]; // valid, and the piece check repaired nothing
};

void note_try(void* ctx, const try_seen& t)
{
    valid_cubes& v = *static_cast<valid_cubes*>(ctx);
    if (t.attempt >= n_voting)
        return;
    v.valid[t.attempt] = t.positions;
    v.clean[t.attempt] = t.positions && memcmp(t.classified, t.c.facelet, sizeof v.facelet[0]) == 0;
    memcpy(v.facelet[t.attempt], t.c.facelet, sizeof v.facelet[0]);
}

// The verdict on the scan sent last as a third scan, with every try run and
// its valid cubes in vc.
scan_verdict every_try(valid_cubes& vc)
{
    cube c;
    const scan_watch watch = {note_try, &vc, nullptr};
    return judge_readings(c, true, sent_values(), &watch);
}

// True when one of the valid tries of the scan sent last gives truth: all 48
// tries, none stopped early.
bool truth_among_valid(const cube& truth)
{
    static valid_cubes vc;
    every_try(vc);
    for (int a = 0; a < n_voting; a++)
        if (vc.valid[a] && memcmp(vc.facelet[a], truth.facelet, sizeof truth.facelet) == 0)
            return true;
    return false;
}

} // namespace

// The piece reading's thresholds for the daemon's rule, and the rule that
// never trusts it (the tries alone).
piece_thresholds bench_rule = piece_rule;

namespace {
constexpr piece_thresholds tries_alone = {INT_MAX, INT_MAX};

// What the piece reading did to the scan sent last, judged apart, into res.
void piece_part(cell_result& res, const cube& truth, bool third)
{
    cube c;
    const scan_verdict v = judge_readings(c, third, sent_values());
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

// A third scan's support over all 48 tries, into res: whether it has a valid
// try, its best cube's lead and whether that cube has a try without repair.
void third_support(cell_result& res)
{
    static valid_cubes vc;
    const scan_verdict v = every_try(vc);
    if (v.best < 0)
        return;
    res.third_valid = 1;
    res.margin = uint8_t(std::min(255, v.support[v.best] - (v.rival < 0 ? 0 : v.support[v.rival])));
    res.best_clean = false;
    for (int a = 0; a < n_voting; a++)
        res.best_clean = res.best_clean
            || (vc.clean[a] && memcmp(vc.facelet[a], vc.facelet[v.best], sizeof vc.facelet[a]) == 0);
}

cell_result scan_cell_cube(uint32_t seed, int noise, int dark, rescan_kind kind, bool with_pieces)
{
    static solver_state st;
    cell_result res {};
    piece_rule = with_pieces ? bench_rule : tries_alone;
    cube truth = truth_of(seed);
    int face_colour[n_faces] = {-1, -1, -1, -1, -1, -1};
    sensor_scan fixed;
    st.scan_tries = 0;
    res.outcome = cell_given_up;
    for (int k = 0; k < last_scan_try; k++) {
        write_rescan(truth, seed, k, noise, kind, face_colour, fixed, dark);
        res.scans = uint8_t(k + 1);
        if (with_pieces)
            piece_part(res, truth, k == last_scan_try - 1);
        if (k == last_scan_try - 1)
            third_support(res);
        const clock_t t0 = clock();
        const scan_outcome out = take_scan(st, sent_values());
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

// The cells: noise 2 and 3, rescans with fresh noise and with every facelet
// read as before, and noise 3 with face F lit badly.
struct cell {
    int noise;
    int dark; // a face lit badly on every scan, -1 none
    rescan_kind kind;
    const char* name;
};
constexpr cell cell_list[]
    = {{2, -1, rescan_fresh, "noise 2, fresh rescans"}, {2, -1, rescan_same, "noise 2, same readings"},
        {3, -1, rescan_fresh, "noise 3, fresh rescans"}, {3, -1, rescan_same, "noise 3, same readings"},
        {3, 0, rescan_fresh, "noise 3, F dark, fresh"}, {3, 0, rescan_same, "noise 3, F dark, same"}};

// The piece reading's part in one cell, for its table.
struct piece_row {
    int veto_right, veto_wrong, cost_right, cost_wrong, fill_right, fill_wrong;
    int alone_right, alone_wrong;
    int removed, lost, lost_given_up, lost_5, lost_wrong;
};

const char* const outcome_name[] = {"right", "given up", "wrong \"Solved\"", "wrong (5)"};

// The cubes of one cell, with the piece reading and by the tries alone, in
// worker processes that each keep their data file in a directory of their
// own under dir.
std::vector<cell_result> run_cell(const cell& cl, int count, uint32_t seed0, int workers, const char* dir)
{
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
    return rs;
}

// --each: a line for every cube not taken right, either way, or vetoed.
void print_misses(const cell& cl, const std::vector<cell_result>& rs, uint32_t seed0)
{
    for (size_t i = 0; i < rs.size(); i++) {
        const cell_result& r = rs[i];
        if (r.outcome != cell_right || r.alone != cell_right || r.veto_right || r.veto_wrong)
            printf("  %s: cube %d (seed %u): %s after %d scan%s%s; tries alone: %s; vetoes of a right "
                   "cube %d, of a wrong one %d\n",
                cl.name, int(i), seed0 + uint32_t(i), outcome_name[r.outcome], r.scans,
                r.scans > 1 ? "s" : "", r.truth_absent ? ", no valid try gave the cube scanned" : "",
                outcome_name[r.alone], r.veto_right, r.veto_wrong);
    }
}

// The cell's line of the first table; its piece reading's row for the second.
piece_row tally(const cell& cl, const std::vector<cell_result>& rs)
{
    const int count = int(rs.size());
    int n[4] = {}, alone[4] = {}, rescans = 0, absent = 0, absent_solved = 0;
    int vetoes[2] = {}, by_cost[3] = {}, filled[3] = {}, removed = 0, lost = 0, lost_to[4] = {};
    std::vector<double> ms;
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
    printf("  %-24s %7d %7d %5.2f%% %9d %8d %8d %9d (%3d)   %6.2f %6.2f\n", cl.name, n[cell_right],
        n[cell_wrong_solved], 100.0 * n[cell_wrong_solved] / count, n[cell_wrong_unsolvable],
        n[cell_given_up], rescans, absent, absent_solved, percentile(ms, 50), percentile(ms, 90));
    fflush(stdout);
    return {vetoes[0], vetoes[1], by_cost[1], by_cost[2], filled[1], filled[2], alone[cell_right],
        alone[cell_wrong_solved], removed, lost, lost_to[cell_given_up], lost_to[cell_wrong_unsolvable],
        lost_to[cell_wrong_solved]};
}

void print_pieces(const std::vector<piece_row>& pieces)
{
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
        printf("  %-24s %7d/%-7d %8d/%-8d %6d/%-6d %7d/%-6d %8d %4d (%d/%d/%d)\n", cell_list[c].name,
            p.veto_right, p.veto_wrong, p.cost_right, p.cost_wrong, p.fill_right, p.fill_wrong, p.alone_right,
            p.alone_wrong, p.removed, p.lost, p.lost_given_up, p.lost_5, p.lost_wrong);
    }
}

// A third scan whose best cube leads by at most t in support (0: a tie won
// by the cube met first), or whose best cube rests on repaired tries alone:
// what answering 5 there would do, as wrong "Solved" removed / right cubes
// turned into 5.
void print_study(const std::vector<std::vector<cell_result>>& study)
{
    constexpr int limits[] = {0, 1, 2, 4, 6, 8};
    printf(
        "  a third scan answering 5 when its best cube leads by at most t (or rests on repaired tries alone, "
        "+r):\n  wrong \"Solved\" removed / right cubes turned into 5\n");
    printf("  %-24s", "cell");
    for (int t : limits)
        printf("   t=%-2d    +r   ", t);
    printf("\n");
    for (size_t c = 0; c < study.size(); c++) {
        printf("  %-24s", cell_list[c].name);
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
}

} // namespace

// Cube i of every cell is the same cube with the same first scan (seed
// seed0 + i).
void cells(int count, uint32_t seed0, int workers, bool each)
{
    printf("command 6 over %d cubes a cell (40 random turns), up to three scans, seed %u, %d workers\n",
        count, seed0, workers);
    printf("  %-24s %7s %15s %9s %8s %8s %s   %s\n", "cell", "right", "wrong \"Solved\"", "wrong (5)",
        "given up", "rescans", "truth in none (of \"Solved\")", "first take_scan ms median p90");
    std::vector<std::vector<cell_result>> study;
    std::vector<piece_row> pieces;
    char dir[] = "/tmp/tqx-scan-cells-XXXXXX";
    if (!mkdtemp(dir))
        usage("no temporary directory");
    for (const cell& cl : cell_list) {
        std::vector<cell_result> rs = run_cell(cl, count, seed0, workers, dir);
        if (each)
            print_misses(cl, rs, seed0);
        pieces.push_back(tally(cl, rs));
        study.push_back(std::move(rs));
    }
    print_pieces(pieces);
    print_study(study);
    rmdir(dir);
}
