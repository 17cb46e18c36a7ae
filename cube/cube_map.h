// The cube's geometry: the six face records, adjacency (0 same, 1 adjacent,
// 2 opposite) and the 24 whole-cube rotations rm[f0][f1] carrying F to f0 and
// D to f1 (only adjacent pairs are built; the rest stay -1).
// `cm` and `crm` are built during static initialisation and never change.
#pragma once

#include "cube/face_map.h"
#include "cube/remap.h"

// adj values: how two faces lie.
constexpr int32_t adj_same = 0, adj_adjacent = 1, adj_opposite = 2;

// A pair of faces (f0, f1) as one number 0..35, row f0: the order of rm.
constexpr int n_face_pairs = n_faces * n_faces;
constexpr int face_pair(int f0, int f1)
{
    return n_faces * f0 + f1;
}

struct cube_map {
    face_map fm[n_faces];
    remap rm[n_faces][n_faces];
    int32_t adj[n_faces][n_faces];

    cube_map();

    bool adjacent(int f0, int f1) const
    {
        CHECK_FACE(f0);
        CHECK_FACE(f1);
        return adj[f0][f1] == adj_adjacent;
    }
    // Position on f0 of the edge shared with f1 (1, 3, 5, 7), -1 if not adjacent.
    int edge(int f0, int f1) const
    {
        CHECK_FACE(f0);
        return fm[f0].edge(f1);
    }
    // Position on f0 of the corner of f0, f1 and the neighbour of f0 after f1.
    int corner(int f0, int f1) const
    {
        CHECK_FACE(f0);
        return fm[f0].corner(f1);
    }
    int dir(int f, int d) const
    {
        CHECK_FACE(f);
        return fm[f].dir(d);
    }
    // The rotation carrying F to f0 and D to f1; f0 and f1 must be adjacent.
    remap& get_remap(int f0, int f1);
    const remap& get_remap(int f0, int f1) const;
};

extern cube_map cm;

// The tilt a robot gives the cube between two scans of it (the rotation
// carrying F to U and D to F): an older scan turned this way lines up with
// the next, facelet by facelet.
inline const remap& scan_tilt()
{
    return cm.get_remap(3, 0);
}

// The rotation that leaves every face where it is.
inline const remap& identity()
{
    return cm.get_remap(0, 1);
}

// The 24 rotations in 8 groups of 3 (entries 3g, 3g+1, 3g+2). The members of a
// group differ by a 120 degree turn about the U-F-L corner, so they put the
// same physical 2x2x2 block at B-D-R. Entry 10 is the identity.
constexpr int n_remaps = 24;
constexpr int n_groups = 8;
constexpr int group_size = n_remaps / n_groups; // 3
constexpr int identity_crm = 10; // crm entry of the identity orientation (group 3, member 1)
extern remap* crm[n_remaps];

// The crm entry of member m (0..2) of group g (0..7); member 0 stands for
// its group where one block state serves all three.
constexpr int crm_entry(int g, int m)
{
    return group_size * g + m;
}

// (F to, D to) of each crm entry, group by group.
// clang-format off
constexpr int crm_pairs[n_remaps][2] = {
    {0, 4}, {1, 2}, {5, 3}, // group 0: (F,R) (D,B) (L,U)
    {1, 4}, {2, 3}, {5, 0}, // group 1: (D,R) (B,U) (L,F)
    {2, 4}, {3, 0}, {5, 1}, // group 2: (B,R) (U,F) (L,D)
    {3, 4}, {0, 1}, {5, 2}, // group 3: (U,R) (F,D) (L,B)
    {0, 5}, {3, 2}, {4, 1}, // group 4: (F,L) (U,B) (R,D)
    {1, 5}, {0, 3}, {4, 2}, // group 5: (D,L) (F,U) (R,B)
    {2, 5}, {1, 0}, {4, 3}, // group 6: (B,L) (D,F) (R,U)
    {3, 5}, {2, 1}, {4, 0}, // group 7: (U,L) (B,D) (R,F)
};
// clang-format on
