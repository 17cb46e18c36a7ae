// Classifying a colour scan's readings, trying calibration and method pairs
// on them and judging which cube, if any, the tries vouch for.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "colour/colour.h"
#include "colour/pieces.h"
#include "cube/check.h"

namespace {

struct blue_stats {
    int count; // readings with blue strictly above red and green
    int max; // their largest blue, at least 1
};

// The first number is a bright-orange flag that nothing sets: always 0.
void print_bright(const blue_stats& bs)
{
    printf("BRIGHT: 0 %d %d\n", bs.count, bs.max);
}

// The 54 triples of values into r, g, b; the channel maxima (each at least
// 1).
rgb_t load_scan(const int (&values)[n_scan_values], blue_stats& bs)
{
    rgb_t maxima = {1, 1, 1};
    bs = {0, 1};
    for (int i = 0; i < n_readings; i++) {
        const int* x = values + 3 * i;
        r[i] = x[0];
        g[i] = x[1];
        b[i] = x[2];
        if (x[0] > maxima.r)
            maxima.r = x[0];
        if (x[1] > maxima.g)
            maxima.g = x[1];
        if (x[2] > maxima.b)
            maxima.b = x[2];
        if (x[2] > x[0] && x[2] > x[1]) {
            bs.count++;
            if (x[2] > bs.max)
                bs.max = x[2];
        }
    }
    return maxima;
}

// Try a once more, alone: its calibration's measures, its classification
// tables and its cube after the piece check's repairs, as the tries left them.
void restore_try(cube& c, int a)
{
    set_colors(&rgbcal[attempt_cal(a)], false);
    determine_colors(c, attempt_method(a));
    c.valid_pieces();
}

// The cube other than the one of try `not_of` with the most support (ties:
// the one met first); its first try, no_try when there is none.
int best_cube(const scan_tries& st, int not_of)
{
    int best = scan_tries::no_cube;
    for (int k = 0; k < st.n_cubes; k++)
        if (k != not_of && st.cubes[k].support > 0
            && (best < 0 || st.cubes[k].support > st.cubes[best].support))
            best = k;
    return best < 0 ? no_try : st.cubes[best].first;
}

// The log of a scan that no try makes valid, and the cube it leaves: the
// piece cube when it fills in.
void print_no_valid(cube& c, const scan_verdict& v, const blue_stats& bs, bool last_try)
{
    restore_try(c, 0); // try 48's classification
    print_bright(bs);
    set_colors(nullptr, true);
    for (int k = 0; k < 4; k++)
        set_colors(&rgbcal[k], true);
    if (v.completed) {
        memcpy(c.facelet, v.piece.facelet, sizeof c.facelet);
        printf("Piece reading: no valid attempt, the piece cube taken: cost %d, confidence %d\n",
            v.piece.cost, v.piece.gap);
    } else if (last_try && v.first_pieces >= 0) {
        printf("Valid pieces: %d\n", v.first_pieces);
        print_bright(bs);
        set_colors(&rgbcal[attempt_cal(v.first_pieces)], true);
        determine_colors(c, attempt_method(v.first_pieces));
        c.valid_pieces(); // its repairs, as its piece check made them
    }
}

// Why the tries refuse a confirmed scan, in a clause.
void tries_refusal(const scan_verdict& v, char* out, size_t n)
{
    const int a1 = v.first_valid, a2 = v.second_valid;
    if (v.colours_by_pieces)
        snprintf(out, n, "attempt %d puts readings one to the sensor into different colours",
            v.apart >= 0 ? v.apart : a1);
    else if (a1 < 0)
        snprintf(out, n, "no valid attempt");
    else if (v.doubt == scan_verdict::doubt_alone)
        snprintf(out, n, "no valid attempt after %d", a1);
    else if (v.doubt == scan_verdict::doubt_differ)
        snprintf(out, n, "attempts %d and %d give different cubes", a1, a2);
    else if (v.doubt == scan_verdict::doubt_support)
        snprintf(out, n, "attempt %d's cube lacks the support", a1);
    else
        snprintf(out, n, "attempt %d's cube rests on repairs", a1);
}

// True when no try after a can change the verdict: before the third scan in
// a row, the first two valid tries give one cube, one of its tries needed no
// repair, and no other cube can overtake or tie it; from the third on, the
// best cube so far cannot be overtaken or tied. Each try left could add a
// clean score to any cube.
bool settled(const scan_tries& st, int a, bool last_try, int first, int second)
{
    int lead = scan_tries::no_cube;
    if (!last_try) {
        if (second < 0 || st.cube_of[second] != st.cube_of[first])
            return false;
        lead = st.cube_of[first];
        if (st.cubes[lead].clean == 0)
            return false;
    } else
        for (int k = 0; k < st.n_cubes; k++)
            if (lead < 0 || st.cubes[k].support > st.cubes[lead].support)
                lead = k;
    int rival = 0;
    for (int k = 0; k < st.n_cubes; k++)
        if (k != lead && st.cubes[k].support > rival)
            rival = st.cubes[k].support;
    return st.cubes[lead].support > rival + clean_score * (n_voting - 1 - a);
}

// The first reading with a channel outside 0..reading_max, -1 when none.
int out_of_range()
{
    for (int i = 0; i < n_readings; i++)
        for (int x : {r[i], g[i], b[i]})
            if (x < 0 || x > reading_max)
                return i;
    return -1;
}

const char* const class_name[3] = {"centre", "corner", "edge"};
const char* const key_name[9] = {"hue", "chroma", "saturation", "saturation", "lightness", "lightness",
    "red-green ratio", "red-blue ratio", "blue-green ratio"};

// The first of tries 0..47 that gives try a's cube (after the piece check's
// repairs) and ranks it with no tie deciding, try a itself first; no_try when
// none, with try a's fault in f. The early stop of the tries leaves most of
// them unrun, so they are classified again here, but only for a cube whose
// own try ties: a blank scan, or one real scan in thousands.
int apart_try(int a, colour_fault& f)
{
    set_colors(&rgbcal[attempt_cal(a)], false);
    if (classes_apart(attempt_method(a), f))
        return a;
    cube want, c;
    restore_try(want, a);
    for (int t = 0; t < n_voting; t++) {
        if (t == a)
            continue;
        set_colors(&rgbcal[attempt_cal(t)], false);
        determine_colors(c, attempt_method(t));
        c.valid_pieces();
        colour_fault other;
        if (memcmp(c.facelet, want.facelet, sizeof c.facelet) == 0 && classes_apart(attempt_method(t), other))
            return t;
    }
    return no_try;
}

// A scan that shows no six colours hands on no cube at all: none taken, none
// vetoed, none confirmed or completed by the pieces.
void hand_on_none(scan_verdict& v)
{
    v.taken = no_try;
    v.vetoed = v.confirmed = v.completed = false;
}

// Whether the piece cube may stand for a scan: before the third scan in a
// row as confirmed takes it, from the third on as completed does.
bool trusted_for(const scan_verdict::piece_opinion& o, bool last_try)
{
    return o.fits && (last_try ? o.confident : o.solvable && o.gap >= piece_rule.confirm);
}

// The piece cube in place of the tries: confirmed before the third scan in a
// row, completed from it on.
void take_piece_cube(scan_verdict& v, bool last_try)
{
    v.confirmed = !last_try;
    v.completed = last_try;
    v.refused = v.vetoed = false;
    v.taken = no_try;
}

// A scan's readings must show six colours for its cube to be handed on. A
// cube that only the readings' order (a tie in every try of it) or
// differences within the sensor's noise make is what a blank sensor or
// garbage makes too: ties keep the readings in face order, which is the
// solved cube's. A trusted piece cube shows its six colours by its
// confidence: on a harsh sensor two readings of neighbouring colours (orange
// and red, centres too) can lie within the noise of each other, and a try
// that puts readings within the noise into different colours is then itself
// no valid try when the piece cube is trusted: the scan shows the piece
// cube.
void judge_colours(scan_verdict& v, bool last_try)
{
    if (v.confirmed || v.completed)
        return;
    colour_fault f;
    const int handed = v.taken >= 0 ? v.taken : !last_try ? no_try : v.first_pieces >= 0 ? v.first_pieces : 0;
    if (handed < 0)
        return;
    v.apart = apart_try(handed, f);
    if (v.apart < 0) {
        snprintf(v.no_colours, sizeof v.no_colours,
            "the readings' order decides every try of the cube (attempt %d: %s readings %d and %d tie on %s)",
            handed, class_name[f.cls], f.x, f.y, key_name[f.key]);
    } else {
        cube c;
        restore_try(c, v.apart);
        if (colours_apart(c, f))
            return;
        if (trusted_for(v.piece, last_try)) {
            take_piece_cube(v, last_try);
            v.colours_by_pieces = true;
            return;
        }
        snprintf(v.no_colours, sizeof v.no_colours,
            "%s readings %d and %d read as different colours, but [%d,%d,%d] and [%d,%d,%d] are one to the "
            "sensor",
            class_name[f.cls], f.x, f.y, r[f.x], g[f.x], b[f.x], r[f.y], g[f.y], b[f.y]);
    }
    hand_on_none(v);
}

} // namespace

