// Colour recognition: from 54 raw RGB readings of a scan to a cube state.
//
// Readings are numbered i = 9*f + k: face f (0..5 = F D B U R L), k = 0..7 the
// facelet position on that face (even corners, odd edges) and k = 8 the centre.
// Measures use 999 as 1.0 (measure_one) and integer divisions truncating
// toward zero.
// Colour numbers of the classification: 0 red, 1 blue, 2 orange, 3 green,
// 4 white, 5 yellow (letters "rbogwy").
//
// Readings are meant to be non-negative sensor values of a few hundred, but
// every int is accepted: products that could overflow are taken in 64 bits and
// results that would not fit an int are clamped, so absurd input only gives an
// absurd (invalid) classification, never undefined behaviour.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>

#include "colour/pieces.h"
#include "cube/cube.h"
#include "cube/exchange.h" // reading_max and the readings' order

constexpr int n_colours = 6; // one a face, numbered as above

// The measures' fixed point: measure_one stands for 1.0, and a product
// divided by it rounds to nearest when measure_half is added first.
constexpr int measure_one = 999;
constexpr int measure_half = measure_one / 2; // 499
// A gain of measure_one applied to a channel of measure_one, scaled once more:
// the white-balance gains divide it.
constexpr int64_t measure_cube = int64_t(measure_one) * measure_one * measure_one;

// v within the range of an int; only absurd (huge or negative) readings ever
// need it.
inline int clamp_int(int64_t v)
{
    return int(std::min<int64_t>(std::max<int64_t>(v, INT_MIN), INT_MAX));
}

// The letter of each colour number, in colour order; the first content of
// clr_chr.
constexpr char clr_letters[] = "rbogwy";

struct rgb_t {
    int r, g, b;
};

// Raw readings of the current scan.
extern int r[n_readings], g[n_readings], b[n_readings];
// Channels after the calibration applied last, and their measures: hue 0..998
// (for sensor-range readings), chroma = max - min, lightness = (max + min) / 2,
// saturation relative to lightness = 999 * chroma / lightness.
extern int sc_r[n_readings], sc_g[n_readings], sc_b[n_readings];
extern int sc_h[n_readings], sc_s[n_readings], sc_l[n_readings], sc_sl[n_readings];
// Colour number given to each reading by the last classification.
extern int sc_clr[n_readings];
// Work list of reading indexes rearranged by the sorts.
extern int clr_ord[24];
// clr_map[c]: face whose centre has colour c. clr_chr[f]: letter of face f's
// centre colour. Both rewritten by every classification.
extern int clr_map[n_colours];
extern char clr_chr[n_colours];
// The four white-balance gains of the current scan (999 = 1.0).
extern rgb_t rgbcal[4];

// Stores (R, G, B) at reading i in sc_r, sc_g, sc_b and derives sc_h, sc_s,
// sc_l, sc_sl there. i must be 0..53.
void set_rgb(int i, int red, int green, int blue);
// Recomputes the sc_* arrays of all 54 readings from r, g, b, applying the
// gains cal when not null ((gain * x + 499) / 999). When verbose, prints
// "WBAL: [r,g,b]" (with a calibration) and one "Face: f " line per face with
// the nine values in position order, centre last.
void set_colors(const rgb_t* cal, bool verbose);

