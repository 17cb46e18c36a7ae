// What tqxscan knows about one scan: its 162 raw readings, where they came
// from, and what the solver's own colour code makes of them in each of the 49
// tries. The decision is colour's own (decide_scan), as the daemon takes it;
// the only thing computed here is explanation (which pieces are missing, why
// an arrangement cannot be solved, where a plot's groups meet).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "colour/colour.h"
#include "colour/pieces.h"

namespace scanview {

// A scan as found in an input file.
struct scan_source {
    std::string file; // the input file's path
    int line = 0; // line of the readings' first face in a log, 0 for a scan file
    int scan_no = 0; // the scan's number among the log's scan commands, 0 for a scan file
    std::string verdict_line; // a log's own words about the scan (empty for a scan file)
    std::string answer; // what the daemon answered in the log ("Scan error?", "Solved", ...)
    bool have_log_cal = false; // the log printed the four calibrations
    rgb_t log_cal[4] = {};
    int raw[n_scan_values] = {}; // red, green, blue of reading 0, then reading 1, ...
};

// Reads a scan file: 162 integers separated by white space, anything after
// them ignored. False with a reason when the file is short or malformed.
bool read_scan_file(const std::string& path, scan_source& s, std::string& why);
// Takes every scan whose raw readings a daemon log holds. False with a
// reason when it holds none (or a block of readings is damaged).
bool read_log(const std::string& path, std::vector<scan_source>& scans, std::string& why);
// A scan file starts with a number; anything else is taken for a log.
bool looks_like_scan(const std::string& path);

// One try: calibration and method, the product's two checks, and the cube it
// gave (after the corner repairs of the piece check).
struct try_result {
    bool pieces = false; // cube::valid_pieces()
    bool positions = false; // cube::valid_positions(), only asked after valid pieces
    int repairs = 0; // corner facelets the piece check changed
    char letter[n_readings] = {}; // the colour letter of every reading after the checks
    // The face every reading's colour belongs to (a centre: its own face):
    // the try's cube, which letters do not change.
    uint8_t face[n_readings] = {};
    // Of tries 0..47 (0 when not valid, and for try 48): its score, 2 when
    // the piece check repaired nothing and 1 when it repaired; its cube's
    // support, the scores of the valid tries that give it; and their number.
    int score = 0;
    int support = 0;
    int cube_tries = 0;
};

struct problem {
    std::string kind; // "missing", "doubled", "impossible", "mirrored", "repair", "twist", "flip", "parity",
                      // "blank", "log"
    std::string text;
};

struct scan_analysis {
    int raw[n_scan_values] = {};
    rgb_t maxima = {1, 1, 1};
    rgb_t cal[4] = {};
    try_result tries[n_attempts];
    // The daemon's decisions, by its own code, on these readings sent three
    // times in a row: the first scan's (the second is the same) and the
    // third's, each verdict with the piece reading's opinion and the
    // no-six-colours rule.
    scan_verdict verdict, third;
    scan_outcome outcome = scan_invalid, third_outcome = scan_invalid;
    bool third_voted = false; // the third scan's cube is the vote over the three
    piece_read pieces; // the piece reading of the scan (colour/pieces.h)
    int shown_cost = 0; // the piece cost of shown_cube
    int first_valid = no_try; // first try with valid pieces and positions
    int next_valid = no_try; // the second such try among 0..47
    // Before the third scan in a row the daemon takes the first valid try
    // only when the next one gives its cube, that cube has the most support
    // and one of its tries needed no repair, and the piece reading does not
    // veto it; otherwise it answers 7.
    bool refused = false;
    int first_pieces = no_try; // first try with valid pieces
    int n_valid = 0, n_pieces = 0; // tries fully valid, tries with valid pieces
    int shown = n_attempts - 1; // the try the page shows: first_valid, else first_pieces, else the last
    int differs = 0; // facelets the first and the next valid try read differently
    bool blank = false; // all 54 readings equal
    // The shown try's calibrated channels and measures, by reading.
    int cr[n_readings] = {}, cg[n_readings] = {}, cb[n_readings] = {};
    int hue[n_readings] = {}, sat[n_readings] = {}, light[n_readings] = {};
    char letter[n_readings] = {}; // its classes, before the piece check
    cube shown_cube; // after the piece check's repairs
    std::vector<problem> problems;
};

// Takes the daemon's decisions on the readings and runs the 49 tries. The
// solver's tables must be prepared (prepare_tables) before, as the
// arrangement check solves the cube.
void analyse(const int raw[n_scan_values], scan_analysis& a);
// Adds the problems of the log's own record of the scan (calibrations that
// differ from the ones computed here).
void check_against_log(const scan_source& s, scan_analysis& a);

// The cube as 6 groups of 8 face letters (faces F D B U R L, positions 0..7).
std::string cube_letters(const cube& c);
// One line: the accepted try, or why the daemon refuses the scan, none held
// or the readings show no six colours, and the cube.
std::string summary(const scan_analysis& a);
// What decided a verdict, as the page's attributes name it: "tries",
// "by-cost", "confirmed", "completed", "vetoed" or "none".
std::string decided_name(scan_decider d);
// What the third scan in a row does with these readings, as a clause
// ("which takes try 25", "which is vetoed: 5, no moves").
std::string third_scan(const scan_analysis& a);

// The page: one self-contained HTML file (inline SVG and CSS, no script).
std::string page(const scan_source& s, const scan_analysis& a);

// The six colour classes: a class letter, the name the problems call it by
// and the page's display colour (#rrggbb).
struct colour_class {
    char letter;
    const char* name;
    const char* fill;
};
inline constexpr colour_class colour_classes[6]
    = {{'r', "red", "#d42a20"}, {'b', "blue", "#1d5ad0"}, {'o', "orange", "#f28a12"},
        {'g', "green", "#1f9c48"}, {'w', "white", "#f4f4f4"}, {'y', "yellow", "#f2e022"}};
// What a letter of no class shows.
inline constexpr colour_class no_class = {'?', "?", "#808080"};

inline const colour_class& class_of(char letter)
{
    for (const colour_class& c : colour_classes)
        if (c.letter == letter)
            return c;
    return no_class;
}
// Display colour of a class letter (r b o g w y), as #rrggbb.
inline const char* class_fill(char letter)
{
    return class_of(letter).fill;
}
// Raw reading i painted as the page paints it: each channel scaled to the
// scan's largest reading of that channel.
void raw_paint(const scan_analysis& a, int i, int rgb[3]);
// Calibrated reading i painted as the page paints it (999 = full).
void cal_paint(const scan_analysis& a, int i, int rgb[3]);

// Page geometry, shared with the tests that look at a rendered page.
constexpr int page_width = 1180;

} // namespace scanview
