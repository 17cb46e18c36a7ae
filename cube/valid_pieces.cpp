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
        for (int fa = 0; fa < 6; fa++)
            for (int fb = 0; fb < 6; fb++) {
                if (!cm.adjacent(fa, fb))
                    continue;
                const remap& rm = cm.get_remap(fa, fb);
                int fc = rm.fmap(5), fg = rm.fmap(4); // fc and fg are opposite
                bool edge_found = false, corner_found = false;
                for (int x = 0; x < 6; x++)
                    for (int y = 0; y < 6; y++) {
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

bool cube::edges_whole() const
{
    uint64_t seen = 0; // bit 6 * x + y of each oriented edge met
    for (int f = 0; f < 6; f++)
        for (int h = f + 1; h < 6; h++) {
            if (!cm.adjacent(f, h))
                continue;
            const int x = edge(f, h), y = edge(h, f);
            if (x > 5 || y > 5 || !cm.adjacent(x, y))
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
    // Each corner slot read from each of its three faces: a real corner shows
    // (a, b) and then the face after b clockwise round a. 24 distinct oriented
    // corners in 24 readings mean every corner is there once.
    uint64_t seen = 0;
    for (int x = 0; x < 6; x++)
        for (int y = 0; y < 6; y++) {
            if (!cm.adjacent(x, y))
                continue;
            const int z = cm.get_remap(x, y).fmap(5);
            const int a = corner(x, y), b = corner(y, z), c = corner(z, x);
            if (a > 5 || b > 5 || c > 5 || !cm.adjacent(a, b) || cm.get_remap(a, b).fmap(5) != c)
                return false;
            const uint64_t bit = uint64_t(1) << (6 * a + b);
            if (seen & bit)
                return false;
            seen |= bit;
        }
    return true;
}
