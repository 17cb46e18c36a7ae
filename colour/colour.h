// Colour recognition: from 54 raw RGB readings of a scan to a cube state.
//
// Readings are numbered i = 9*f + k: face f (0..5 = F D B U R L), k = 0..7 the
// facelet position on that face (even corners, odd edges) and k = 8 the centre.
// Measures use 999 as 1.0 and integer divisions truncating toward zero.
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

#include "cube/cube.h"

constexpr int n_readings = 54;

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
extern int clr_map[6];
extern char clr_chr[6];
// The four white-balance gains of the current scan (999 = 1.0).
extern rgb_t rgbcal[4];
// Cleared at every scan and set nowhere; shown first on the BRIGHT line.
extern bool bright_orange;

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
// Classifies centres, corner and edge facelets with method m (0..11) and fills
// the cube's facelets and letters; also rewrites clr_map and clr_chr.
void determine_colors(cube& c, int m);

// The tries of a scan: attempt a (0..48) classifies with calibration
// attempt_cal(a) and method attempt_method(a): 4 calibrations x 12 methods,
// then calibration 0 with method 0 once more.
constexpr int n_methods = 12;
constexpr int n_attempts = 49;
constexpr int attempt_cal(int a)
{
    return a / n_methods % 4;
}
constexpr int attempt_method(int a)
{
    return a % n_methods;
}

// What read_rgb_colors made of a scan. Attempts are numbered as above; -1
// stands for none.
struct scan_verdict {
    // The first attempt whose cube had valid pieces and solvable positions.
    int first_valid = -1;
    // The next such attempt after first_valid, looked for only when the scan
    // is not the last try; -1 when there is none or it was not looked for.
    int second_valid = -1;
    // The scan cannot be vouched for: not the last try, and the first two
    // fully valid attempts gave different cubes or there was no second one.
    // The cube then holds the first valid attempt's cube, which must not be
    // solved: command 6 answers a scan error.
    bool refused = false;
};

// Reads the scan from the data file (dat_fname) and tries up to 49
// calibration and method pairs until the cube has valid pieces and
// positions, printing diagnostics when none does. On the last try the first fully valid attempt is taken; on
// an earlier one the tries go on to the next fully valid attempt, and the scan
// is taken ("Valid: %d" with the first attempt) only when both give the same
// cube, facelets and letters; otherwise it is refused, silently: the caller
// reports it (print_doubtful). After a scan with a fully valid attempt the
// cube, the measures and the classification tables are those of the first
// one. Fatal on a missing file ("read_rgb_colors: unable to open file") or a
// short or malformed scan ("fscanf(3) failed").
scan_verdict read_rgb_colors(cube& c, bool last_try);

// The log of a refused scan: which attempts disagree (or that no second one
// held), then the raw readings as set_colors(nullptr, true) prints them,
// which leaves the measures uncalibrated.
void print_doubtful(const scan_verdict& v);