namespace {

// The entry of the cube with c's facelets, n_cubes when none.
int entry_of(const scan_tries& st, const cube& c)
{
    int k = 0;
    while (k < st.n_cubes && memcmp(st.cubes[k].facelet, c.facelet, sizeof c.facelet) != 0)
        k++;
    return k;
}

// Try a's cube c, with valid pieces, in its entry of st (a new one when
// first met).
const scan_tries::cube_entry& enter_cube(scan_tries& st, const cube& c, int a, bool repaired)
{
    // valid_positions depends on the facelets alone: one solve per cube.
    const int k = entry_of(st, c);
    scan_tries::cube_entry& e = st.cubes[k];
    if (k == st.n_cubes) {
        memcpy(e.facelet, c.facelet, sizeof e.facelet);
        e.positions = c.valid_positions();
        e.first = a;
        e.tries = e.clean = e.support = 0;
        st.n_cubes++;
    }
    st.cube_of[a] = k;
    st.repaired[a] = repaired;
    return e;
}

// A valid try of the cube e: its score added to the cube's support.
void count_valid(scan_tries::cube_entry& e, bool repaired)
{
    e.tries++;
    e.clean += !repaired;
    e.support += repaired ? repaired_score : clean_score;
}

// The loop of the tries; a hook sees every try, 48 included.
void tries_loop(scan_tries& st, cube& c, bool stop_early, bool last_try, try_hook hook, void* ctx)
{
    st.n_cubes = 0;
    for (int a = 0; a < n_voting; a++) {
        st.cube_of[a] = scan_tries::no_cube;
        st.repaired[a] = false;
    }
    int first = no_try, second = no_try; // the first two valid tries
    class_ranks cr; // the ranking, made once for the methods that share it
    const int n = hook ? n_attempts : n_voting;
    for (int a = 0; a < n; a++) {
        const int m = attempt_method(a);
        const bool new_cal = calibration_starts(a);
        if (new_cal)
            set_colors(&rgbcal[attempt_cal(a)], false);
        if (new_cal || !method_table[m].shared_ranking)
            rank_classes(cr, m);
        determine_colors(c, m, cr);
        uint8_t classified[n_faces][8];
        memcpy(classified, c.facelet, sizeof classified);
        // The piece check never repairs an edge: without every edge there
        // are no valid pieces, whatever it would repair.
        const bool pieces = (hook || c.edges_whole()) && c.valid_pieces();
        if (a >= n_voting) { // try 48 repeats try 0, and is never counted
            const int k = entry_of(st, c);
            hook(ctx,
                {a, classified, c, pieces,
                    pieces && (k < st.n_cubes ? st.cubes[k].positions : c.valid_positions())});
            continue;
        }
        if (!pieces) {
            if (hook)
                hook(ctx, {a, classified, c, false, false});
            continue;
        }
        const bool repaired = memcmp(classified, c.facelet, sizeof classified) != 0;
        const scan_tries::cube_entry& e = enter_cube(st, c, a, repaired);
        if (hook)
            hook(ctx, {a, classified, c, true, e.positions});
        if (!e.positions)
            continue;
        count_valid(st.cubes[st.cube_of[a]], repaired);
        if (first < 0)
            first = a;
        else if (second < 0)
            second = a;
        if (stop_early && settled(st, a, last_try, first, second))
            return;
    }
}

} // namespace

