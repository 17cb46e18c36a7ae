// One fuzz input through the readers of the exchange files: the colour scan
// (read_rgb_colors with its classification and validity checks) or the
// pattern (read_moves). Shared by the libFuzzer target and the regression
// test that replays stored inputs in the normal build.
//
// Input layout: byte 0 selects the reader (bit 0: 0 scan, 1 pattern; bit 1:
// last_try for the scan); the other bytes are the data file's content.
#pragma once

#include <cstddef>
#include <cstdint>

// What one input did.
enum fuzz_outcome {
    fuzz_empty, // no selector byte: nothing read
    fuzz_rejected, // the reader ended through error()
    fuzz_invalid, // a scan whose pieces are not valid
    fuzz_valid, // a scan with valid pieces
    fuzz_pattern, // a pattern stored
};

// Once per process: the solver's tables (the stage views and the breadth
// table, as the daemon's start-up builds them) and a private working
// directory for the data file. Returns false when the directory cannot be
// made.
bool fuzz_setup();

// Writes the data file and runs the selected reader on it. Also checks what
// the reader promises: a scan gives facelets 0..5, a permutation of the six
// letters and a verdict whose attempts fit the try; a cube handed on shows
// six colours (readings in the sensor's range, groups that the measures split
// but for a lone tie, colours apart by more than the noise); a stored pattern
// holds faces 0..5 and turns 1..3 (CHECK).
fuzz_outcome fuzz_one(const uint8_t* data, size_t size);

// The message of the last error() caught, empty when none.
const char* fuzz_last_error();
