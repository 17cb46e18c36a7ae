// Record effects: what each table record of stages 1 and 2 does to the pieces
// of the stages after it, worked out once at start-up from the committed
// tables. With them the stage search finds a later stage's index, and the
// list's length, without decoding the records or turning any piece; only a
// completion that fits is then decoded (solver/stage_search.cpp).
//
// A record of stage S leaves the earlier stages home, so the later stages'
// pieces lie in corner slots 0..plan_cn[S]-1 and edge slots 0..plan_en[S]-1
// before it and below plan_cn[S+1], plan_en[S+1] after it. Its moves carry
// every code of those slots to one code (solver/piece_codes.h, any orientation's
// frame: the records are in the plan's frame, as the codes are): a corner map
// by code, and an edge map by slot, since a flip only swaps the two codes of
// a slot (code 2j goes to e[j], code 2j+1 to e[j] ^ 1). Beside the maps, the
// record's head (its length and the moves that can merge), so that the
// search reads the record itself only in rare cases.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "solver/mtab.h"
#include "solver/solve_map.h"

// What the stage search reads of a record besides its effect, in one word:
// bits 0..4, 5..9, 10..14 the codes of moves 0, 1, 2; 15..19 the last move's
// code, 20..24 the one before it; 25..29 the length n (1..16). A move the
// record does not have is 31.
struct record_head {
    uint32_t w;

    int move(int k) const { return int(w >> 5 * k & 31); } // k = 0, 1, 2
    int last() const { return int(w >> 15 & 31); }
    int before_last() const { return int(w >> 20 & 31); }
    int length() const { return int(w >> 25 & 31); }
};
// The one packer of a head: move 0's code, moves 1 and 2 as a record pair
// holds them (m1 | m2 << 5, mtab.h), the last move and the one before it in
// the same way (last | before_last << 5), and the length.
inline record_head pack_head(unsigned m0, unsigned m12, unsigned ends, unsigned n)
{
    return record_head {m0 | m12 << 5 | ends << 15 | n << 25};
}
// The head of a record of n moves with these codes (room for n).
inline record_head head_of_codes(const uint8_t* code, int n)
{
    const unsigned m1 = n >= 2 ? code[1] : no_move, m2 = n >= 3 ? code[2] : no_move;
    const unsigned before_last = n >= 2 ? code[n - 2] : no_move;
    return pack_head(code[0], m1 | m2 << 5, code[n - 1] | before_last << 5, unsigned(n));
}
// The head of the record at p, nb bytes wide.
record_head head_of(const unsigned char* p, int nb);
// Its length and first three moves only (the last two read as 0): all the
// search needs of a last stage's record, nothing following it.
inline record_head head_front(const unsigned char* p, int nb)
{
    const unsigned w = rec_pairs.pair[move_face(p[0])][p[1]];
    return pack_head(p[0], w & 1023, 0, unsigned(record_length(p, nb)));
}

// Stage 1's maps send the codes of the later stages' pieces from slots 0..6
// (0..8) to slots 0..5: such an edge code fits in a nibble, so the edge map
// takes five bytes and the entry one cache line. The slots the stage's own
// pieces hold (which the map sends to the stage's slots) are read by nobody
// and kept only as far as a nibble holds them. Stage 2's maps send slots
// 0..5 to 0..3 and take whole bytes.
template <int S> struct alignas(32) record_effect {
    static constexpr int n_codes = 3 * plan_cn[S]; // corner codes mapped
    static constexpr int n_slots = plan_en[S]; // edge slots mapped
    static constexpr bool nibbles = S == 1;
    uint8_t c[n_codes]; // corner code after the record
    // Code of edge slot j's code 2j after the record (2j+1 goes to that
    // code ^ 1): byte j, or (stage 1) nibble j % 2 (low first) of byte j / 2.
    uint8_t e[nibbles ? (n_slots + 1) / 2 : n_slots];
    record_head head;

    int corner(int x) const { return c[x]; }
    int edge(int x) const
    {
        const int j = x >> 1;
        int v;
        if (!nibbles) {
            v = e[j];
        } else {
#if UINTPTR_MAX > 0xFFFFFFFFu
            // On 64-bit machines the nibbles as one word (with the first
            // bytes of head above them): one shift where bytes take two.
            uint64_t nib;
            memcpy(&nib, e, sizeof nib);
            v = int(nib >> 4 * j) & 15;
#else
            v = e[j >> 1] >> (4 * (j & 1)) & 15;
#endif
        }
        return v ^ (x & 1);
    }
    void set_edge(int j, int v)
    {
        if (nibbles)
            e[j >> 1] = uint8_t((e[j >> 1] & ~(15 << 4 * (j & 1))) | v << 4 * (j & 1));
        else
            e[j] = uint8_t(v);
    }
};
// One 32-byte cache line per record: the stage search reads one at nearly
// every completion.
static_assert(sizeof(record_effect<1>) == 32, "stage-1 effects fill one line");
static_assert(sizeof(record_effect<2>) == 32, "stage-2 effects fill one line");
static_assert(
    offsetof(record_effect<1>, e) + 8 <= sizeof(record_effect<1>), "the nibbles' word lies in the entry");

// Entry i: the effect of index i's record (record i-1 of stage 1, 2); entry
// 0 (the stage home, no record) changes no code of the later stages' slots.
// Filled by init_effects.
extern record_effect<1> eff1[stage1_size];
extern record_effect<2> eff2[stage2_size];

// Works the effects out from the table data (once per process; later calls
// do nothing). prepare_record_tables (solver/btab.h) calls it.
void init_effects();
