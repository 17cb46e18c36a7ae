// What the tries of one scan make of it: the tries' numbering and the
// verdict with its reasons, the figures a log line or a page shows.
#pragma once

#include <cstdint>

#include "cube/face_map.h"

// The tries of a scan: attempt a (0..48) classifies with calibration
// attempt_cal(a) and method attempt_method(a): 4 calibrations x 12 methods,
// then calibration 0 with method 0 once more.
constexpr int n_methods = 12; // the rows of method_table (colour/colour.h)
constexpr int n_calibrations = 4; // the white balances of a scan
constexpr int n_voting = n_calibrations * n_methods; // 48
constexpr int n_attempts = n_voting + 1; // 49
constexpr int no_try = -1; // a try that stands for none
constexpr int attempt_cal(int a)
{
    return a / n_methods % n_calibrations;
}
constexpr int attempt_method(int a)
{
    return a % n_methods;
}
// Try a is the first of its calibration's run of methods.
constexpr bool calibration_starts(int a)
{
    return attempt_method(a) == 0;
}
// The tries that vote on a scan's cube are 0..47 (n_voting): try 48
// repeats try 0 and never counts twice.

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
    // whole cube costs at least piece_rule.gap more. Fits: every facelet's
    // cost over its nearest colour at most piece_rule.fit.
    struct piece_opinion {
        uint8_t facelet[n_faces][n_positions] = {}; // the piece cube
        int cost = 0, gap = 0;
        bool solvable = false, confident = false, fits = false;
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
    // The veto: a solvable piece cube of confidence at least piece_rule.veto,
    // unlike the cube the tries would take, which costs at least
    // piece_rule.margin more (before the third scan piece_rule.doubt); from
    // the third scan on also a piece cube that cannot be solved, of that
    // confidence, when the tries' cube is not its nearest solvable one. Before the third scan the scan is
    // then refused (doubt_pieces); from the third on nothing is taken and command 6 answers 5.
    bool vetoed = false;
    // Before the third scan in a row, a scan that the tries refuse (doubtful,
    // or no valid try) took the piece cube: solvable, confidence at least
    // piece_rule.confirm, every facelet fitting it (misfit at most
    // piece_rule.fit). Never a vetoed scan.
    bool confirmed = false;
    // From the third scan on, with no valid try, the confident piece cube
    // was taken when every facelet fits it: in place of the vote over the
    // last three scans, and of a try whose pieces are whole but cannot be
    // solved.
    bool completed = false;
    // A confirmed or completed scan whose tries' cube put readings that are
    // one value to the sensor into different colours: that try is no valid
    // try, and the scan, whose piece cube is trusted, still shows a cube.
    bool colours_by_pieces = false;
};
