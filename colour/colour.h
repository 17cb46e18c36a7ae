// Colour recognition: from 54 raw RGB readings of a scan to a cube state;
// the steps, their work arrays and sort keys. What the host needs is
// colour/decide.h.
//
// Readings are numbered i = 9*f + k: face f (0..5 = F D B U R L), k = 0..7 the
// facelet position on that face (even corners, odd edges) and k = 8 the centre.
// Measures use 999 as 1.0 (measure_one) and integer divisions truncating
// toward zero.
// Colour numbers: colour/decide.h.
//
// Readings are meant to be non-negative sensor values of a few hundred, but
// every int is accepted: products that could overflow are taken in 64 bits and
// results that would not fit an int are clamped, so absurd input only gives an
// absurd (invalid) classification, never undefined behaviour.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>

#include "colour/decide.h"
#include "colour/pieces.h"
#include "colour/verdict.h"
#include "cube/check.h"
#include "cube/cube.h"
#include "cube/readings.h" // reading_max and the readings' order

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
extern rgb_t rgbcal[n_calibrations];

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
// The classification methods. Each ranks a class's readings into six
// groups in two steps: the white group and the hue order of the other five
// (the ranking), then the split of the two lowest-hue groups, red and orange,
// which the hue order alone tells apart worst.
struct method_row {
    // White: key_pale, the n palest readings of the class; key_bright, the n
    // palest of its brighter half (sorted brightest first, then palest).
    sort_key white;
    // The ranking is the same as the row before it (same white): the tries
    // rank once for a run of such rows. false: ranks on its own.
    bool shared_ranking;
    // The measure that splits red from orange; key_hue: the hue order alone.
    sort_key red_orange;
};
constexpr method_row method_table[] = {
    {key_pale, false, key_hue},
    {key_pale, true, key_red_green},
    {key_pale, true, key_blue_green},
    {key_pale, true, key_red_blue},
    {key_pale, true, key_vivid},
    {key_pale, true, key_dark},
    {key_bright, false, key_hue},
    {key_bright, true, key_red_green},
    {key_bright, true, key_blue_green},
    {key_bright, true, key_red_blue},
    {key_bright, true, key_vivid},
    {key_bright, true, key_dark},
};
static_assert(sizeof method_table / sizeof method_table[0] == n_methods, "a row for every method");
// Whether the rows' shared rankings hold: the first ranks on its own, and a
// shared row whites as the row before it does.
constexpr bool shared_rankings_hold()
{
    if (method_table[0].shared_ranking)
        return false;
    for (int m = 1; m < n_methods; m++)
        if (method_table[m].shared_ranking && method_table[m].white != method_table[m - 1].white)
            return false;
    return true;
}
static_assert(shared_rankings_hold(), "a shared ranking is the one of the row before");
// The method m (0..n_methods - 1) as its row.
inline const method_row& method_of(int m)
{
    CHECK(0 <= m && m < n_methods);
    return method_table[m];
}

// Ranks the 6n reading indexes of list into six groups of n with method m:
// white, then by hue red, orange, yellow, green, blue; and writes each
// reading's colour to sc_clr.
void sort_colors(int* list, int m, int n);
// sort_colors in its two steps: the ranking (the white group and the hue
// order), then the red-orange split by m's measure and the colours written
// to sc_clr.
void rank_white_hue(int* list, int m, int n);
void split_red_orange(int* list, int m, int n);
// Classifies centres, corner and edge facelets with method m and fills the
// cube's facelets and letters; also rewrites clr_map and clr_chr.
void determine_colors(cube& c, int m);
// The ranking of all three classes of readings, as method m takes it.
struct class_ranks {
    int centre[6], corner[24], edge[24];
};
void rank_classes(class_ranks& cr, int m);
// determine_colors from ranks that rank_classes made with the measures in
// place and a method choosing white as m does (the same white in
// method_table): the same classification, the ranking made once.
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
// True when method m, with the measures in place, ranks centres,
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

// run_tries without stop_early that also shows every try, 48 included, to
// hook: the piece check then runs on every classification, as the tool
// shows it, even one that lacks an edge (which the daemon's path skips).
void run_tries(scan_tries& st, cube& c, bool last_try, try_hook hook, void* ctx);

