// Cubes that no turns can solve, built from a reachable cube: some lack a
// piece (facelets exchanged across pieces, a piece written over another),
// some have every piece but a flip, a twist or an odd permutation. Each keeps
// nine facelets of every colour, so a scan of it can classify to it.
#pragma once

#include <utility>

#include "cube/cube.h"

namespace defects {

// Exchanges two facelets, given as (face, position).
inline void swap_facelets(cube& c, int f0, int p0, int f1, int p1)
{
    std::swap(c.facelet[f0][p0], c.facelet[f1][p1]);
}
// Faces: 0 F, 1 D, 2 B, 3 U, 4 R, 5 L.
inline void flip_edge(cube& c, int a, int b)
{
    const int x = c.edge(a, b);
    c.set_edge(a, b, c.edge(b, a));
    c.set_edge(b, a, x);
}
// The corner at (a, b, next after b round a) turned a third in place.
inline void twist_corner(cube& c, int a, int b)
{
    const int z = cm.get_remap(a, b).fmap(5);
    const int x = c.corner(a, b), y = c.corner(b, z), w = c.corner(z, a);
    c.set_corner(a, b, w);
    c.set_corner(b, z, x);
    c.set_corner(z, a, y);
}
inline void swap_edges(cube& c, int a, int b, int x, int y)
{
    const int p = c.edge(a, b), q = c.edge(b, a);
    c.set_edge(a, b, c.edge(x, y));
    c.set_edge(b, a, c.edge(y, x));
    c.set_edge(x, y, p);
    c.set_edge(y, x, q);
}
inline void swap_corners(cube& c, int a, int b, int x, int y)
{
    const int z = cm.get_remap(a, b).fmap(5), w = cm.get_remap(x, y).fmap(5);
    const int p = c.corner(a, b), q = c.corner(b, z), r = c.corner(z, a);
    c.set_corner(a, b, c.corner(x, y));
    c.set_corner(b, z, c.corner(y, w));
    c.set_corner(z, a, c.corner(w, x));
    c.set_corner(x, y, p);
    c.set_corner(y, w, q);
    c.set_corner(w, x, r);
}

struct defect {
    const char* name;
    bool all_pieces; // every piece there once (then only the positions fail)
    // Four of each colour among the corner facelets and among the edge
    // facelets, as the classification of a scan always gives.
    bool balanced;
    void (*apply)(cube&); // on a solved cube; turns keep what it breaks
};

// Copies the corner at (a, b) over the one at (x, y), in the same rotation.
inline void copy_corner(cube& c, int a, int b, int x, int y)
{
    const int z = cm.get_remap(a, b).fmap(5), w = cm.get_remap(x, y).fmap(5);
    c.set_corner(x, y, c.corner(a, b));
    c.set_corner(y, w, c.corner(b, z));
    c.set_corner(w, x, c.corner(z, a));
}

// clang-format off
inline const defect table[] = {
    // A corner facelet of U read as D: a mirrored corner that no repair of
    // red and orange mends.
    {"OneCornerFacelet", false, false, [](cube& c) { c.facelet[3][0] = 1; }},
    // A corner facelet of U and one of D exchanged across two corners.
    {"TwoCornerFacelets", false, true, [](cube& c) { swap_facelets(c, 3, 0, 1, 4); }},
    {"FourCornerFacelets", false, true, [](cube& c) { swap_facelets(c, 3, 0, 1, 4); swap_facelets(c, 3, 4, 1, 0); }},
    // One facelet exchanged between two edges: two pieces missing.
    {"MissingEdge", false, true, [](cube& c) { swap_facelets(c, 3, 1, 1, 1); }},
    {"EdgeAndCornerFacelets", false, false, [](cube& c) { swap_facelets(c, 0, 0, 3, 1); }},
    {"DuplicatedCorner", false, false, [](cube& c) { copy_corner(c, 0, 1, 3, 4); }},
    {"FlippedEdge", true, true, [](cube& c) { flip_edge(c, 3, 0); }},
    {"TwistedCorner", true, true, [](cube& c) { twist_corner(c, 0, 1); }},
    {"SwappedEdges", true, true, [](cube& c) { swap_edges(c, 3, 0, 3, 4); }},
    {"SwappedCorners", true, true, [](cube& c) { swap_corners(c, 0, 1, 2, 3); }},
    {"FlipAndTwist", true, true, [](cube& c) { flip_edge(c, 1, 4); twist_corner(c, 2, 3); }},
    {"SwapFlipTwist", true, true, [](cube& c) {
        swap_edges(c, 2, 3, 5, 1); flip_edge(c, 0, 4); twist_corner(c, 4, 3); twist_corner(c, 5, 1); }},
};
// clang-format on

} // namespace defects
