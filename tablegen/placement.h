// A cube described piece by piece, the inverse view of the stage index: which
// piece (named by its home slot) stands in each slot of the plan and how it is
// turned. Twist 2 and flip 1 mean correctly oriented, as in the stage index.
// Used by the table generator and the tests to build cubes of given indexes.
#pragma once

#include <cstdint>
#include <utility>

#include "cube/cube.h"
#include "solver/solve_map.h"

struct placement {
    int corner[n_corners], twist[n_corners];
    int edge[n_edges], flip[n_edges];

    placement()
    {
        for (int i = 0; i < n_corners; i++) {
            corner[i] = i;
            twist[i] = 2;
        }
        for (int j = 0; j < n_edges; j++) {
            edge[j] = j;
            flip[j] = 1;
        }
    }

    // The pieces of the stages after stage s fill, in order and correctly
    // oriented, the slots of stage s and later that used_c and used_e (a bit
    // per slot) leave free: piece k takes the k-th free slot. Given the
    // pieces of stage s, this makes the one cube of their index whose later
    // stages are home as the index sees them.
    void fill_later(int s, uint32_t used_c, uint32_t used_e)
    {
        int i = 0, j = 0;
        for (int slot = 0; slot < sm.cn[s]; slot++)
            if (!(used_c >> slot & 1)) {
                corner[slot] = i++;
                twist[slot] = 2;
            }
        for (int slot = 0; slot < sm.en[s]; slot++)
            if (!(used_e >> slot & 1)) {
                edge[slot] = j++;
                flip[slot] = 1;
            }
        CHECK(i == sm.cn[s + 1] && j == sm.en[s + 1]);
    }

    // The cube with these pieces, seen through the identity orientation.
    cube make() const
    {
        cube c;
        for (int i = 0; i < n_corners; i++) {
            int p = corner[i];
            int col[3] = {sm.cp0[p], sm.cp1[p], sm.cp2[p]};
            int sh = twist[i] == 2 ? 0 : twist[i] == 1 ? 2 : 1; // colour on the slot's k-th face
            int h[3] = {sm.cp0[i], sm.cp1[i], sm.cp2[i]};
            for (int k = 0; k < 3; k++)
                c.set_corner(h[k], h[(k + 1) % 3], col[(k + sh) % 3]);
        }
        for (int j = 0; j < n_edges; j++) {
            int p = edge[j];
            int x = sm.ep0[p], y = sm.ep1[p];
            if (flip[j] == 0)
                std::swap(x, y);
            c.set_edge(sm.ep0[j], sm.ep1[j], x);
            c.set_edge(sm.ep1[j], sm.ep0[j], y);
        }
        return c;
    }
};
