// Files of the generator: tables written under a temporary name and renamed
// into place, and the checkpoint of stage 3, which lets an interrupted run
// resume at the pass after the last one saved.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tablegen/join.h"

namespace tablegen {

bool exists(const std::string& path);
bool read_file(const std::string& path, std::vector<unsigned char>& out);
// Writes path.tmp, syncs it, and renames it to path.
bool write_file(const std::string& path, const void* data, size_t n);

// A checkpoint file: a header saying what it was made from, then the best
// record so far of every index. made_from fingerprints the inputs the records
// depend on (the piece model, the index, the split into passes); a file
// whose header differs in anything is not used.
struct checkpoint {
    std::string path;
    int32_t passes = 0; // passes of a whole run
    int32_t half = 0; // moves per half sequence
    uint64_t made_from = 0;

    // Reads the records of a usable checkpoint into best (which has the size
    // they must have) and returns the passes it holds; returns 0, saying why
    // when a file is there, if there is none to use.
    int load(std::vector<best_t>& best) const;
    bool save(int done, const std::vector<best_t>& best) const;
};

} // namespace tablegen
