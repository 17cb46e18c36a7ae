// The two solving commands and the long-lived cubes they keep between
// commands. main() owns one solver_state for the life of the process.
#pragma once

#include "colour/decide.h"
#include "cube/cube.h"

// The scan command that is the last try: the third in a row without a solve.
constexpr int last_scan_try = 3;

struct solver_state {
    cube scramble_cube; // always holds the random state the next command 4 uses
    cube work_cube; // the cube being solved; after a command, the state after its moves
    // The last three scans: hist_new a plain copy of the newest, hist_mid and
    // hist_old the two before it, re-oriented once and twice so that a robot
    // that rescans after tilting the cube lines up facelet by facelet.
    cube hist_new, hist_mid, hist_old;
    bool hist_colours[3] = {}; // whether each of them showed six colours
    int scan_tries = 0; // scan commands since the last one that reached a solve, 0..last_scan_try
};

// Start-up preparation, in order: the stage move tables, nsrand() and the
// cubes, the breadth table between "Generating table..." and "Done", the
// first scramble.
void prepare_solver(solver_state& st);

// Command 4: answers 3 with the solution of a random state.
void cmd_scramble(solver_state& st);

// Command 6 up to the solve, on the scan's 162 readings: counts the try
// (last_try from the third in a row) and takes colour's decision on the scan
// (decide_scan, which ages the history and votes over it). For a scan
// refused or invalid it writes the cube report and prints "Scan error?"
// (response 7 follows).
scan_outcome take_scan(solver_state& st, const int (&values)[n_scan_values]);

// Command 6: classifies the scan in the data file, solves it (to the stored
// pattern when one is set) and answers 3 (solved), 5 (moves written but the
// cube did not end solved, or an empty move list for a third scan the piece
// reading vetoed) or 7 (no valid cube, or one the scan cannot vouch for:
// cube report).
void cmd_scan(solver_state& st);

// Turns the work cube so that solving it yields moves that end in the stored
// pattern instead of the solved state.
void apply_pattern(cube& c);
