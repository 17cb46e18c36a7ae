// The packed move tables of stages 1..3: for every index i >= 1 of a stage,
// one shortest move sequence that brings the stage home while leaving the
// earlier stages home (faces in the plan's frame). Index 0 (home) has no
// record; record i-1 starts at byte (i-1)*nb. Stage 0 has no table: it is
// searched. `mtab` binds one stage to its data and decodes one record.
#pragma once

#include <cstdint>

#include "cube/check.h"
#include "cube/move_code.h"
#include "solver/solve_map.h"

// Record width in bytes per stage: room for 2*nb-1 moves (9, 13, 17); the
// longest stored sequences have 9, 12 and 16 moves.
constexpr int mtb[n_stages] = {1, 5, 7, 9};

// Compiled-in table data (solver/tables.S), (sz[s]-1) * mtb[s] bytes each.
extern const unsigned char mtd1[]; // 84671 records of 5 bytes: 423355
extern const unsigned char mtd2[]; // 32399 records of 7 bytes: 226793
extern const unsigned char mtd3[]; // 62207 records of 9 bytes: 559863
constexpr int mtd1_size = (stage1_size - 1) * mtb[1];
constexpr int mtd2_size = (stage2_size - 1) * mtb[2];
constexpr int mtd3_size = (stage3_size - 1) * mtb[3];

// Table data per stage: {none, mtd1, mtd2, mtd3}.
extern const unsigned char* const mtd[n_stages];

// Largest number of moves in any record (stage 3: 2*9-1 = 17).
constexpr int max_record_moves = 2 * mtb[3] - 1;
// Most moves the stages after the block add: the longest records of stages
// 1, 2 and 3.
constexpr int max_stage_moves = 9 + 12 + 16;

constexpr int no_record = 255; // byte 0 of an index with no stored sequence
constexpr int end_nibble = 15; // ends a record's moves; every later nibble is one too
constexpr int end_byte = 0xFF; // a byte of two end marks

// A record of nb bytes:
//
//   byte 0     byte 1      byte 2      ...  byte nb-1
//   +--------+-----+-----+-----+-----+     +-----+-----+
//   | move 0 | m2  | m1  | m4  | m3  | ... |m2nb-2|m2nb-3|
//   +--------+-----+-----+-----+-----+     +-----+-----+
//    3f + t   hi    lo    hi    lo
//
// Move 0 takes a whole byte: its move code (cube/move_code.h), 0..17, or 255
// for "no sequence". Move k >= 1 is in byte (k+1)/2, in the low nibble when k
// is odd and the high nibble when k is even: the move code of (f', turn),
// where the face is f' below the previous move's face and f'+1 from it on (a
// face never follows itself, so 15 values suffice). Nibble 15 ends the
// sequence, and every later nibble is 15 too; a full record has no end mark.

// Moves of the record at p, nb bytes wide, not marked 255: all 2*nb-1 but for
// the end marks, which fill the tail.
inline int record_length(const unsigned char* p, int nb)
{
    int n = 2 * nb - 1;
    for (int k = nb - 1; k >= 1; k--) {
        int v = p[k];
        if (v == end_byte) {
            n -= 2;
            continue;
        }
        if (v >> 4 == end_nibble)
            n--;
        break;
    }
    return n;
}

// The two moves of a record byte after byte 0, for each face of the move
// before the byte (and a seventh row for after an end mark): pair[face][byte]
// holds the low nibble's move code in bits 0..4, the high nibble's in bits
// 5..9 and the high nibble's face in bits 10..12. An end mark, and every move
// after one, decode to no_move with face 6.
constexpr int no_move = 31;
constexpr int end_face = n_faces; // the "face" of the move before, after an end mark
struct record_pairs {
    uint16_t pair[end_face + 1][256];
    constexpr record_pairs()
        : pair()
    {
        for (int prev = 0; prev <= end_face; prev++)
            for (int v = 0; v < 256; v++) {
                int lo = v & 15, hi = v >> 4;
                // Face f' of a nibble skips the face before it.
                int f0 = move_face(lo) < prev ? move_face(lo) : move_face(lo) + 1;
                int f1 = move_face(hi) < f0 ? move_face(hi) : move_face(hi) + 1;
                bool end0 = prev == end_face || lo == end_nibble, end1 = end0 || hi == end_nibble;
                int c0 = end0 ? no_move : move_of_code(f0, move_turn_code(lo));
                int c1 = end1 ? no_move : move_of_code(f1, move_turn_code(hi));
                pair[prev][v] = uint16_t(c0 | c1 << 5 | (end1 ? end_face : f1) << 10);
            }
    }
};
inline constexpr record_pairs rec_pairs;

// Move codes of moves 0..n-1 (1 <= n <= 2*nb-1) of the record at p into
// code[], which needs room for n + 1: a byte's two moves are decoded at once.
inline void record_codes(const unsigned char* p, int n, uint8_t* code)
{
    CHECK(p[0] < n_move_codes);
    code[0] = p[0];
    int face = move_face(p[0]);
    for (int k = 1; k < n; k += 2) {
        const unsigned w = rec_pairs.pair[face][p[(k + 1) / 2]];
        code[k] = uint8_t(w & 31);
        code[k + 1] = uint8_t(w >> 5 & 31);
        face = int(w >> 10);
    }
    CHECK(code[n - 1] < n_move_codes); // no end mark among the first n
}

// Decodes the record at p (nb bytes) into face[0..n-1] (plan frame) and
// turn[0..n-1] (+1, 2, -1); returns n, or 0 for a record marked 255. face and
// turn need room for 2*nb-1 moves.
inline int decode_record(const unsigned char* p, int nb, int* face, int* turn)
{
    if (p[0] == no_record)
        return 0;
    const int n = record_length(p, nb);
    uint8_t code[max_record_moves + 1];
    record_codes(p, n, code);
    for (int k = 0; k < n; k++) {
        face[k] = move_face(code[k]);
        turn[k] = move_turn(code[k]);
    }
    return n;
}

struct mtab {
    int stage = -1; // 0..3 once set up
    int sz = 0; // number of index values of the stage
    int nb = 0; // record width in bytes
    const unsigned char* data = nullptr; // none for stage 0

    // Binds the view to stage s (0 <= s < 4).
    void init(int s);

    // Decodes the record of index i (0 <= i < sz; the view must have data)
    // into n moves: face[k] 0..5 (plan frame) and turn[k] +1, 2 or -1.
    // face and turn need room for 2*nb-1 entries. Returns false, touching
    // nothing, for i = 0 (the stage is home) and for a record marked 255.
    bool moves(int i, int& n, int* face, int* turn) const;
};

// One view per stage, empty until the start-up code calls mt[s].init(s).
extern mtab mt[n_stages];

// Sets up the four views: mt[s].init(s) for s = 0..3 (start-up:
// prepare_record_tables, solver/btab.h).
void init_views();
