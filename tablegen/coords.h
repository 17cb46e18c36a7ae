// The generator's piece model and its move sequences. A piece is tracked by
// its coordinate: 3 * slot + k for a corner, 2 * slot + k for an edge, k the
// slot face that shows the piece's reference colour. Sequences are canonical
// (no face twice in a row, opposite faces smaller face first) and coded as
// base-18 numbers of a known length, first move most significant, so that for
// equal lengths numeric order is move-code order (cube/move_code.h).
#pragma once

#include <cstdint>

#include "cube/face_map.h"
#include "cube/move_code.h"
#include "tablegen/placement.h"

namespace tablegen {

constexpr int n_moves = n_move_codes;
constexpr int n_coords = 24; // 8 corner slots x 3, 12 edge slots x 2
constexpr int max_half = 8; // the longest half sequence of any stage

// Coordinate after move m, for corners and for edges (build_moves).
extern uint8_t mvc[n_moves][n_coords], mve[n_moves][n_coords];

// May face f follow face prev (-1 at the start) in a canonical sequence?
inline bool allowed(int prev, int f)
{
    return prev < 0 || (f != prev && !(f == ::opposite(prev) && f < prev));
}

struct state {
    uint8_t c[n_corners], e[n_edges]; // coordinate of each piece, by home slot

    static state home()
    {
        state s;
        for (int i = 0; i < n_corners; i++)
            s.c[i] = uint8_t(3 * i);
        for (int j = 0; j < n_edges; j++)
            s.e[j] = uint8_t(2 * j);
        return s;
    }
    void turn(int m)
    {
        for (auto& x : c)
            x = mvc[m][x];
        for (auto& x : e)
            x = mve[m][x];
    }
    placement place() const
    {
        placement p;
        for (int i = 0; i < n_corners; i++) {
            p.corner[c[i] / 3] = i;
            p.twist[c[i] / 3] = 2 - c[i] % 3;
        }
        for (int j = 0; j < n_edges; j++) {
            p.edge[e[j] / 2] = j;
            p.flip[e[j] / 2] = 1 - e[j] % 2;
        }
        return p;
    }
};

// Reads the move tables off the real cube and checks the piece model against
// it; exits with a message if they disagree.
void build_moves();

inline void unpack(uint64_t code, int len, int* mv)
{
    for (int k = len - 1; k >= 0; k--) {
        mv[k] = int(code % n_moves);
        code /= n_moves;
    }
}
// The code of the inverse sequence (len moves).
inline uint64_t inverse_code(uint64_t code, int len)
{
    int mv[2 * max_half];
    unpack(code, len, mv);
    uint64_t r = 0;
    for (int k = len - 1; k >= 0; k--)
        r = r * n_moves + uint64_t(inverse_move(mv[k]));
    return r;
}
// The state a sequence of len moves leaves.
inline state state_of(uint64_t code, int len)
{
    int mv[2 * max_half];
    unpack(code, len, mv);
    state s = state::home();
    for (int k = 0; k < len; k++)
        s.turn(mv[k]);
    return s;
}

} // namespace tablegen
