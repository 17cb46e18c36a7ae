// Whether every edge and corner piece is present exactly once in a scanned
// colour state: as it stands, and with a repair of corners whose "r" and "o"
// facelets were evidently confused.
#include "cube/cube.h"

namespace {

constexpr int max_fixes = 2;

bool red_orange_pair(const char* clr, int c0, int c1)
{
    return (clr[c0] == 'r' && clr[c1] == 'o') || (clr[c0] == 'o' && clr[c1] == 'r');
}

} // namespace

int cube::valid_pieces()
{
    int result = 1;
    bool changed = false;
    int fixes = 0; // counts over the rescans too
    do {
        changed = false;
        result = 1;
        // Finding each of the 24 oriented edges (A, B) and the 24 oriented
        // corners (A, B, C) means every piece is there once, the right way round.
        for (int fa = 0; fa < n_faces; fa++)
            for (int fb = 0; fb < n_faces; fb++) {
                if (!cm.adjacent(fa, fb))
                    continue;
                const remap& rm = cm.get_remap(fa, fb);
                int fc = rm.fmap(5), fg = rm.fmap(4); // fc and fg are opposite
                bool edge_found = false, corner_found = false;
                for (int x = 0; x < n_faces; x++)
                    for (int y = 0; y < n_faces; y++) {
                        if (!cm.adjacent(x, y))
                            continue;
                        int z = cm.get_remap(x, y).fmap(5);
                        if (edge(x, y) == fa && edge(y, x) == fb)
                            edge_found = true;
                        if (corner(x, y) == fa && corner(y, z) == fb) {
                            if (corner(z, x) == fc) {
                                corner_found = true;
                            } else if (fixes < max_fixes && corner(z, x) == fg
                                && red_orange_pair(clr, fc, fg)) {
                                // A mirrored corner in red and orange: the
                                // facelet showing fg must be fc.
                                set_corner(z, x, fc);
                                fixes++;
                                changed = true;
                            }
                        }
                    }
                if (!edge_found || !corner_found)
                    result = 0;
            }
    } while (changed);
    return result;
}

namespace {

// The pieces' places as facelet offsets (n_positions * face + position) and, for two
// colours of a corner in clockwise order, the third (-1: no corner has them).
struct piece_places {
    int edge[n_edges][2];
    int corner[n_corners][3];
    int third[n_faces][n_faces];
    piece_places()
    {
        int ne = 0, nc = 0;
        for (int x = 0; x < n_faces; x++)
            for (int y = 0; y < n_faces; y++) {
                third[x][y] = -1;
                if (!cm.adjacent(x, y))
                    continue;
                const int z = cm.get_remap(x, y).fmap(5);
                third[x][y] = z;
                if (x < y) {
                    edge[ne][0] = n_positions * x + cm.edge(x, y);
                    edge[ne++][1] = n_positions * y + cm.edge(y, x);
                }
                if (x < y && x < z) { // each corner once, from its lowest face
                    corner[nc][0] = n_positions * x + cm.corner(x, y);
                    corner[nc][1] = n_positions * y + cm.corner(y, z);
                    corner[nc++][2] = n_positions * z + cm.corner(z, x);
                }
            }
        CHECK(ne == n_edges && nc == n_corners);
    }
};

const piece_places& places()
{
    static const piece_places p; // after cm, whatever the order of static construction
    return p;
}

} // namespace

bool cube::edges_whole() const
{
    const piece_places& pp = places();
    const uint8_t* f = &facelet[0][0];
    uint64_t seen = 0; // bit 6 * x + y of each oriented edge met
    for (const int* e : pp.edge) {
        const int x = f[e[0]], y = f[e[1]];
        if (x > 5 || y > 5 || pp.third[x][y] < 0)
            return false;
        const uint64_t both = uint64_t(1) << (6 * x + y) | uint64_t(1) << (6 * y + x);
        if (seen & both)
            return false;
        seen |= both;
    }
    return true;
}

bool cube::all_pieces() const
{
    if (!edges_whole())
        return false;
    // A real corner shows (a, b) and then the face after b clockwise round a;
    // 8 distinct corners, each read in its three rotations, are all of them.
    const piece_places& pp = places();
    const uint8_t* f = &facelet[0][0];
    uint64_t seen = 0;
    for (const int* k : pp.corner) {
        const int a = f[k[0]], b = f[k[1]], c = f[k[2]];
        if (a > 5 || b > 5 || c > 5 || pp.third[a][b] != c)
            return false;
        const uint64_t all
            = uint64_t(1) << (6 * a + b) | uint64_t(1) << (6 * b + c) | uint64_t(1) << (6 * c + a);
        if (seen & all)
            return false;
        seen |= all;
    }
    return true;
}
