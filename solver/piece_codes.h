// Piece codes: the cube as the places of its 20 pieces, the searches' second
// representation beside the facelets. The searches read the facelets once at
// their root and then turn only codes, through small per-move tables.
//
// A frame is one of the 24 orientations: slot i of the frame is the plan's
// corner slot i (faces plan_cp[i], the first is the reference face) seen
// through it, and its corner piece i is the one that belongs there. A corner
// code is 3 * slot + twist, the twist 2, 1 or 0 as the piece's reference
// colour lies on the slot's face 0, 1 or 2; an edge code is 2 * slot + flip,
// the flip 1 or 0 as the reference colour lies on the slot's face 0 or 1. So
// code 3i+2 (2j+1) means piece i (j) home, and the codes are exactly those of
// cube_idx::corner_code and edge_code.
//
// `pieces` holds the codes in the cube frame (crm entry 10, the identity).
// Faces and turns are the same in every frame, so one move table serves all;
// a view table turns a cube-frame code into the code an orientation sees.
// Every table is built at compile time from the neighbour table and the plan.
#pragma once

#include <cstdint>

#include "cube/cube.h"
#include "cube/move_code.h"
#include "solver/solve_map.h"

// Word-aligned, so that copies are a few word moves, not a copy routine.
struct alignas(4) pieces {
    uint8_t c[n_corners]; // code of corner piece i
    uint8_t e[n_edges]; // code of edge piece j
};

constexpr int n_corner_codes = 3 * n_corners; // 24
constexpr int n_edge_codes = 2 * n_edges; // 24

// Where each slot's facelets are (8 * face + position), seen through each
// remap record k = face_pair(f0, f1) of cm; unbuilt records stay zero.
struct slot_offsets {
    int32_t fwd[n_face_pairs][n_faces]; // the record's fwd
    uint8_t corner[n_face_pairs][n_corners * 3]; // slot i's faces 0, 1, 2
    uint8_t edge[n_face_pairs][n_edges * 2]; // slot j's faces 0, 1
};

// Direction of neighbour h around face f, -1 if h is not a neighbour.
constexpr int nbr_dir(int f, int h)
{
    for (int d = 0; d < 4; d++)
        if (nbr_tab[f][d] == h)
            return d;
    return -1;
}

// The rotation carrying F to f0 and D to f1 (its neighbour d) carries B and U
// to their opposites and R to the neighbour of f0 before f1.
constexpr slot_offsets make_offsets()
{
    slot_offsets t {};
    for (int f0 = 0; f0 < n_faces; f0++)
        for (int d = 0; d < 4; d++) {
            int f1 = nbr_tab[f0][d], k = face_pair(f0, f1);
            int f4 = nbr_tab[f0][(d + 3) % 4];
            int fwd[n_faces] = {f0, f1, opposite(f0), opposite(f1), f4, opposite(f4)};
            for (int x = 0; x < n_faces; x++)
                t.fwd[k][x] = fwd[x];
            for (int i = 0; i < n_corners; i++)
                for (int m = 0; m < 3; m++) {
                    int fa = fwd[plan_cp[i][m]], fb = fwd[plan_cp[i][(m + 1) % 3]];
                    t.corner[k][3 * i + m] = uint8_t(8 * fa + (2 * nbr_dir(fa, fb) + 2) % 8);
                }
            for (int j = 0; j < n_edges; j++)
                for (int m = 0; m < 2; m++) {
                    int fa = fwd[plan_ep[j][m]], fb = fwd[plan_ep[j][1 - m]];
                    t.edge[k][2 * j + m] = uint8_t(8 * fa + 2 * nbr_dir(fa, fb) + 1);
                }
        }
    return t;
}

inline constexpr slot_offsets offs = make_offsets();

// The views depend on the slot only through how a piece's colours are
// rotated against its slot's faces (three ways for a corner, two for an
// edge), so each orientation has three corner rows and two edge rows: 4.7 KB
// in all. A row per slot would take 12.8 KB, which the searches' table reads
// would keep pushing out of the brick's 16 KB data cache.
constexpr int n_view_bytes = 3 * n_remaps * n_corner_codes + 2 * n_remaps * n_edge_codes;
struct piece_tables {
    // The rows: k's code of a cube-frame code, for corners (row 3k +
    // rotation) and then for edges (row 2k + rotation, after the corners').
    uint8_t view[n_view_bytes];
    // For crm entry k and its corner i (edge j): the cube-frame piece k
    // calls i (j) in bits 0..3, and above them the offset in view of the row
    // that gives k's code of it.
    uint16_t cref[n_remaps][n_corners];
    uint16_t eref[n_remaps][n_edges];
    uint8_t cmove[n_move_codes][n_corner_codes]; // corner code after move code m
    uint8_t emove[n_move_codes][n_edge_codes]; // edge code after the move
};
extern const piece_tables pt;

// The codes of cube c, read from its facelets.
void read_pieces(const cube& c, pieces& p);

// The pieces p after move code m (cube/move_code.h).
inline pieces turned(const pieces& p, int m)
{
    const uint8_t* cmv = pt.cmove[m];
    const uint8_t* emv = pt.emove[m];
    pieces q;
#pragma GCC unroll 8
    for (int i = 0; i < n_corners; i++)
        q.c[i] = cmv[p.c[i]];
#pragma GCC unroll 12
    for (int j = 0; j < n_edges; j++)
        q.e[j] = emv[p.e[j]];
    return q;
}

// The code crm entry k sees for its corner i (edge j).
inline int corner_seen(const pieces& p, int k, int i)
{
    const unsigned r = pt.cref[k][i];
    return pt.view[(r >> 4) + p.c[r & 15]];
}
inline int edge_seen(const pieces& p, int k, int j)
{
    const unsigned r = pt.eref[k][j];
    return pt.view[(r >> 4) + p.e[r & 15]];
}