// When the piece reading is trusted, in the piece model's cost units
// (colour/pieces.h): the confidence (gap) it needs to decide the third scan
// (its choice by cost, and its cube in place of the vote); for the veto,
// the confidence and how much more than the piece cube a contradicted cube
// must cost, from the third scan on (margin) and before it (doubt); the
// confidence that takes its cube in place of a first or second scan the
// tries refuse; and the worst facelet a cube it takes may have (misfit).
// Fixed for the daemon; benches set other values to study them. The veto's
// and the confirm's were fitted on the harsh sensor model's fit seeds
// (docs/scan-quality.md). A doubt of 0 refuses a first or second scan whose
// tries' cube is not a solvable piece cube: a rescan is cheap beside a
// wrong "Solved".
struct piece_thresholds {
    int gap;
    int margin;
    int veto;
    int confirm;
    int fit;
    int doubt;
};
constexpr int piece_gap = 26, piece_margin = 80, piece_veto = 0, piece_confirm = 60, piece_fit = 128,
              piece_doubt = 0;
// {piece_gap, piece_margin, piece_veto, piece_confirm, piece_fit, piece_doubt}
extern piece_thresholds piece_rule;

// What decided a scan's cube, for the tools that show it: the tries alone,
// or the piece reading (confirmed, completed, by cost on the third scan,
// vetoed).
enum scan_decider {
    decided_none, // nothing taken, nothing vetoed
    decided_tries,
    decided_by_cost,
    decided_confirmed,
    decided_completed,
    decided_vetoed,
};
scan_decider decider_of(const scan_verdict& v);

// The verdict on tries run by run_tries; last_try from the third scan in a row.
scan_verdict judge_tries(const scan_tries& st, bool last_try);

// The verdict with the piece reading p of the same scan as a second opinion.
// With a confident p, the third scan takes the valid cube of least piece
// cost (ties: the one met first) rather than the most supported one, and
// with no valid try the piece cube itself (completed, when it fits). Then,
// on any scan, the veto. Before the third scan, a scan the tries refuse
// takes the piece cube when it is trusted enough (confirmed). A third scan
// judged with a confident p needs all 48 tries run (run_tries without
// stop_early).
scan_verdict judge_scan(const scan_tries& st, const piece_read& p, bool last_try);

// Classifies the 162 readings in values (the data file's order, any int)
// into r, g, b, runs tries 0..47 and judges them (with a watch's hook: every
// try, 48 included, none stopped early, each shown to it; a watch's pieces
// get the piece reading). A taken try prints
// "Valid: %d" and leaves its cube, measures and classification tables; a
// refused scan (silent: the caller reports it with print_doubtful) leaves
// those of A1, a vetoed one those of the try vetoed. With no valid try it
// prints the BRIGHT line and the readings uncalibrated and in every
// calibration; the cube then holds try 0's classification (the same as try
// 48), or on the last try the confident piece cube ("Piece reading: no valid
// attempt, ..."), or else that of the first try with valid pieces ("Valid
// pieces: %d", BRIGHT and that calibration again). A confirmed scan leaves
// the piece cube (with the letters of A1's classification, or of try 0's)
// and says so in a "Piece reading: confirmed ..." line: after the readings
// when no try was valid, else followed by the raw readings. A scan that
// shows no six colours (no_colours) prints "No six colours: <why>" and the raw readings
// instead, and leaves the classification of the try that shows its colours
// apart, or of try 0. The piece reading is read before the tries, on the raw
// readings; a third scan that takes a cheaper cube than the most supported
// one says so in a "Piece reading: ..." line before "Valid: %d".
scan_verdict judge_readings(
    cube& c, bool last_try, const int (&values)[n_scan_values], const scan_watch* watch = nullptr);

// The log of a refused or vetoed scan: why its valid tries do not vouch for
// its first one's cube (a "Doubtful scan: ..." line, and for a cube whose
// support falls short a second one with the weighted supports), or for a
// veto the piece costs of the cube contradicted and of the piece cube (a
// "Piece reading: ..." line); then the raw readings as set_colors(nullptr,
// true) prints them, which leaves the measures uncalibrated.
void print_doubtful(const scan_verdict& v);

// The vote of a third failing scan: where the two older scans of h agree, c
// takes their value, elsewhere the newest's. Prints the three scans and c.
void vote_scans(cube& c, const scan_history& h);