void run_tries(scan_tries& st, cube& c, bool stop_early, bool last_try)
{
    tries_loop(st, c, stop_early, last_try, nullptr, nullptr);
}

void run_tries(scan_tries& st, cube& c, bool last_try, try_hook hook, void* ctx)
{
    tries_loop(st, c, false, last_try, hook, ctx);
}

scan_verdict judge_tries(const scan_tries& st, bool last_try)
{
    scan_verdict v;
    for (int a = 0; a < n_voting; a++) {
        const int k = st.cube_of[a];
        if (k < 0)
            continue;
        if (v.first_pieces < 0)
            v.first_pieces = a;
        if (!st.cubes[k].positions)
            continue;
        v.score[a] = st.repaired[a] ? repaired_score : clean_score;
        v.support[a] = st.cubes[k].support;
        v.tries[a] = st.cubes[k].tries;
        v.n_valid++;
        if (v.first_valid < 0)
            v.first_valid = a;
        else if (v.second_valid < 0)
            v.second_valid = a;
    }
    if (v.first_valid < 0)
        return v;
    v.best = best_cube(st, scan_tries::no_cube);
    v.rival = best_cube(st, st.cube_of[v.best]);
    const int rival_support = v.rival < 0 ? 0 : v.support[v.rival];
    v.second_agrees = v.second_valid >= 0 && st.cube_of[v.second_valid] == st.cube_of[v.first_valid];
    // The first try of the best cube is its first valid try, so A1 gives the
    // best cube exactly when it is that try.
    if (last_try)
        v.taken = v.best;
    else if (v.second_valid < 0)
        v.doubt = scan_verdict::doubt_alone;
    else if (!v.second_agrees)
        v.doubt = scan_verdict::doubt_differ;
    else if (v.best != v.first_valid || v.support[v.best] <= rival_support)
        v.doubt = scan_verdict::doubt_support;
    else if (st.cubes[st.cube_of[v.first_valid]].clean == 0)
        v.doubt = scan_verdict::doubt_repaired;
    else
        v.taken = v.first_valid;
    v.refused = v.doubt != scan_verdict::doubt_none;
    return v;
}

