#include "solver/effects.h"

#include "solver/mtab.h"
#include "solver/piece_codes.h"

record_effect<1> eff1[stage1_size];
record_effect<2> eff2[stage2_size];

namespace {

// The three codes of a corner slot after the record, by twist, when its home
// code goes to code x: the twist moves by the same amount in all three.
struct corner_spread {
    uint8_t to[n_corner_codes][3];
    constexpr corner_spread()
        : to()
    {
        for (int x = 0; x < n_corner_codes; x++)
            for (int t = 0; t < 3; t++)
                to[x][t] = uint8_t(3 * (x / 3) + (x % 3 + t + 1) % 3);
    }
};
constexpr corner_spread spread;

// What one move, or two in a row, does to every corner and edge code: a
// record is followed a byte (two moves) at a time.
struct step_map {
    uint8_t c[n_corner_codes], e[n_edge_codes];
};
struct step_maps {
    step_map one[n_move_codes];
    step_map two[n_move_codes][n_move_codes];
};
step_maps steps; // filled by init_effects, from the piece tables

void fill_steps()
{
    for (int a = 0; a < n_move_codes; a++) {
        for (int x = 0; x < n_corner_codes; x++)
            steps.one[a].c[x] = pt.cmove[a][x];
        for (int x = 0; x < n_edge_codes; x++)
            steps.one[a].e[x] = pt.emove[a][x];
        for (int b = 0; b < n_move_codes; b++) {
            for (int x = 0; x < n_corner_codes; x++)
                steps.two[a][b].c[x] = pt.cmove[b][pt.cmove[a][x]];
            for (int x = 0; x < n_edge_codes; x++)
                steps.two[a][b].e[x] = pt.emove[b][pt.emove[a][x]];
        }
    }
}

// The steps of a record of n moves at rec (nb bytes) into step, their move
// codes into code: move 0, then the two moves of each byte, one step each
// (the decoding as record_codes; moves past the end decode to no_move).
// The number of steps.
inline __attribute__((always_inline)) int record_steps(
    const unsigned char* rec, int n, uint8_t* code, const step_map** step)
{
    code[0] = rec[0];
    step[0] = &steps.one[rec[0]];
    int ns = 1;
    int face = move_face(rec[0]);
    for (int m = 1; m < n; m += 2) {
        const unsigned w = rec_pairs.pair[face][rec[(m + 1) / 2]];
        const int c1 = int(w & 31), c2 = int(w >> 5 & 31);
        code[m] = uint8_t(c1);
        code[m + 1] = uint8_t(c2);
        face = int(w >> 10);
        step[ns++] = m + 1 < n ? &steps.two[c1][c2] : &steps.one[c1];
    }
    return ns;
}

// The home codes of N slots (Orients * i + Orients - 1: correctly oriented)
// followed through ns steps, by the corner or the edge rows: each pass keeps
// its codes in registers.
template <int N, int Orients, bool Corners>
inline __attribute__((always_inline)) void follow(uint8_t (&x)[N], const step_map* const* step, int ns)
{
#pragma GCC unroll 9
    for (int i = 0; i < N; i++)
        x[i] = uint8_t(Orients * i + Orients - 1);
    for (int k = 0; k < ns; k++) {
        const uint8_t* mv = Corners ? step[k]->c : step[k]->e;
#pragma GCC unroll 9
        for (int i = 0; i < N; i++)
            x[i] = mv[x[i]];
    }
}

// Follows the home code of every slot (3i+2, 2j+1) through each record; a
// corner's other two codes keep their twist relative to it, as every slot
// runs its faces in the same rotational sense.
template <int S> void fill(record_effect<S>* out, const unsigned char* data, int count)
{
    constexpr int nb = mtb[S], nc = plan_cn[S], ne = plan_en[S];
    uint8_t code[max_record_moves + 2];
    const step_map* step[nb];
    for (int r = 0; r < count; r++) {
        const unsigned char* rec = data + r * nb;
        CHECK(rec[0] < n_move_codes); // every index of stages 1..3 has a record
        const int n = record_length(rec, nb);
        const int ns = record_steps(rec, n, code, step);
        uint8_t x[nc], y[ne];
        follow<nc, 3, true>(x, step, ns);
        follow<ne, 2, false>(y, step, ns);
        record_effect<S>& e = out[r];
#pragma GCC unroll 8
        for (int i = 0; i < nc; i++) {
            const uint8_t* to = spread.to[x[i]];
            e.c[3 * i] = to[0];
            e.c[3 * i + 1] = to[1];
            e.c[3 * i + 2] = to[2];
        }
        if (e.nibbles) {
#pragma GCC unroll 5
            for (int j = 0; j < ne; j += 2)
                e.e[j / 2]
                    = uint8_t(j + 1 < ne ? ((y[j] ^ 1) & 15) | ((y[j + 1] ^ 1) & 15) << 4 : (y[j] ^ 1) & 15);
        } else {
#pragma GCC unroll 9
            for (int j = 0; j < ne; j++)
                e.e[j] = uint8_t(y[j] ^ 1);
        }
        e.head = head_of_codes(code, n);
    }
}

template <int S> void home(record_effect<S>& e)
{
    for (int x = 0; x < 3 * plan_cn[S + 1]; x++)
        e.c[x] = uint8_t(x);
    for (int j = 0; j < plan_en[S + 1]; j++)
        e.set_edge(j, 2 * j);
    e.head = record_head {0};
}

} // namespace

record_head head_of(const unsigned char* p, int nb)
{
    const int n = record_length(p, nb);
    uint8_t code[max_record_moves + 1];
    record_codes(p, n, code);
    return head_of_codes(code, n);
}

void init_effects()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    fill_steps();
    home(eff1[0]);
    home(eff2[0]);
    fill<1>(eff1 + 1, mtd1, stage1_size - 1);
    fill<2>(eff2 + 1, mtd2, stage2_size - 1);
}
