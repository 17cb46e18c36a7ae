// Command 6's decision on a scan: the reader's verdict, the history of the
// last three scans, and the vote over it.
#include <cstdio>

#include "colour/colour.h"
#include "cube/cube_map.h"

void vote_scans(cube& c, const scan_history& h)
{
    h.newest.display();
    h.mid.display();
    h.old.display();
    for (int f = 0; f < n_faces; f++)
        for (int g = 0; g < n_faces; g++) {
            if (!cm.adjacent(f, g))
                continue;
            const int e = h.mid.edge(f, g) == h.old.edge(f, g) ? h.mid.edge(f, g) : h.newest.edge(f, g);
            c.set_edge(f, g, e);
            const int k
                = h.mid.corner(f, g) == h.old.corner(f, g) ? h.mid.corner(f, g) : h.newest.corner(f, g);
            c.set_corner(f, g, k);
        }
    c.display();
}

namespace {

// The reader's verdict decides, never another piece check of the cube it
// left: before the third scan in a row a scan with no valid try is a scan
// error. A scan that shows no six colours (the reader says why) is never
// taken, nor voted into a cube, nor counted in the vote of a later scan.
scan_outcome outcome_of(cube& c, const scan_history& h, const scan_verdict& v, bool last_try, bool& voted)
{
    if (v.no_colours[0])
        return scan_invalid;
    if (v.vetoed)
        return last_try ? scan_vetoed : scan_doubtful;
    if (v.taken >= 0 || v.confirmed)
        return scan_taken;
    if (v.refused)
        return scan_doubtful;
    if (!last_try)
        return scan_invalid;
    if (v.completed)
        return scan_taken;
    if (v.first_pieces >= 0)
        return scan_taken; // the first try with valid pieces, solvable or not
    if (!h.colours[1] || !h.colours[2])
        return scan_invalid; // an older scan showed no cube to vote with
    vote_scans(c, h);
    voted = true;
    return c.valid_pieces() ? scan_taken : scan_invalid;
}

} // namespace

scan_decision decide_scan(
    cube& c, scan_history h, bool last_try, const int (&values)[n_scan_values], const scan_watch* watch)
{
    scan_decision d;
    d.verdict = judge_readings(c, last_try, values, watch);

    // Age the history, oldest first, so every source is read before it is
    // overwritten.
    remap_copy(h.old, h.mid, scan_tilt());
    remap_copy(h.mid, h.newest, scan_tilt());
    h.newest.copy_state(c);
    h.colours[2] = h.colours[1];
    h.colours[1] = h.colours[0];
    h.colours[0] = !d.verdict.no_colours[0];

    c.display();
    d.outcome = outcome_of(c, h, d.verdict, last_try, d.voted);
    // The searches assume every piece is there once: whatever path took the
    // cube, one without them is a scan error, never a solve.
    if (d.outcome == scan_taken && !c.all_pieces())
        d.outcome = scan_invalid;
    if (d.outcome == scan_doubtful || d.outcome == scan_vetoed)
        print_doubtful(d.verdict);
    return d;
}