piece_thresholds piece_rule = {piece_gap, piece_margin, piece_veto, piece_confirm, piece_fit, piece_doubt};

namespace {

// The piece reading's opinion beside the tries' verdict: the third scan's
// choice by cost or the piece cube in place of the vote, then the veto.
scan_verdict judge_pieces(const scan_tries& st, const piece_read& p, bool last_try)
{
    scan_verdict v = judge_tries(st, last_try);
    scan_verdict::piece_opinion& o = v.piece;
    memcpy(o.facelet, p.facelet, sizeof o.facelet);
    o.cost = p.cost;
    o.gap = p.gap;
    o.solvable = p.solvable();
    o.confident = o.solvable && p.gap >= piece_rule.gap;
    for (int f = 0; f < n_faces; f++)
        for (int k = 0; k < 8; k++) {
            const int* d = p.dist[reading_of(f, k)];
            o.misfit = std::max(o.misfit, d[p.facelet[f][k]] - *std::min_element(d, d + 6));
        }
    o.fits = o.misfit <= piece_rule.fit;
    if (last_try && o.confident) {
        // In place of the vote, and of a try whose whole pieces cannot be
        // solved (which would be answered 5).
        if (v.first_valid < 0) {
            if (o.fits)
                take_piece_cube(v, true);
            return v;
        }
        int least = scan_tries::no_cube, least_cost = 0;
        for (int k = 0; k < st.n_cubes; k++) {
            if (st.cubes[k].tries == 0)
                continue;
            const int cost = piece_cost(p, st.cubes[k].facelet);
            if (least < 0 || cost < least_cost) {
                least = k;
                least_cost = cost;
            }
        }
        CHECK(least >= 0); // a valid try gives a cube with valid tries
        if (st.cubes[least].first != v.taken) {
            o.supported = v.taken;
            o.supported_cost = piece_cost(p, st.cubes[st.cube_of[v.taken]].facelet);
            v.taken = st.cubes[least].first;
        }
    }
    if (v.taken < 0)
        return v;
    const uint8_t(&taken)[n_faces][n_positions] = st.cubes[st.cube_of[v.taken]].facelet;
    o.tried = v.taken;
    o.tried_cost = piece_cost(p, taken);
    // Against a piece cube that cannot be solved, only its nearest solvable
    // cube stands on the third scan.
    const bool against = o.solvable ? memcmp(taken, p.facelet, sizeof taken) != 0
            && o.tried_cost - o.cost >= (last_try ? piece_rule.margin : piece_rule.doubt)
                                    : last_try && memcmp(taken, p.fixed, sizeof taken) != 0;
    if (p.gap >= piece_rule.veto && against) {
        v.vetoed = true;
        v.doubt = scan_verdict::doubt_pieces;
        v.refused = !last_try;
        v.taken = no_try;
    }
    return v;
}

} // namespace

