// One face of the cube: its four neighbours in clockwise order (seen from
// outside) and the positions of the edge and corner facelets it shares with
// each of them. Faces are 0..5 = F D B U R L; positions on a face are 0..7
// clockwise, odd = edge (2d+1 toward neighbour d), even = corner
// ((2d+2) mod 8, between neighbours d and d+1).
#pragma once

#include <cstdint>

#include "cube/check.h"

constexpr int n_faces = 6; // F D B U R L, numbered 0..5
constexpr unsigned all_faces = (1u << n_faces) - 1; // 0x3F: a set of faces, bit f for face f, holding all six
constexpr int n_nbrs = 4; // neighbours of a face: directions 0..3
constexpr int n_positions = 8; // facelets of a face without its centre: positions 0..7
constexpr int n_corners = n_faces * n_nbrs / 3; // 8: three faces meet at a corner
constexpr int n_edges = n_faces * n_nbrs / 2; // 12: two faces meet at an edge
constexpr const char face_letters[] = "FDBURL";

// Clockwise neighbours of each face, direction d = 0..3.
constexpr int nbr_tab[n_faces][n_nbrs] = {
    {3, 4, 1, 5}, // F: U R D L
    {0, 4, 2, 5}, // D: F R B L
    {1, 4, 3, 5}, // B: D R U L
    {2, 4, 0, 5}, // U: B R F L
    {0, 3, 2, 1}, // R: F U B D
    {0, 1, 2, 3}, // L: F D B U
};

// F<->B, D<->U, R<->L; and the axis of each face: F and B 0, D and U 1, R
// and L 2, so that two faces are the same or opposite exactly when their
// axes are equal. The searches' inner loops ask both: on 64-bit machines a
// table read is cheaper than the test and its two cases, on the brick's
// ARM (conditional instructions, few registers) the test is.
constexpr int8_t opposite_face[n_faces] = {2, 3, 0, 1, 5, 4};
constexpr int8_t face_axis[n_faces] = {0, 1, 0, 1, 2, 2};
#if UINTPTR_MAX > 0xFFFFFFFFu
constexpr int opposite(int f)
{
    return opposite_face[f];
}
constexpr bool same_axis(int f, int g)
{
    return face_axis[f] == face_axis[g];
}
#else
constexpr int opposite(int f)
{
    return f < 4 ? f ^ 2 : f ^ 1;
}
constexpr bool same_axis(int f, int g)
{
    return g == f || g == opposite(f);
}
#endif

struct face_map {
    int32_t face; // this record's face, -1 until built
    int32_t edge_pos[n_faces]; // position of the edge shared with face g, -1 if not adjacent
    int32_t corner_pos[n_faces]; // position of the corner shared with g and the neighbour after g
    const face_map* nbr[n_nbrs];

    // Face number of neighbour d (0..3).
    int dir(int d) const
    {
        CHECK(0 <= d && d < 4); // 4: n_nbrs, written out as the diagnostic prints it
        return nbr[d]->face;
    }
    // On face A's record, with f a neighbour of A: the face reached by standing
    // on f facing A and turning d quarter turns clockwise (d taken mod 4).
    int dir(int f, int d) const;
    int edge(int f) const
    {
        CHECK_FACE(f);
        return edge_pos[f];
    }
    int corner(int f) const
    {
        CHECK_FACE(f);
        return corner_pos[f];
    }
};
