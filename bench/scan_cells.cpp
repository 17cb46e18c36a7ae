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
    uint8_t veto_right, veto_wrong, by_cost, filled, confirmed;
    uint8_t alone;
    // Each scan made (0..2) as the verdict saw it, with the piece reading's
    // outputs: the study of its thresholds works on these alone.
    struct scan_note {
        uint8_t state; // note_state
        uint8_t piece_right; // the piece cube is the cube scanned
        uint8_t solvable; // the piece cube can be solved
        uint8_t tried_right; // the tries' cube (taken or vetoed) is the cube scanned
        uint8_t pieces_only; // no valid try, but one with every piece once that cannot be solved
        int16_t gap, misfit; // the piece reading's confidence and worst facelet (at most 32767)
        int16_t margin; // the tries' cube's piece cost over the piece cube's; -1: none, or the same cube
        uint8_t tried_fixed; // the tries' cube is the nearest solvable cube of an unsolvable piece cube
    } note[3];
};

enum note_state : uint8_t {
    note_none, // not scanned
    note_taken, // the tries' cube taken
    note_doubtful, // valid tries that do not vouch for one cube
    note_no_valid, // no valid try
    note_no_colours, // "No six colours"
    note_vetoed, // the piece reading vetoed the tries' cube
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
constexpr piece_thresholds tries_alone = {INT_MAX, INT_MAX, INT_MAX, INT_MAX, -1, INT_MAX};

int16_t short_of(int v)
{
    return int16_t(std::min(v, 32767));
}

// What the piece reading did to the scan sent last (scan k of the cube),
// judged apart, into res.
void piece_part(cell_result& res, const cube& truth, int k)
{
    cube c;
    const bool third = k == last_scan_try - 1;
    const scan_verdict v = judge_readings(c, third, sent_values());
    const uint8_t right = same_facelets(c, truth) ? 1 : 2;
    if (v.vetoed) {
        res.veto_right += right == 1;
        res.veto_wrong += right == 2;
    }
    if (v.piece.supported >= 0)
        res.by_cost = right;
    if (v.completed)
        res.filled = right;
    if (v.confirmed)
        res.confirmed = right;
    cell_result::scan_note& n = res.note[k];
    // What the tries and the veto made of it: a confirmed or completed scan
    // counts as refused by the tries.
    const bool doubted = v.refused || (v.confirmed && v.first_valid >= 0 && !v.colours_by_pieces);
    n.state = v.no_colours[0] ? note_no_colours
        : v.vetoed            ? note_vetoed
        : v.taken >= 0        ? note_taken
        : doubted             ? note_doubtful
                              : note_no_valid;
    n.piece_right = memcmp(v.piece.facelet, truth.facelet, sizeof truth.facelet) == 0;
    n.solvable = v.piece.solvable;
    n.tried_right = (n.state == note_taken || n.state == note_vetoed) && right == 1;
    n.pieces_only = v.first_valid < 0 && v.first_pieces >= 0;
    n.gap = short_of(v.piece.gap);
    n.misfit = short_of(v.piece.misfit);
    const bool differs = memcmp(v.piece.facelet, c.facelet, sizeof c.facelet) != 0;
    n.margin = v.piece.tried_cost >= 0 && differs ? short_of(v.piece.tried_cost - v.piece.cost) : -1;
    n.tried_fixed = 0;
    if (n.state == note_taken && !n.solvable) {
        piece_read p;
        read_by_pieces(p); // r, g, b: the raw readings judge_readings left
        n.tried_fixed = memcmp(p.fixed, c.facelet, sizeof c.facelet) == 0;
    }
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

// A cell: the sensor's options, the kind of rescan, and its share of the
// cubes (1: all of them, 4: a quarter).
struct cell {
    sensor_opts o;
    rescan_kind kind;
    const char* name;
    int share;
};

cell_result scan_cell_cube(uint32_t seed, const cell& cl, bool with_pieces)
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
        write_rescan(truth, seed, k, cl.o, cl.kind, face_colour, fixed);
        res.scans = uint8_t(k + 1);
        if (with_pieces)
            piece_part(res, truth, k);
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

cell make_cell(int noise, int dark, rescan_kind kind, const char* name)
{
    cell c {sensor_opts {}, kind, name, 1};
    c.o.noise = noise;
    c.o.dark_face = dark;
    return c;
}

// The cells: noise 2 and 3, rescans with fresh noise and with every facelet
// read as before, and noise 3 with face F lit badly.
const std::vector<cell>& cell_list()
{
    static const std::vector<cell> list = {make_cell(2, -1, rescan_fresh, "noise 2, fresh rescans"),
        make_cell(2, -1, rescan_same, "noise 2, same readings"),
        make_cell(3, -1, rescan_fresh, "noise 3, fresh rescans"),
        make_cell(3, -1, rescan_same, "noise 3, same readings"),
        make_cell(3, 0, rescan_fresh, "noise 3, F dark, fresh"),
        make_cell(3, 0, rescan_same, "noise 3, F dark, same")};
    return list;
}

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
std::vector<cell_result> run_cell(
    const cell& cl, int count, uint32_t seed0, int workers, const char* dir, bool alone = true)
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
        cell_result r = scan_cell_cube(seed0 + uint32_t(i), cl, true);
        if (alone)
            r.alone = scan_cell_cube(seed0 + uint32_t(i), cl, false).outcome;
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

const char* const note_name[] = {"-", "taken", "doubtful", "no valid try", "no six colours", "vetoed"};

// --each: a line for every cube not taken right, either way, or vetoed, with
// what its last scan was and the piece reading's figures on it.
void print_misses(const cell& cl, const std::vector<cell_result>& rs, uint32_t seed0)
{
    for (size_t i = 0; i < rs.size(); i++) {
        const cell_result& r = rs[i];
        const cell_result::scan_note& n = r.note[r.scans - 1];
        if (r.outcome != cell_right || r.alone != cell_right || r.veto_right || r.veto_wrong)
            printf("  %s: cube %d (seed %u): %s after %d scan%s%s; tries alone: %s; vetoes of a right "
                   "cube %d, of a wrong one %d; last scan %s, piece cube %s%s, confidence %d, worst "
                   "facelet %d\n",
                cl.name, int(i), seed0 + uint32_t(i), outcome_name[r.outcome], r.scans,
                r.scans > 1 ? "s" : "", r.truth_absent ? ", no valid try gave the cube scanned" : "",
                outcome_name[r.alone], r.veto_right, r.veto_wrong, note_name[n.state],
                n.piece_right ? "right" : "wrong", n.solvable ? "" : " (unsolvable)", n.gap, n.misfit);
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
        "  the piece reading (confidence >= %d, veto >= %d with margin %d (%d before the third scan), "
        "confirm >= %d): scans vetoed "
        "whose "
        "tried cube was right / "
        "wrong;\n  third scans that took a cheaper valid cube than the most supported, and the piece cube in "
        "place of the vote, right / wrong;\n  against the tries alone: right and wrong \"Solved\" then, "
        "wrong "
        "\"Solved\" removed, right cubes lost (given up / 5 / wrong \"Solved\")\n",
        bench_rule.gap, bench_rule.veto, bench_rule.margin, bench_rule.doubt, bench_rule.confirm);
    printf("  %-24s %15s %17s %13s %14s %8s %s\n", "cell", "vetoed r/w", "by cost r/w", "filled r/w",
        "alone r/w", "removed", "lost (given up/5/wrong)");
    for (size_t c = 0; c < pieces.size(); c++) {
        const piece_row& p = pieces[c];
        printf("  %-24s %7d/%-7d %8d/%-8d %6d/%-6d %7d/%-6d %8d %4d (%d/%d/%d)\n", cell_list()[c].name,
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
        printf("  %-24s", cell_list()[c].name);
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
    for (const cell& cl : cell_list()) {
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

namespace {

// A cell of the harsh model: its setting (harsh_sensor()) changed by tweak.
cell harsh_cell(int noise, rescan_kind kind, const char* name, int share, void (*tweak)(sensor_harsh&))
{
    cell c {sensor_opts {}, kind, name, share};
    c.o.noise = noise;
    c.o.harsh = harsh_sensor();
    if (tweak)
        tweak(c.o.harsh);
    return c;
}

// The four plain cells of the harsh model, then one strong effect a cell on
// top of it (noise 2, the same readings on every rescan: the effect is
// systematic), then noise 4.
const std::vector<cell>& harsh_list()
{
    static const std::vector<cell> list = {
        harsh_cell(2, rescan_fresh, "noise 2, fresh rescans", 1, nullptr),
        harsh_cell(2, rescan_same, "noise 2, same readings", 1, nullptr),
        harsh_cell(3, rescan_fresh, "noise 3, fresh rescans", 1, nullptr),
        harsh_cell(3, rescan_same, "noise 3, same readings", 1, nullptr),
        harsh_cell(2, rescan_same, "warm light", 4,
            [](sensor_harsh& h) {
                h.light[0] = 1150;
                h.light[2] = 800;
            }),
        harsh_cell(2, rescan_same, "cool light", 4,
            [](sensor_harsh& h) {
                h.light[0] = 850;
                h.light[2] = 1180;
            }),
        harsh_cell(2, rescan_same, "face F 30 % darker", 4,
            [](sensor_harsh& h) {
                h.dim_face = 0;
                h.dim = 700;
            }),
        harsh_cell(2, rescan_same, "gradient 30 % a face", 4, [](sensor_harsh& h) { h.gradient = 300; }),
        harsh_cell(2, rescan_same, "orange 1/3 toward red", 4, [](sensor_harsh& h) { h.orange_red = 333; }),
        harsh_cell(
            2, rescan_same, "white 1/3 toward yellow", 4, [](sensor_harsh& h) { h.white_yellow = 333; }),
        harsh_cell(4, rescan_fresh, "noise 4, fresh rescans", 4, nullptr),
    };
    return list;
}

// A cell's line: right at scan 1, 2 and 3; rescans per 100 cubes, and of
// them the ones after a doubtful scan (vetoes included) and after one with
// no valid try (or no six colours); cubes answered 5 and wrong "Solved";
// given up; and what the piece reading decided, right / wrong.
void harsh_tally(const cell& cl, const std::vector<cell_result>& rs)
{
    int right_at[3] = {}, n[4] = {}, rescans = 0, doubtful = 0, no_valid = 0;
    int veto[2] = {}, filled[3] = {}, by_cost[3] = {}, confirmed[3] = {};
    for (const cell_result& r : rs) {
        n[r.outcome]++;
        if (r.outcome == cell_right)
            right_at[r.scans - 1]++;
        rescans += r.scans - 1;
        for (int k = 0; k + 1 < r.scans; k++) {
            const uint8_t st = r.note[k].state;
            doubtful += st == note_doubtful || st == note_vetoed;
            no_valid += st == note_no_valid || st == note_no_colours;
        }
        veto[0] += r.veto_right;
        veto[1] += r.veto_wrong;
        filled[r.filled]++;
        by_cost[r.by_cost]++;
        confirmed[r.confirmed]++;
    }
    const double per = 100.0 / double(rs.size());
    printf("  %-24s %6d %6d %6d  %6.2f (%5.2f %5.2f) %6d %6d %7d %6d/%-4d %6d/%-4d %6d/%-4d %6d/%-4d\n",
        cl.name, right_at[0], right_at[1], right_at[2], rescans * per, doubtful * per, no_valid * per,
        n[cell_wrong_unsolvable], n[cell_wrong_solved], n[cell_given_up], confirmed[1], confirmed[2],
        filled[1], filled[2], veto[0], veto[1], by_cost[1], by_cost[2]);
    fflush(stdout);
}

// The first scans not taken of a cell: why (the tries refused, no valid
// try, no six colours, vetoed), and the piece cube's confidence on them
// when it is right and solvable (below the veto's, below the confirm's,
// above it: then its fit failed), or wrong.
void first_misses(const cell& cl, const std::vector<cell_result>& rs)
{
    int why[6] = {}, right_below_gap = 0, right_below_confirm = 0, right_misfit = 0, wrong = 0;
    for (const cell_result& r : rs) {
        const cell_result::scan_note& n = r.note[0];
        if (r.scans == 1 && r.outcome != cell_given_up)
            continue;
        why[n.state]++;
        if (!n.piece_right || !n.solvable)
            wrong++;
        else if (n.gap < bench_rule.veto)
            right_below_gap++;
        else if (n.gap < bench_rule.confirm)
            right_below_confirm++;
        else
            right_misfit++;
    }
    printf("  %-24s %5d: doubtful %d, no valid try %d, no six colours %d, vetoed %d; piece cube right with "
           "confidence < %d: %d, < %d: %d, above (misfit or vetoed): %d; wrong or unsolvable: %d\n",
        cl.name, why[1] + why[2] + why[3] + why[4] + why[5], why[note_doubtful], why[note_no_valid],
        why[note_no_colours], why[note_vetoed], bench_rule.veto, right_below_gap, bench_rule.confirm,
        right_below_confirm, right_misfit, wrong);
}

constexpr int study_gaps[] = {10, 20, 30, 40, 50, 60, 80, 120};
constexpr int study_fits[] = {64, 96, 128, 192, 256};

// The piece cube of a scan as a rule would take it: solvable, confidence at
// least g, no facelet more than f over its nearest colour.
bool trusted(const cell_result::scan_note& n, int g, int f)
{
    return n.solvable && n.gap >= g && n.misfit <= f;
}

bool refused(const cell_result::scan_note& n)
{
    return n.state == note_doubtful || n.state == note_no_valid || n.state == note_no_colours;
}

// Taking the trusted piece cube of the scans that pick selects: for each
// confidence and fit limit, per cell, the scans it would take right / wrong.
void study_take(const char* what, const std::vector<std::vector<cell_result>>& study,
    bool (*pick)(const cell_result&, int k))
{
    printf("  %s: piece cube taken right/wrong by confidence >= g and fit <= f\n", what);
    printf("  %-9s", "g f");
    for (const cell& cl : harsh_list())
        printf(" %11.11s", cl.name);
    printf("   all right/wrong\n");
    printf("  %-9s", "(scans)");
    for (const std::vector<cell_result>& rs : study) {
        int scans = 0;
        for (const cell_result& r : rs)
            for (int k = 0; k < r.scans; k++)
                scans += pick(r, k);
        printf(" %11d", scans);
    }
    printf("\n");
    for (int g : study_gaps)
        for (int f : study_fits) {
            printf("  %3d %-5d", g, f);
            int all[2] = {};
            for (const std::vector<cell_result>& rs : study) {
                int n[2] = {};
                for (const cell_result& r : rs)
                    for (int k = 0; k < r.scans; k++)
                        if (pick(r, k) && trusted(r.note[k], g, f))
                            n[r.note[k].piece_right ? 0 : 1]++;
                printf(" %6d/%-4d", n[0], n[1]);
                all[0] += n[0];
                all[1] += n[1];
            }
            printf("   %d/%d\n", all[0], all[1]);
        }
    // For each fit limit, the least confidence that takes no wrong cube in
    // any cell.
    printf("  the least g that takes no wrong cube:");
    for (int f : study_fits) {
        int least = 0;
        for (const std::vector<cell_result>& rs : study)
            for (const cell_result& r : rs)
                for (int k = 0; k < r.scans; k++)
                    if (pick(r, k) && trusted(r.note[k], 0, f) && !r.note[k].piece_right)
                        least = std::max(least, r.note[k].gap + 1);
        printf(" f=%d: %d", f, least);
    }
    printf("\n");
}

// The veto at margin m: per confidence, the scans whose tries' cube it would
// refuse, right / wrong, over all cells; and the least confidence that
// refuses no right cube.
void study_veto(const std::vector<std::vector<cell_result>>& study, int m)
{
    int least = 0;
    for (const std::vector<cell_result>& rs : study)
        for (const cell_result& r : rs)
            for (int k = 0; k < r.scans; k++) {
                const cell_result::scan_note& n = r.note[k];
                if (n.solvable && n.margin >= m && n.tried_right)
                    least = std::max(least, n.gap + 1);
            }
    printf("  the veto (margin %d): tries' cubes refused right/wrong by confidence >= g; the least g that "
           "refuses no right cube: %d\n  ",
        m, least);
    for (int g : {least, 10, 20, 30, 40, 50, 60, 80}) {
        int n[2] = {};
        for (const std::vector<cell_result>& rs : study)
            for (const cell_result& r : rs)
                for (int k = 0; k < r.scans; k++) {
                    const cell_result::scan_note& s = r.note[k];
                    if (s.solvable && s.margin >= m && s.gap >= g)
                        n[s.tried_right ? 0 : 1]++;
                }
        printf(" g=%d: %d/%d", g, n[0], n[1]);
    }
    printf("\n");
}

// Scans whose tries' cube was taken against a solvable piece cube that
// differs from it: per scan (first and second, then third), right / wrong,
// by the piece cube's confidence and the cost of the tries' cube over it.
void study_disagree(const std::vector<std::vector<cell_result>>& study)
{
    printf(
        "  tries' cube taken against a solvable piece cube, right/wrong, by confidence >= g, margin >= m\n");
    for (int third = 0; third < 2; third++)
        for (int m : {0, 20, 40, 80}) {
            printf("  %s m=%-3d", third ? "third scans " : "scans 1 to 2", m);
            for (int g : {0, 5, 10, 15, 20, 26}) {
                int n[2] = {};
                for (const std::vector<cell_result>& rs : study)
                    for (const cell_result& r : rs)
                        for (int k = 0; k < r.scans; k++) {
                            const cell_result::scan_note& s = r.note[k];
                            if ((k == last_scan_try - 1) == bool(third) && s.state == note_taken && s.solvable
                                && s.margin >= m && s.gap >= g)
                                n[s.tried_right ? 0 : 1]++;
                        }
                printf(" g=%d: %d/%d", g, n[0], n[1]);
            }
            printf("\n");
        }
    // Taken against a piece cube that cannot be solved, by its confidence.
    for (int third = 0; third < 2; third++) {
        printf("  %s against an unsolvable piece cube:", third ? "third scans " : "scans 1 to 2");
        for (int g : {0, 10, 20, 40, 80}) {
            int n[4] = {};
            for (const std::vector<cell_result>& rs : study)
                for (const cell_result& r : rs)
                    for (int k = 0; k < r.scans; k++) {
                        const cell_result::scan_note& s = r.note[k];
                        if ((k == last_scan_try - 1) == bool(third) && s.state == note_taken && !s.solvable
                            && s.gap >= g)
                            n[(s.tried_right ? 0 : 1) + (s.tried_fixed ? 0 : 2)]++;
                    }
            printf(" g=%d: %d/%d (not its repair %d/%d)", g, n[0] + n[2], n[1] + n[3], n[2], n[3]);
        }
        printf("\n");
    }
}

} // namespace

void harsh_cells(int count, uint32_t seed0, int workers, bool each)
{
    printf("command 6 on the harsh sensor model, %d cubes a cell (%d in the last seven), up to three scans, "
           "seed %u, %d workers; the daemon's piece rule: confidence >= %d, veto >= %d with margin %d "
           "(%d before the third scan), confirm >= %d, fit <= %d\n",
        count, count / 4, seed0, workers, bench_rule.gap, bench_rule.veto, bench_rule.margin,
        bench_rule.doubt, bench_rule.confirm, bench_rule.fit);
    printf("  %-24s %20s  %-26s %6s %6s %7s %11s %11s %11s %11s\n", "cell", "right at scan 1 / 2 / 3",
        "rescans/100 (doubt, none)", "5", "wrong", "given", "confirmed", "completed", "vetoed", "by cost");
    std::vector<std::vector<cell_result>> study;
    char dir[] = "/tmp/tqx-scan-harsh-XXXXXX";
    if (!mkdtemp(dir))
        usage("no temporary directory");
    for (const cell& cl : harsh_list()) {
        std::vector<cell_result> rs = run_cell(cl, count / cl.share, seed0, workers, dir, false);
        if (each)
            print_misses(cl, rs, seed0);
        harsh_tally(cl, rs);
        study.push_back(std::move(rs));
    }
    printf("  first scans not taken\n");
    for (size_t c = 0; c < study.size(); c++)
        first_misses(harsh_list()[c], study[c]);
    study_take("first and second scans refused (doubtful, no valid try, no six colours)", study,
        [](const cell_result& r, int k) { return k < last_scan_try - 1 && refused(r.note[k]); });
    study_take("third scans with no valid try (the vote, or a try whose pieces cannot be solved)", study,
        [](const cell_result& r, int k) {
            return k == last_scan_try - 1
                && (r.note[k].state == note_no_valid || r.note[k].state == note_no_colours);
        });
    study_veto(study, bench_rule.margin);
    study_disagree(study);
    rmdir(dir);
}