scan_verdict judge_scan(const scan_tries& st, const piece_read& p, bool last_try)
{
    scan_verdict v = judge_pieces(st, p, last_try);
    // Before the third scan in a row: a scan that the tries refuse, and that
    // the piece reading does not veto, takes the trusted piece cube rather
    // than a rescan.
    if (!last_try && v.taken < 0 && !v.vetoed && trusted_for(v.piece, false))
        take_piece_cube(v, false);
    return v;
}

scan_decider decider_of(const scan_verdict& v)
{
    return v.vetoed              ? decided_vetoed
        : v.confirmed            ? decided_confirmed
        : v.completed            ? decided_completed
        : v.taken < 0            ? decided_none
        : v.piece.supported >= 0 ? decided_by_cost
                                 : decided_tries;
}

scan_verdict judge_readings(
    cube& c, bool last_try, const int (&values)[n_scan_values], const scan_watch* watch)
{
    blue_stats bs;
    const rgb_t maxima = load_scan(values, bs);
    set_colors(nullptr, false);
    white_balance(rgbcal, maxima);
    scan_verdict v;
    const int bad = out_of_range();
    // One calibration and method can misread a colour pair consistently (red
    // and orange, whose hues meet) and still make a valid cube, and tries
    // that share a measure share its mistakes, mostly with a corner repair to
    // make the pieces whole: the cube most clean tries give is the one to
    // trust, and before the third scan only when the first two valid tries
    // give it too and one of its tries needed no repair.
    //
    // The tries can all misread a cube alike; the piece reading, which
    // assigns whole pieces, is a second opinion that can contradict them. It
    // reads the raw readings alone and leaves the tries' measures and
    // classification tables as they are.
    //
    // A reading out of range decides alone: the daemon runs no try, a watch
    // still sees every one.
    if (bad < 0 || watch) {
        piece_read own;
        piece_read& p = watch && watch->pieces ? *watch->pieces : own;
        read_by_pieces(p);
        const bool confident = p.solvable() && p.gap >= piece_rule.gap;
        scan_tries st;
        if (watch)
            run_tries(st, c, last_try, watch->hook, watch->ctx);
        else
            run_tries(st, c, !(last_try && confident), last_try);
        v = judge_scan(st, p, last_try);
        if (bad < 0)
            judge_colours(v, last_try);
    }
    if (bad >= 0) {
        snprintf(v.no_colours, sizeof v.no_colours, "reading %d is [%d,%d,%d], outside the sensor's 0..%d",
            bad, r[bad], g[bad], b[bad], reading_max);
        hand_on_none(v);
    }
    if (v.no_colours[0]) {
        // The report shows the cube handed on, or try 0's.
        restore_try(c, v.apart >= 0 ? v.apart : 0);
        printf("No six colours: %s\n", v.no_colours);
        set_colors(nullptr, true);
    } else if (v.taken >= 0) {
        restore_try(c, v.taken);
        if (v.piece.supported >= 0)
            printf("Piece reading: attempt %d's cube costs %d, attempt %d's (the most support) %d\n", v.taken,
                v.piece.tried_cost, v.piece.supported, v.piece.supported_cost);
        printf("Valid: %d\n", v.taken);
    } else if (v.confirmed) {
        // The log keeps the readings the tries refused, as for a doubtful
        // scan: after the readings when no try was valid, before them
        // otherwise.
        if (v.first_valid < 0)
            print_no_valid(c, v, bs, false);
        else
            restore_try(c, v.first_valid); // its letters
        memcpy(c.facelet, v.piece.facelet, sizeof c.facelet);
        char why[96];
        tries_refusal(v, why, sizeof why);
        printf(
            "Piece reading: confirmed, the piece cube taken: cost %d, confidence %d, worst facelet %d (%s)\n",
            v.piece.cost, v.piece.gap, v.piece.misfit, why);
        if (v.first_valid >= 0)
            set_colors(nullptr, true);
    } else if (v.refused)
        restore_try(c, v.first_valid);
    else if (v.vetoed)
        restore_try(c, v.piece.tried); // for the log and the cube report
    else
        print_no_valid(c, v, bs, last_try);
    return v;
}

