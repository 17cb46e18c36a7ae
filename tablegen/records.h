// From the best sequences to a stage's packed table (the format is in
// solver/mtab.h), with the checks every table passes before it is written.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "solver/cube_idx.h"
#include "solver/mtab.h"
#include "tablegen/join.h"
#include "tablegen/record_counts.h"

namespace tablegen {

// Seconds on a steady clock, for the progress lines.
double now();

// The generators of the stages; each fills out with its stage's table.
bool small_stage(int s, int threads, std::vector<unsigned char>& out);
// ckpt: the checkpoint file to resume from and save to; empty for none.
bool stage3(int threads, const std::string& ckpt, std::vector<unsigned char>& out);

// The moves of a best sequence; returns their number.
inline int sequence(const best_t& b, int* mv)
{
    int la = (b.d + 1) / 2, lb = b.d / 2;
    unpack(b.a, la, mv);
    unpack(b.b, lb, mv + la);
    return b.d;
}

// Packs stage s's records into out, applying each to cube_of(i), a cube with
// the earlier stages home and stage-s index i, and comparing the records per
// length with the known figures.
template <class F>
bool encode(int s, const std::vector<best_t>& best, std::vector<unsigned char>& out, F cube_of)
{
    int nb = mtb[s], sz = sm.sz[s];
    out.assign(size_t(sz - 1) * nb, end_byte); // unused nibbles are end marks
    int counts[max_record_length + 1] = {};
    for (int i = 1; i < sz; i++) {
        const best_t& b = best[i];
        if (b.d > 2 * nb - 1 || b.d > max_record_length) {
            fprintf(stderr, "gen_tables: stage %d index %d has no sequence\n", s, i);
            return false;
        }
        int mv[2 * max_half];
        int n = sequence(b, mv);
        unsigned char* p = &out[size_t(i - 1) * nb];
        cube c = cube_of(i);
        for (int k = 0; k < n; k++) {
            int f = move_face(mv[k]), t = move_turn_code(mv[k]);
            if (k == 0) {
                p[0] = uint8_t(mv[0]);
            } else {
                int pf = move_face(mv[k - 1]);
                if (f == pf) {
                    fprintf(stderr, "gen_tables: stage %d index %d turns a face twice\n", s, i);
                    return false;
                }
                int v = move_of_code(f < pf ? f : f - 1, t); // the face before is skipped
                unsigned char& byte = p[(k + 1) / 2];
                byte = (k & 1) ? uint8_t((byte & 0xf0) | v) : uint8_t((byte & 0x0f) | (v << 4));
            }
            c.rot(f, code_turn(t));
        }
        cube_idx x(c, identity());
        for (int e = 0; e <= s; e++)
            if (x.index(e) != 0) {
                fprintf(stderr, "gen_tables: stage %d index %d: record does not solve\n", s, i);
                return false;
            }
        counts[n]++;
    }
    bool ok = true;
    for (int d = 1; d <= max_record_length; d++) {
        if (counts[d] || record_counts[s][d])
            printf("stage %d: %2d moves: %6d records\n", s, d, counts[d]);
        ok &= counts[d] == record_counts[s][d];
    }
    if (!ok)
        fprintf(stderr, "gen_tables: stage %d: records per length differ from the known figures\n", s);
    return ok;
}

} // namespace tablegen