// 2000 * (x - y) / (x + y), 0 when x = y; -2000..2000 for non-negative input.
// 0 when x + y is 0 (only possible with negative readings).
int clr_ratio(int x, int y);
// The sort keys (comparison codes) of compare_clrs and sort_clrs: a measure
// of the calibrated readings and its order.
enum sort_key {
    key_hue = 0, // sc_h ascending
    key_chroma = 1, // sc_s ascending
    key_pale = 2, // sc_sl ascending: least saturated first
    key_vivid = 3, // sc_sl descending
    key_dark = 4, // sc_l ascending: darkest first
    key_bright = 5, // sc_l descending
    key_red_green = 6, // clr_ratio(sc_r, sc_g) descending
    key_red_blue = 7, // clr_ratio(sc_r, sc_b) descending
    key_blue_green = 8, // clr_ratio(sc_b, sc_g) descending
};
// True when reading i sorts strictly before reading j by the key `code`
// (equal measures give false). Any other code is fatal ("bad cmp_fn").
bool compare_clrs(int code, int i, int j);
// Stable in-place sort of list[first .. first + count - 1] by key code: a
// bubble sort that swaps only strictly out-of-order neighbours, so ties keep
// their order (the chained sorts of the classification rely on it).
void sort_clrs(int* list, int first, int count, int code);
// Fills cal[0..3] with gains from the current (uncalibrated) measures and the
// scan's channel maxima (each at least 1): white from two pale bright corners,
// from two slightly less pale ones, from the maxima, and a plain scale.
void white_balance(rgb_t* cal, rgb_t maxima);
// The 12 methods differ in two choices. White: methods 0..5 take the n
// palest readings (key_pale); methods 6..11 the n palest of the brighter half
// (key_bright, then key_pale). Red and orange, the two lowest-hue groups,
// split by the measure of m mod 6: 0 hue alone, 1 key_red_green,
// 2 key_blue_green, 3 key_red_blue, 4 key_vivid, 5 key_dark.
// Ranks the 6n reading indexes of list into six groups of n with method m
// (0..11): white, then by hue red, orange, yellow, green, blue; and writes
// each reading's colour to sc_clr.
void sort_colors(int* list, int m, int n);
// sort_colors in its two steps: the white group and the hue order, which
// methods 0..5 share and methods 6..11 share; then the red-orange split by
// the measure of m and the colours written to sc_clr.
void rank_white_hue(int* list, int m, int n);
void split_red_orange(int* list, int m, int n);
// Classifies centres, corner and edge facelets with method m (0..11) and fills
// the cube's facelets and letters; also rewrites clr_map and clr_chr.
void determine_colors(cube& c, int m);
// The first step for all three classes of readings, as method m takes it.
struct class_ranks {
    int centre[6], corner[24], edge[24];
};
void rank_classes(class_ranks& cr, int m);
// determine_colors from ranks that rank_classes made with the measures in
// place and a method choosing white as m does (both at most 5, or both 6..11):
// the same classification, the shared step made once.
void determine_colors(cube& c, int m, const class_ranks& cr);
// The last step of determine_colors: the cube's facelets and letters from
// the colours in sc_clr (the centres' colours a permutation); rewrites
// clr_map and clr_chr.
void cube_of_colours(cube& c);

// Two raw values of a channel that differ by no more than noise_floor of
// the larger are one value to the sensor: its last two bits, plus under 1%
// for the jitter of its gain. (Real scans of different colours lie several
// times further apart, also in poor light.)
constexpr int64_t noise_floor(int64_t v)
{
    return 2 + v / 128;
}

// Why a classification does not show six colours: two readings of one class
// in different groups tied on the measure that split them (`key`, a
// sort_key), so that the order the readings came in decided; or, with key -1,
// of different colours but one value to the sensor in every channel.
struct colour_fault {
    const char* what; // "tie" or "noise"
    int cls; // 0 centres, 1 corner facelets, 2 edge facelets
    int key;
    int x, y; // the two readings
};
// True when method m (0..11), with the measures in place, ranks centres,
// corner facelets and edge facelets into six groups each without the order
// of the readings deciding the cube: no cut between two groups ties on the
// measure that makes it, or a single one does, between two readings alone,
// and with those two the other way round the method gives the same cube or
// none with valid pieces (a blank or grey scan ties at every cut). Otherwise
// false, with the first tie in f. May rewrite the classification tables.
bool classes_apart(int m, colour_fault& f);
// True when, in each class of readings, any two that cube c gives different
// colours (a facelet its value, a centre its own face) differ by more than
// noise_floor in some channel of r, g, b; otherwise false with the first
// such pair in f.
bool colours_apart(const cube& c, colour_fault& f);

// The tries of a scan: attempt a (0..48) classifies with calibration
// attempt_cal(a) and method attempt_method(a): 4 calibrations x 12 methods,
// then calibration 0 with method 0 once more.
constexpr int n_methods = 12;
constexpr int n_attempts = 49;
constexpr int no_try = -1; // a try that stands for none
constexpr int attempt_cal(int a)
{
    return a / n_methods % 4;
}
constexpr int attempt_method(int a)
{
    return a % n_methods;
}

// The tries that vote on a scan's cube: 0..47 (try 48 repeats try 0 and
// never counts twice).
constexpr int n_voting = 48;

// Tries 0..47 of one scan. A try's cube is its 48 facelets after the piece
// check's repairs; letters are never compared, as a consistent renaming of
// two colours (red read as orange on every red and orange facelet and on both
// centres) leaves the facelets, and so the moves, unchanged.
//
// A valid try (valid pieces and positions) scores 2 when its piece check
// repaired nothing and 1 when it repaired a facelet: tries that misread red
// and orange together mostly need a repair to make valid pieces, the ones
// that read the cube right mostly need none. A cube's support is the sum of
// the scores of the tries that give it.
struct scan_tries {
    // The distinct cubes with valid pieces, in the order first met.
    struct cube_entry {
        uint8_t facelet[n_faces][n_positions];
        bool positions; // valid_positions(), asked once per cube
        int first; // the first try that gave it
        int tries; // the valid tries that give it (0 when its positions are not)
        int clean; // of those, the ones whose piece check repaired nothing
        int support; // their scores: 2 * clean + (tries - clean)
    };
    cube_entry cubes[n_voting];
    int n_cubes = 0;
    static constexpr int no_cube = -1;
    int cube_of[n_voting]; // each try's entry in cubes, no_cube without valid pieces
    bool repaired[n_voting]; // the piece check changed a facelet (tries with valid pieces)
};

