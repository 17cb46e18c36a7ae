#include "solver/effects.h"

#include "solver/mtab.h"
#include "solver/pieces.h"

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

// Follows the home code of every slot (3i+2, 2j+1) through each record; a
// corner's other two codes keep their twist relative to it, as every slot
// runs its faces in the same rotational sense.
template <int S> void fill(record_effect<S>* out, const unsigned char* data, int count)
{
    constexpr int nb = mtb[S], nc = plan_cn[S], ne = plan_en[S];
    uint8_t code[max_record_moves + 1];
    const step_map* step[nb];
    for (int r = 0; r < count; r++) {
        const unsigned char* rec = data + r * nb;
        CHECK(rec[0] != 255); // every index of stages 1..3 has a record
        const int n = record_length(rec, nb);
        record_codes(rec, n, code);
        // Move 0, then the moves of each byte: one step each.
        int ns = 0;
        step[ns++] = &steps.one[code[0]];
        int m = 1;
        for (; m + 1 < n; m += 2)
            step[ns++] = &steps.two[code[m]][code[m + 1]];
        if (m < n)
            step[ns++] = &steps.one[code[m]];
        // Corners, then edges: each pass keeps its codes in registers.
        uint8_t x[nc], y[ne];
#pragma GCC unroll 8
        for (int i = 0; i < nc; i++)
            x[i] = uint8_t(3 * i + 2);
        for (int k = 0; k < ns; k++) {
            const uint8_t* cmv = step[k]->c;
#pragma GCC unroll 8
            for (int i = 0; i < nc; i++)
                x[i] = cmv[x[i]];
        }
#pragma GCC unroll 9
        for (int j = 0; j < ne; j++)
            y[j] = uint8_t(2 * j + 1);
        for (int k = 0; k < ns; k++) {
            const uint8_t* emv = step[k]->e;
#pragma GCC unroll 9
            for (int j = 0; j < ne; j++)
                y[j] = emv[y[j]];
        }
        record_effect<S>& e = out[r];
#pragma GCC unroll 8
        for (int i = 0; i < nc; i++) {
            const uint8_t* to = spread.to[x[i]];
            e.c[3 * i] = to[0];
            e.c[3 * i + 1] = to[1];
            e.c[3 * i + 2] = to[2];
        }
#pragma GCC unroll 9
        for (int j = 0; j < ne; j++)
            e.e[j] = y[j];
        const int before = n >= 2 ? code[n - 2] : 31;
        e.tail = uint16_t(n | code[n - 1] << 4 | before << 9);
    }
}

template <int S> void home(record_effect<S>& e)
{
    for (int x = 0; x < e.n_codes; x++)
        e.c[x] = uint8_t(x);
    for (int j = 0; j < e.n_slots; j++)
        e.e[j] = uint8_t(2 * j + 1);
    e.tail = 0;
}

} // namespace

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
