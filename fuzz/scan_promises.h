// What a caller of the scan reader and of command 6 may rely on, checked
// (CHECK) against what one input made them do. How an input reaches them
// (files, selector bytes) is fuzz_entry.cpp's; these only judge the outcome.
#pragma once

#include "colour/colour.h"
#include "cube/cube.h"
#include "host/commands.h"

// The reader's verdict v on the scan whose raw readings stand in r, g, b, and
// the cube c it left (last_try from the third scan in a row):
// - the fate: a reading outside the sensor's range shows no cube; a scan that
//   shows none is never taken, vetoed, confirmed or completed; a scan with a
//   valid try is taken, refused (only before the third scan), vetoed,
//   confirmed or completed, one of them;
// - which cube: before the third scan the first valid try's, exactly when the
//   next valid try gives the same cube, no other cube has as much support and
//   one of its valid tries needed no repair; from the third on the cube with
//   the most support, or with a confident piece reading the valid cube of
//   least piece cost (ties: the one met first either way);
// - the veto: exactly when the piece cube can be solved, its confidence is at
//   least piece_rule.veto and the cube chosen is another, costing at least
//   piece_rule.margin more (before the third scan piece_rule.doubt); or,
//   from the third scan on, when the piece cube cannot be solved, its
//   confidence is at least piece_rule.veto and the cube chosen is not its
//   nearest solvable cube;
// - the piece cube in place of the tries, when every facelet fits it (misfit
//   at most piece_rule.fit): before the third scan when the tries choose no
//   cube and nothing is vetoed, at a confidence of piece_rule.confirm
//   (confirmed); from the third on when no try is valid, confident
//   (completed); or, on either, when the cube handed on puts readings within
//   the noise into different colours, at those confidences;
// - the cube left: the one taken (every piece, solvable), refused or vetoed,
//   the piece cube confirmed or completed, the first with valid pieces on the
//   last try, else try 0's (or, with no six colours, the try that shows its
//   colours); always facelets 0..5 and the six letters;
// - a cube handed on shows six colours (readings in range, groups the
//   measures split but for a lone tie, colours apart by more than the noise).
// All 48 tries are run again here, so an early stop of the reader that
// changes its verdict fails too. Rewrites the colour tables.
void check_verdict(const scan_verdict& v, bool last_try, const cube& c);

// What one command 6 showed: its answer, the scan count before it, and
// whether its data file held the solver's own result rather than a scan.
struct answer_seen {
    int rsp;
    int tries_before;
    bool not_a_scan;
};

// The answer's promises, st the solver state after the command and goal the
// state the stored pattern makes from a solved cube (solved without one):
// the answer is 3, 5 or 7; 7 counts the scan (up to last_scan_try), but not a
// data file that was no scan, and leaves the cube report of the work cube in
// the data file; 3 and 5 set the count to 0 and leave the move list of the
// work cube, a cube with every piece; with 3 that list takes the cube taken
// (the newest scan, or the vote over the last three) to goal; with 5 the list
// is empty (the robot must not turn a cube the pieces contradict) or does not
// end solved.
void check_answer(const answer_seen& a, const solver_state& st, const cube& goal);