// A valid try's score, and the most one try adds to a cube's support.
constexpr int clean_score = 2;
constexpr int repaired_score = 1;

// Runs tries 0..47 on the readings in r, g, b (their measures and rgbcal
// already computed), c holding each classification in turn. With stop_early
// it stops once no later try can change the verdict (by the rule of
// last_try, each try not run counted as a clean one for any cube): the tries
// not run count as having no valid pieces, so the supports are then only
// those of the tries run.
void run_tries(scan_tries& st, cube& c, bool stop_early, bool last_try);

// One try as a tool that shows every try sees it: its number, its cube as
// classified (before the piece check), c after the piece check (facelets and
// letters), and the product's two checks (positions only asked after valid
// pieces).
struct try_seen {
    int attempt;
    const uint8_t (*classified)[8];
    const cube& c;
    bool pieces, positions;
};
using try_hook = void (*)(void* ctx, const try_seen& t);

// run_tries without stop_early that also shows every try, 48 included, to
// hook: the piece check then runs on every classification, as the tool
// shows it, even one that lacks an edge (which the daemon's path skips).
void run_tries(scan_tries& st, cube& c, bool last_try, try_hook hook, void* ctx);

// What the tries make of a scan. Tries are numbered as above; no_try stands
// for none. support(X) is the weighted support of cube X; the best cube, X*, has
// the most (ties: the one met first).
struct scan_verdict {
    int first_valid = no_try; // A1, the first valid try
    int second_valid = no_try; // A2, the next one
    bool second_agrees = false; // A2 gives A1's cube
    int best = no_try; // the first try of X*
    int rival = no_try; // the first try of the best-supported cube other than X*
    int n_valid = 0; // valid tries
    int first_pieces = no_try; // the first try with valid pieces
    // Of each try: its score (0 when not valid), and its cube's support and
    // valid tries (0 for a try not valid and for try 48).
    int score[n_attempts] = {};
    int support[n_attempts] = {};
    int tries[n_attempts] = {};
    // The try whose cube is taken, no_try for none. Before the third scan in a
    // row: A1, when A2 gives the same cube, that cube's support is above
    // every other cube's and one of its valid tries needed no repair. From
    // the third on: the first try of X*.
    int taken = no_try;
    // Valid tries that do not vouch for one cube before the third scan: the
    // cube then holds A1's for the cube report, and command 6 answers 7.
    bool refused = false;
    // Why, the first of the conditions above that fails.
    enum doubt_kind {
        doubt_none,
        doubt_alone, // no valid try after A1
        doubt_differ, // A2 gives another cube
        doubt_support, // another cube has as much support
        doubt_repaired, // every valid try giving A1's cube needed a repair
        doubt_pieces, // the piece reading contradicts the cube taken (vetoed)
    } doubt
        = doubt_none;
    // The try that shows the six colours of the cube handed on (the one
    // taken; from the third scan on, without one, the first with valid
    // pieces, or try 0 for the vote over the last scans): the first try of
    // that cube whose ranks no tie decides; no_try when none is handed on.
    int apart = no_try;
    // Why the scan shows no cube, empty when it may: a reading outside the
    // sensor's range, or a cube handed on whose tries all rank by a tie, or
    // whose readings of different colours are one value to the sensor. Such
    // a scan is never taken (taken no_try), on any try: command 6 answers 7.
    char no_colours[160] = {};

    // The piece reading's opinion, read once per scan from the raw readings
    // (colour/pieces.h). Confident: its cube is solvable and the next-best
    // whole cube costs at least piece_rule.gap more.
    struct piece_opinion {
        uint8_t facelet[n_faces][n_positions] = {}; // the piece cube
        int cost = 0, gap = 0;
        bool solvable = false, confident = false;
        // The worst facelet: how much more its colour in the piece cube
        // costs than the colour it reads nearest. A cube with a piece
        // missing or doubled (a defect, or two readings exchanged) reads
        // whole only with some facelets far from their colours.
        int misfit = 0;
        // The try whose cube the tries would take (no_try: none) and that
        // cube's piece cost (-1: none).
        int tried = no_try, tried_cost = -1;
        // The third scan's choice by piece cost: the most supported cube's
        // first try and cost, when a cheaper valid cube was taken instead
        // (-1 otherwise).
        int supported = no_try, supported_cost = -1;
    } piece;
    // The veto: a confident piece cube unlike the cube the tries would take,
    // which costs at least piece_rule.margin more. Before the third scan the
    // scan is then refused (doubt_pieces); from the third on nothing is
    // taken and command 6 answers 5.
    bool vetoed = false;
    // The third scan, with no try giving valid pieces, took the confident
    // piece cube in place of the vote over the last three scans: only when
    // every facelet fits it (misfit at most piece_fit).
    bool piece_filled = false;
};

