// Stage index: one number 0..sz[s]-1 for where the pieces of stage s stand and
// how they are turned, as seen through a whole-cube orientation (reference
// face f is cube face fmap(f)). Index 0 means the stage is home.
//
// corner_code[a][b] is 3*slot + twist of the corner showing colour a and, next
// clockwise, colour b; edge_code[x][y] is 2*slot + flip of the edge showing x
// (counted first) and y. The largest twist/flip means correctly oriented.
// Entries for colour pairs on no piece hold no_code; the searches never read
// them, as they take only cubes with every piece (cube::all_pieces).
//
// A cube_idx is a snapshot: build it, query it, drop it.
#pragma once

#include <cstdint>

#include "cube/cube.h"
#include "solver/solve_map.h"

struct cube_idx {
    static constexpr int no_code = 0xFF;
    const cube& c;
    const remap& r;
    int corner_code[n_faces][n_faces];
    int edge_code[n_faces][n_faces];

    cube_idx(const cube& c, const remap& r);

    // Index of stage s (0..3). For s >= 1 the pieces of all earlier stages
    // must be home and oriented in the frame of r.
    int index(int s) const;
};

constexpr int stage_sizes[n_stages] = {stage0_size, stage1_size, stage2_size, stage3_size};

// Whether stage_index checks each digit's range. cube_idx::index does: its
// callers may break the precondition. The searches do not: their pieces are
// one per slot at every iteration root (whole_pieces) and every move keeps
// them so (piece_codes.cpp checks the move tables at compile time), and
// they index a stage only with the stages before it home, so no digit can
// leave its range; the final range check stays.
enum class digits { checked, unchecked };

// Mixed-radix digits of `count` pieces of one kind after n: each piece's place
// among the slots the earlier pieces left free, times its `turns` orientations
// (3 for corners, 2 for edges). The pieces are code[hi - 1], code[hi - 2], ….
template <int turns, int hi, int count, digits D>
inline __attribute__((always_inline)) int piece_digits(int n, const uint8_t* code)
{
    int taken[3];
#pragma GCC unroll 3
    for (int k = 0; k < count; k++) {
        int ii = code[hi - 1 - k];
#pragma GCC unroll 3
        for (int p = 0; p < k; p++)
            ii -= taken[p] < ii ? turns : 0;
        taken[k] = ii;
        const int m = turns * (hi - k);
        if (D == digits::checked)
            CHECK(0 <= ii && ii < m);
        n = n * m + ii;
    }
    return n;
}

// Index of stage S from the codes of its own pieces as one orientation sees
// them: corner[i] for the stage's corners i (3 * slot + twist) and edge[j] for
// its edges j (2 * slot + flip); the other entries are not read. Inline with
// constant radices: the searches compute it at every node.
template <int S, digits D = digits::checked>
inline __attribute__((always_inline)) int stage_index(const uint8_t* corner, const uint8_t* edge)
{
    constexpr int chi = plan_cn[S], ehi = plan_en[S];
    constexpr int kc = chi - plan_cn[S + 1], ke = ehi - plan_en[S + 1];
    static_assert(0 <= kc && kc <= 3 && 0 <= ke && ke <= 3, "stage piece counts");
    int n = piece_digits<3, chi, kc, D>(0, corner);
    n = piece_digits<2, ehi, ke, D>(n, edge);
    if (S == 3)
        n = (n % 2) + 2 * (n / 4); // the parity fixes the place of the last edge digit
    constexpr int sz = stage_sizes[S];
    int ind = sz - 1 - n;
    CHECK(0 <= ind && ind < sz);
    return ind;
}
