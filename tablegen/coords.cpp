#include "tablegen/coords.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "solver/cube_idx.h"
#include "tablegen/enumerate.h"

namespace tablegen {

uint8_t mvc[n_moves][n_coords], mve[n_moves][n_coords];

// A turn moves the piece in slot i to slot q and adds the same k offset to
// every piece it moves from i, since every slot runs in one rotational sense.
void build_moves()
{
    for (int m = 0; m < n_moves; m++) {
        cube c;
        c.rot(move_face(m), move_turn(m));
        cube_idx x(c, identity());
        for (int i = 0; i < n_corners; i++) {
            int code = x.corner_code[sm.cp0[i]][sm.cp1[i]];
            int q = code / 3, k = 2 - code % 3;
            for (int k0 = 0; k0 < 3; k0++)
                mvc[m][3 * i + k0] = uint8_t(3 * q + (k0 + k) % 3);
        }
        for (int j = 0; j < n_edges; j++) {
            int code = x.edge_code[sm.ep0[j]][sm.ep1[j]];
            int q = code / 2, k = 1 - code % 2;
            for (int k0 = 0; k0 < 2; k0++)
                mve[m][2 * j + k0] = uint8_t(2 * q + (k0 + k) % 2);
        }
    }
    // The piece model must agree with the facelet cube.
    srand(1);
    for (int t = 0; t < 200; t++) {
        cube c;
        state s = state::home();
        for (int n = 0; n < 25; n++) {
            int m = rand() % n_moves;
            c.rot(move_face(m), move_turn(m));
            s.turn(m);
        }
        cube d = s.place().make();
        if (memcmp(c.facelet, d.facelet, sizeof c.facelet) != 0) {
            fprintf(stderr, "gen_tables: piece model disagrees with the cube\n");
            exit(1);
        }
    }
}

std::vector<int> prefixes()
{
    std::vector<int> p;
    for (int a = 0; a < n_moves; a++)
        for (int b = 0; b < n_moves; b++)
            if (allowed(move_face(a), move_face(b)))
                p.push_back(a * n_moves + b);
    return p;
}

} // namespace tablegen
