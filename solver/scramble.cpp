// Scrambling and the solvability check. Both rest on the whole-cube solver
// with a budget of 0, which returns a sequence for every cube whose pieces are
// all present; the sequence solves the cube only when turns can reach it.
#include "cube/cube.h"
#include "cube/rnd.h"

namespace {

// A random adjacent face pair (a, b): b redrawn until adjacent to a.
void rnd_pair(int& a, int& b)
{
    a = RND(6);
    b = RND(6);
    while (!cm.adjacent(a, b))
        b = RND(6);
}

} // namespace

void cube::scramble()
{
    // Exchange every edge and every corner place with a random one, in a
    // random orientation. All pieces stay present, but the state need not
    // be reachable; solving it and replaying the solution on a solved cube
    // gives a reachable state together with the turns that make it.
    for (int f0 = 0; f0 < n_faces; f0++)
        for (int f1 = 0; f1 < n_faces; f1++) {
            if (!cm.adjacent(f0, f1))
                continue;
            int g = cm.get_remap(f0, f1).fmap(4); // f0, g and f1 meet at one corner
            int a, b;
            rnd_pair(a, b);
            int p = edge(f0, f1), q = edge(f1, f0), x = edge(a, b), y = edge(b, a);
            set_edge(f0, f1, x);
            set_edge(f1, f0, y);
            set_edge(a, b, p);
            set_edge(b, a, q);
            int a2, b2;
            rnd_pair(a2, b2);
            int h = cm.get_remap(a2, b2).fmap(4);
            int x0 = corner(f0, g), x1 = corner(g, f1), x2 = corner(f1, f0);
            int y0 = corner(a2, h), y1 = corner(h, b2), y2 = corner(b2, a2);
            set_corner(f0, g, y0);
            set_corner(g, f1, y1);
            set_corner(f1, f0, y2);
            set_corner(a2, h, x0);
            set_corner(h, b2, x1);
            set_corner(b2, a2, x2);
        }
    solve(0);
    // The list stays; the facelets become the solved cube turned by it.
    for (int f = 0; f < n_faces; f++)
        for (int k = 0; k < 8; k++)
            facelet[f][k] = uint8_t(f);
    for (int i = 0; i < mv_n; i++)
        rot(mv_f[i], mv_r[i]);
}

int cube::valid_positions() const
{
    cube w;
    w.copy_state(*this);
    w.solve(0);
    for (int i = 0; i < w.mv_n; i++)
        w.rot(w.mv_f[i], w.mv_r[i]);
    return w.solved() ? 1 : 0;
}
