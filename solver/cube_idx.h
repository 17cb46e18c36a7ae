// Stage index: one number 0..sz[s]-1 for where the pieces of stage s stand and
// how they are turned, as seen through a whole-cube orientation (reference
// face f is cube face fmap(f)). Index 0 means the stage is home.
//
// corner_code[a][b] is 3*slot + twist of the corner showing colour a and, next
// clockwise, colour b; edge_code[x][y] is 2*slot + flip of the edge showing x
// (counted first) and y. The largest twist/flip means correctly oriented.
// Entries for colour pairs on no piece are never read for a valid cube.
//
// A cube_idx is a snapshot: build it, query it, drop it.
#pragma once

#include "cube/cube.h"
#include "solver/solve_map.h"

struct cube_idx {
    const cube& c;
    const remap& r;
    int corner_code[6][6];
    int edge_code[6][6];

    cube_idx(const cube& c, const remap& r);

    // Index of stage s (0..3). For s >= 1 the pieces of all earlier stages
    // must be home and oriented in the frame of r.
    int index(int s) const;
};
