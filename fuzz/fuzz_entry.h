// Fuzz inputs and what each does, shared by the libFuzzer targets and the
// regression test that replays stored inputs in the normal build.
//
// scan_fuzz (fuzz_one): the readers of the exchange files, the colour scan
// (read_rgb_colors, then judge_readings with its classification and validity
// checks) or the pattern (read_moves), and the scan-and-solve command run
// three times in a row. Byte 0 selects:
//   bit 0: 0 scan, 1 pattern (the other bits then play no part);
//   bit 1: last_try for a single scan;
//   bit 2: three commands 6 in a row on a solver state of their own, each
//          with its own data file: the rest of the input split at its first
//          two "#" into up to three scans, taken in turn (one part: the same
//          readings three times, as a robot whose sensor errs the same way);
//   bit 3: with bit 2, the pattern R U R' U' stored for those commands.
// The other bytes are the data file's content.
//
// cube_fuzz (fuzz_cube): one cube state through the piece check, the
// arrangement check and short solves. The input is 48 facelets, face by face
// in the order the cube stores them (48 to 53 bytes), or 54 readings, face by
// face with the centre ninth (54 bytes or more); the rest of the input plays
// no part, and fewer than 48 bytes name no state. "0".."5" are colours;
// any other byte gives a facelet value above 5. With centres, each face's
// centre names its colour, as a scan's classification does: the centres must
// be six different colours ("0".."5"), else the input names no state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What one input did.
enum fuzz_outcome {
    fuzz_empty, // no selector byte: nothing read
    fuzz_rejected, // the reader ended through error()
    fuzz_invalid, // a scan whose pieces are not valid
    fuzz_valid, // a scan with valid pieces
    fuzz_pattern, // a pattern stored
    fuzz_scans, // three commands 6 answered (fuzz_last_answers)
    fuzz_unreadable, // cube_fuzz: the input names no state
    fuzz_incomplete, // cube_fuzz: not every piece there, even after the repair
    fuzz_unsolvable, // cube_fuzz: every piece, but turns cannot solve it
    fuzz_solvable, // cube_fuzz: turns solve it
};

// Once per process: the solver's tables (the stage views and the breadth
// table, as the daemon's start-up builds them) and a private working
// directory for the data file. Returns false when the directory cannot be
// made.
bool fuzz_setup();

// Writes the data file and runs the selected reader on it, then checks what
// the reader promises (CHECK): a scan's verdict and the cube it leaves
// (check_verdict), a stored pattern of faces 0..5 and turns 1..3, and each
// command 6's answer (check_answer; both in fuzz/scan_promises.h).
fuzz_outcome fuzz_one(const uint8_t* data, size_t size);

// The message of the last error() caught, empty when none.
const char* fuzz_last_error();

// The answers of the last fuzz_scans input, e.g. "7 7 5"; empty when none.
const std::string& fuzz_last_answers();

// The cube state in the input through valid_pieces, valid_positions and
// solves at budgets 0 and 1 ms, checking what they promise (CHECK): the piece
// check answers whether every piece is there after its repairs, which change
// at most two corner facelets and only of a cube without every piece;
// valid_positions and the solves leave the facelets; a cube without every
// piece gets an empty list and is never solvable; any other gets a list of
// real turns that solves it exactly when valid_positions says so. Needs
// fuzz_setup.
fuzz_outcome fuzz_cube(const uint8_t* data, size_t size);