void print_doubtful(const scan_verdict& v)
{
    const int a1 = v.first_valid, a2 = v.second_valid;
    switch (v.doubt) {
    case scan_verdict::doubt_alone:
        printf("Doubtful scan: no valid attempt after %d to agree with it\n", a1);
        break;
    case scan_verdict::doubt_differ:
        printf("Doubtful scan: attempts %d and %d give different cubes\n", a1, a2);
        break;
    case scan_verdict::doubt_support: {
        const int other = v.best == a1 ? v.rival : v.best;
        const int other_tries = other < 0 ? 0 : v.tries[other];
        const int other_support = other < 0 ? 0 : v.support[other];
        printf("Doubtful scan: attempt %d's cube has %d of %d valid attempts, attempt %d's cube %d\n", a1,
            v.tries[a1], v.n_valid, other, other_tries);
        printf("Doubtful scan: attempt %d's cube has support %d, attempt %d's cube %d (a repaired attempt "
               "counts half)\n",
            a1, v.support[a1], other, other_support);
        break;
    }
    case scan_verdict::doubt_repaired:
        printf("Doubtful scan: attempt %d's cube has %d of %d valid attempts, each one repaired\n", a1,
            v.tries[a1], v.n_valid);
        break;
    case scan_verdict::doubt_pieces:
        printf("Piece reading: attempt %d's cube costs %d, the piece cube %d with confidence %d\n",
            v.piece.tried, v.piece.tried_cost, v.piece.cost, v.piece.gap);
        break;
    case scan_verdict::doubt_none:
        break;
    }
    set_colors(nullptr, true);
}
