// Record effects: what each table record of stages 1 and 2 does to the pieces
// of the stages after it, worked out once at start-up from the committed
// tables. With them the stage search finds a later stage's index, and the
// list's length, without decoding the records or turning any piece; only a
// completion that fits is then decoded (solver/stage_search.cpp).
//
// A record of stage S leaves the earlier stages home, so the later stages'
// pieces lie in corner slots 0..plan_cn[S]-1 and edge slots 0..plan_en[S]-1
// before it and below plan_cn[S+1], plan_en[S+1] after it. Its moves carry
// every code of those slots to one code (solver/pieces.h, any orientation's
// frame: the records are in the plan's frame, as the codes are): a corner map
// by code, and an edge map by slot, since a flip only swaps the two codes of
// a slot (code 2j+1 goes to e[j], code 2j to e[j] ^ 1).
#pragma once

#include <cstdint>

#include "solver/solve_map.h"

template <int S> struct alignas(S == 1 ? 32 : 2) record_effect {
    static constexpr int n_codes = 3 * plan_cn[S]; // corner codes mapped
    static constexpr int n_slots = plan_en[S]; // edge slots mapped
    uint8_t c[n_codes]; // corner code after the record
    uint8_t e[n_slots]; // code of edge slot j's code 2j+1 after the record
    // Bits 0..3: the record's length n; 4..8: its last move code; 9..13:
    // the move code before that (31 for a record of one move).
    uint16_t tail;

    int corner(int x) const { return c[x]; }
    int edge(int x) const { return e[x >> 1] ^ (~x & 1); }
    int length() const { return tail & 15; }
    int last() const { return tail >> 4 & 31; }
    int before_last() const { return tail >> 9 & 31; }
};
// One 32-byte cache line per stage-1 record: the stage search reads one at
// nearly every completion.
static_assert(sizeof(record_effect<1>) == 32, "stage-1 effects fill one line");
static_assert(sizeof(record_effect<2>) == 26, "stage-2 effects packed");

// Entry i: the effect of index i's record (record i-1 of stage 1, 2); entry
// 0 (the stage home, no record) changes no code. Filled by init_effects.
extern record_effect<1> eff1[stage1_size];
extern record_effect<2> eff2[stage2_size];

// Works the effects out from the table data (once per process; later calls
// do nothing). init_views calls it.
void init_effects();
