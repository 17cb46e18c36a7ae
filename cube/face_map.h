// One face of the cube: its four neighbours in clockwise order (seen from
// outside) and the positions of the edge and corner facelets it shares with
// each of them. Faces are 0..5 = F D B U R L; positions on a face are 0..7
// clockwise, odd = edge (2d+1 toward neighbour d), even = corner
// ((2d+2) mod 8, between neighbours d and d+1).
#pragma once

#include <cstdint>

#include "cube/check.h"

constexpr int n_faces = 6;
constexpr const char face_letters[] = "FDBURL";

// Clockwise neighbours of each face, direction d = 0..3.
constexpr int nbr_tab[n_faces][4] = {
    {3, 4, 1, 5}, // F: U R D L
    {0, 4, 2, 5}, // D: F R B L
    {1, 4, 3, 5}, // B: D R U L
    {2, 4, 0, 5}, // U: B R F L
    {0, 3, 2, 1}, // R: F U B D
    {0, 1, 2, 3}, // L: F D B U
};

// F<->B, D<->U, R<->L.
constexpr int opposite(int f)
{
    return f < 4 ? f ^ 2 : f ^ 1;
}

struct face_map {
    int32_t face; // this record's face, -1 until built
    int32_t edge_pos[6]; // position of the edge shared with face g, -1 if not adjacent
    int32_t corner_pos[6]; // position of the corner shared with g and the neighbour after g
    const face_map* nbr[4];

    // Face number of neighbour d (0..3).
    int dir(int d) const
    {
        CHECK(0 <= d && d < 4);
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