// When the piece reading is trusted: the confidence (gap) it needs, and how
// much more than the piece cube a contradicted cube must cost for the veto.
// Both in the piece model's cost units (colour/pieces.h). Fixed for the
// daemon; benches set other values to study them.
struct piece_thresholds {
    int gap;
    int margin;
};
constexpr int piece_gap = 40, piece_margin = 80;
constexpr int piece_fit = 128;
extern piece_thresholds piece_rule; // {piece_gap, piece_margin}

// The verdict on tries run by run_tries; last_try from the third scan in a row.
scan_verdict judge_tries(const scan_tries& st, bool last_try);

// The verdict with the piece reading p of the same scan as a second opinion.
// With a confident p, the third scan takes the valid cube of least piece
// cost (ties: the one met first) rather than the most supported one, and
// with no try giving valid pieces the piece cube itself (piece_filled, when
// it fits). Then, on any scan, the veto. A third scan judged with a
// confident p needs all 48 tries run (run_tries without stop_early).
scan_verdict judge_scan(const scan_tries& st, const piece_read& p, bool last_try);

// Reads the scan from the file at path (command 6: the data file), runs
// tries 0..47 and judges
// them. A taken try prints "Valid: %d" and leaves its cube, measures and
// classification tables; a refused scan (silent: the caller reports it with
// print_doubtful) leaves those of A1, a vetoed one those of the try
// vetoed. With no valid try it prints the BRIGHT line and the readings
// uncalibrated and in every calibration; the cube then
// holds try 0's classification (the same as try 48), or on the last try the
// confident piece cube ("Piece reading: no valid attempt, ..."), or else that
// of the first try with valid pieces ("Valid pieces: %d", BRIGHT and that
// calibration again). A scan that shows no six colours (no_colours) prints
// "No six colours: <why>" and the raw readings instead, and leaves the
// classification of the try that shows its colours apart, or of try 0. The
// piece reading is read before the tries, on the raw readings; a third scan
// that takes a cheaper cube than the most supported one says so in a "Piece
// reading: ..." line before "Valid: %d". Fatal on a missing file
// ("read_rgb_colors: unable to open file") or a short or malformed scan
// ("fscanf(3) failed").
scan_verdict read_rgb_colors(cube& c, bool last_try, const char* path);

// The log of a refused or vetoed scan: why its valid tries do not vouch for
// its first one's cube (a "Doubtful scan: ..." line, and for a cube whose
// support falls short a second one with the weighted supports), or for a
// veto the piece costs of the cube contradicted and of the piece cube (a
// "Piece reading: ..." line); then the raw readings as set_colors(nullptr,
// true) prints them, which leaves the measures uncalibrated.
void print_doubtful(const scan_verdict& v);

// The last three scans of a cube, kept by the caller between scan commands:
// newest a plain copy of the latest, mid and old the two before it, turned
// by scan_tilt once and twice so that a robot that rescans after tilting the
// cube lines up facelet by facelet.
struct scan_history {
    cube& newest;
    cube& mid;
    cube& old;
    // Whether each showed six colours (newest, mid, old): a scan that did not
    // is no cube, and no vote may count it.
    bool (&colours)[3];
};

// What command 6 does with a scan.
enum scan_outcome {
    scan_taken, // a cube to be solved
    scan_doubtful, // refused: the valid tries do not vouch for one cube, or the piece reading vetoed it
    scan_invalid, // no valid try (before the third scan), no valid pieces, or no six colours
    scan_vetoed, // a third scan whose cube the piece reading vetoed: response 5
};

// The whole outcome of one scan: what happens to it, the verdict of its
// tries (the support figures and the reasons the log names), and whether the
// cube comes from the vote over the last three scans.
struct scan_decision {
    scan_outcome outcome = scan_invalid;
    scan_verdict verdict;
    bool voted = false;
};

// Command 6's decision on the scan in the file at path, c the work cube and
// h the history (last_try from the third scan in a row): reads and judges it
// (read_rgb_colors), ages h (the new scan becomes its newest), prints the
// cube, and on a third scan with no valid try, no valid pieces and no piece
// cube, votes over h. A cube taken without every piece there once is a
// scan error. A doubtful or vetoed scan prints why (print_doubtful). Left
// to the caller: for a doubtful or invalid scan the cube report and "Scan
// error?"; for a cube taken the solve; for a veto the empty move list.
scan_decision decide_scan(cube& c, scan_history h, bool last_try, const char* path);

// The vote of a third failing scan: where the two older scans of h agree, c
// takes their value, elsewhere the newest's. Prints the three scans and c.
void vote_scans(cube& c, const scan_history& h);
