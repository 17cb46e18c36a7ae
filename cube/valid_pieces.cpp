// Whether every edge and corner piece is present exactly once in a scanned
// colour state, with a repair of corners whose "r" and "o" facelets were
// evidently confused.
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
