// The breadth table: for every stage-0 index (the 2x2x2 block at B-D-R, seen
// through the identity orientation) and every depth d = 1..5, the set of moves
// that lead one step back towards the solved block along an admissible
// sequence of d moves from solved. The whole-cube search steers the last five
// moves of stage 0 with it. `bt` is allocated (all clear) during static
// initialisation and filled once by cube::banalyse(5) at start-up.
//
// Entry i is 12 bytes; bit b of the entry is bit b % 8 of byte 12 * i + b / 8:
//
//   bits  0..17  depth 1     bits 54..71  depth 4
//   bits 18..35  depth 2     bits 72..89  depth 5
//   bits 36..53  depth 3     bits 90..95  unused
//
// Inside a depth group, the bit of a move's code (cube/move_code.h) marks it.
#pragma once

#include <cstdint>

#include "cube/check.h"
#include "cube/move_code.h"

struct btab {
    static constexpr int group_bits = n_move_codes; // one bit per move
    static constexpr int max_depth = 5;

    int entry_bytes; // 12: five groups of 18 bits, rounded up
    int ne; // entries: one per stage-0 index, sz[0] = 253440
    int sz; // bytes of storage: entry_bytes * ne = 3041280
    uint8_t* data; // allocated once, never released

    btab();

    // Sets the bit of (face, turn) in group mv (1..5) of entry i; turn is
    // 1, 2, -1 or -2. True when the bit was clear before.
    bool update(int i, int mv, int face, int turn)
    {
        CHECK(0 <= i && i < ne);
        CHECK(0 < mv && mv <= 5);
        CHECK_FACE(face);
        int bit = group_bits * (mv - 1) + move_code(face, turn);
        int o = entry_bytes * i + bit / 8;
        CHECK(0 <= o && o < sz);
        uint8_t m = uint8_t(1u << (bit % 8));
        if (data[o] & m)
            return false;
        data[o] |= m;
        return true;
    }
    // The 18 bits of group d (1..5) of entry i, by move code.
    unsigned lookup(int i, int d) const
    {
        int bit = group_bits * (d - 1);
        int o = entry_bytes * i + bit / 8;
        CHECK(0 < d && d <= 5);
        CHECK(0 <= o && o < sz);
        return group_at(o, bit % 8);
    }
    // lookup for the whole-cube search: its entries are stage-0 indexes
    // that have passed their range check, and its depths stay in 1..5
    // (guided_moves checks the depth it starts from and the search only
    // lowers it), so the offset lies in the table without a test.
    unsigned lookup_searched(int i, int d) const
    {
        const int bit = group_bits * (d - 1);
        return group_at(entry_bytes * i + bit / 8, bit % 8);
    }
    // The group at byte offset o, from bit shift of that byte. A group
    // starts at bit 0, 2, 4 or 6 of its first byte, so it lies within three
    // bytes of the same entry.
    unsigned group_at(int o, int shift) const
    {
        const uint8_t* p = data + o;
        uint32_t w = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
        return (w >> shift) & ((1u << group_bits) - 1);
    }
};

extern btab bt;

// Group 1 of bt for the entries that have one (the block home, and the
// block one turn from home): the last stage-0 move's look-up, made at every
// node above a leaf, without a read of the 3 MB table (on the brick a cache
// and a TLB miss each). banalyse fills it with bt. Slot of entry i:
// (i * mul) >> slot_shift, with mul the first odd multiplier from
// 0x9E3779B9 up that gives the entries distinct slots.
struct last_move_sets {
    static constexpr int n_slots = 32;
    static constexpr int slot_shift = 27; // 32 - log2(n_slots)
    uint32_t mul;
    int32_t key[n_slots]; // the entry in each slot, -1 for none
    uint32_t set[n_slots]; // its group 1

    // bt.lookup(i, 1), for 0 <= i < bt.ne.
    unsigned lookup(int i) const
    {
        const unsigned s = (uint32_t(i) * mul) >> slot_shift;
        return key[s] == i ? set[s] : 0;
    }
};
extern last_move_sets bt1;

// Work done by the last cube::banalyse: moves tried (one stage-0 index each)
// and zero-second sleeps. Kept for the tests and the benchmarks.
struct banalyse_counts {
    int moves;
    int sleeps;
};
extern banalyse_counts ba_counts;

// Clears bt and the analysis' own table, so that the analysis can be timed
// more than once in one process (benchmarks only; start-up runs it once).
void banalyse_clear();

// The start-up order of the tables, in one place.
// The tables a solve reads besides the breadth table: the table views, then
// the record effects worked out from the table data (solver/effects.h).
// Later calls do nothing more.
void prepare_record_tables();
// Everything a solve needs, for programs other than the daemon (which prints
// around the analysis): prepare_record_tables, then the breadth table,
// analysed from a solved cube. Once per process; later calls do nothing.
void prepare_tables();
