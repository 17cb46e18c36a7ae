// Start-up of the solver inside a test process, as the daemon does it: the
// table views, then the breadth table. Runs once per process.
#pragma once

#include <random>

#include "cube/cube.h"
#include "solver/btab.h"

inline void solver_ready()
{
    prepare_tables();
}

// A reachable cube: `turns` random face turns from solved. The list stays empty.
inline cube random_cube(std::mt19937& rng, int turns)
{
    cube c;
    for (int k = 0; k < turns; k++)
        c.rot(int(rng() % 6), int(rng() % 3) + 1);
    return c;
}

// Applies the cube's own move list to a copy of its facelets.
inline cube replay(const cube& start, const cube& moves)
{
    cube c = start;
    for (int i = 0; i < moves.mv_n; i++)
        c.rot(moves.mv_f[i], moves.mv_r[i]);
    return c;
}
