// Command 6's decision on one scan: what the host hands colour (the
// readings, the history of the last scans) and what it gets back (the
// outcome, with the verdict and its reasons for a tool that shows them). The
// steps, their work arrays and sort keys are colour/colour.h's.
#pragma once

#include <cstdint>

#include "colour/verdict.h"
#include "cube/cube.h"
#include "cube/readings.h"

// Colour numbers of the classification: 0 red, 1 blue, 2 orange, 3 green,
// 4 white, 5 yellow, one a face; clr_letters holds their letters in that
// order (a cube report's letters before any scan, the first content of
// clr_chr).
constexpr int n_colours = 6;
constexpr char clr_letters[] = "rbogwy";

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

// What a tool that explains a scan asks of its decision besides the
// outcome: every try shown to hook (with ctx), and the scan's piece reading
// (colour/pieces.h) into pieces when not null. With a hook every try is run,
// none stops early; the decision is the same.
struct piece_read;
struct scan_watch {
    try_hook hook;
    void* ctx;
    piece_read* pieces;
};

// Command 6's decision on the scan whose 162 readings are `values` (the
// data file's order, any int), c the work cube and h the history (last_try
// from the third scan in a row): classifies and judges the readings
// (judge_readings, colour/colour.h), ages h (the new scan becomes its
// newest), prints the cube, and on a third scan with no valid try, no valid
// pieces and no piece cube, votes over h. A cube taken without every piece
// there once is a scan error. A doubtful or vetoed scan prints why
// (print_doubtful). Left to the caller: for a doubtful or invalid scan the
// cube report and "Scan error?"; for a cube taken the solve; for a veto the
// empty move list. A watch (none for the daemon) sees every try and the
// piece reading.
scan_decision decide_scan(cube& c, scan_history h, bool last_try, const int (&values)[n_scan_values],
    const scan_watch* watch = nullptr);
