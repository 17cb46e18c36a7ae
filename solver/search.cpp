// Whole-cube search: iterative deepening over the moves that bring the
// stage-0 block home in any of the 24 orientations. Free moves first, then up
// to five moves steered by the breadth table; each leaf (block home) is
// completed by the stage search, and the holder keeps the shortest list.
//
// Three cubes take part: the holder (the cube solve(int) was called on; its
// facelets never change, its move list receives the best solution), the
// working cube (turned and turned back move by move; its list is the current
// stage-0 sequence) and the scratch cube (a copy of the working cube for each
// stage search).
#include "solver/search.h"
#include "cube/cube.h"
#include "solver/btab.h"
#include "solver/cube_idx.h"
#include "solver/mtab.h"

search_counts sc_counts;

namespace {

constexpr unsigned all_groups = (1u << n_groups) - 1; // 0xFF
constexpr int n_turns = 3; // turn index t: +1, 2, -1 (t + 1 quarter turns)
constexpr int max_stage_moves = 9 + 12 + 16; // longest records of stages 1, 2, 3

} // namespace

bool cube::move_ok(int f) const
{
    CHECK_FACE(f);
    for (int i = mv_n - 1; i >= 0; i--) {
        int g = mv_f[i];
        CHECK_FACE(g);
        int a = cm.adj[f][g];
        if (a == 1)
            return true;
        if (a == 0 || g > f)
            return false;
        // the lower-numbered opposite face: look at the turn before it
    }
    return true;
}

bool cube::symmetric() const
{
    int i0 = cube_idx(*this, *crm[0]).index(0);
    for (int k = 1; k < n_groups; k++)
        if (cube_idx(*this, *crm[3 * k]).index(0) != i0)
            return false;
    return true;
}

void cube::solve(int ms)
{
    // Without the start-up (mt[s].init, then banalyse) no leaf is ever
    // reached and the search would never end: fail loudly instead.
    const bool tables_ready = mt[1].data != nullptr && bt.lookup(0, 1) != 0;
    CHECK(tables_ready);
    mv_n = no_solution;
    deadline = int32_t(uint32_t(cpu_clock()) + uint32_t(ms) * 1000u);
    stop_first = ms == 0;
    cube w;
    w.copy_state(*this);
    cube scratch;
    // Iteration d tries stage-0 sequences of d + 1 moves, and the stages
    // after the block add at most 9 + 12 + 16 moves: the bound keeps every
    // list inside its 100 entries. The search always stops long before it.
    for (int d = 0; d + 1 + max_stage_moves <= max_moves && !w.solve(*this, scratch, d); d++) { }
    CHECK(mv_n < no_solution);
}

bool cube::solve(cube& holder, cube& scratch, int d)
{
    const int n0 = mv_n;
    const int remaining = d + 1 - n0;
    // A cube that looks the same in all eight blocks needs only one of them
    // explored at the root.
    const bool sym = n0 == 0 && symmetric();
    if (remaining <= btab::max_depth)
        return bsolve(holder, scratch, remaining, sym ? 1u : all_groups);
    for (int f = sym ? 5 : 0; f < 6; f++) {
        if (!move_ok(f))
            continue;
        const int n = n0 + 1; // the list with this face's entry
        int q = sym ? 3 : 1; // quarter turns so far: +1, 2, -1 (sym: -1 only)
        rot(f, q);
        add_move(f, q);
        CHECK(mv_n == n);
        bool stop = solve(holder, scratch, d);
        while (!stop && q < 3) {
            rot(f, 1);
            add_move(f, 1);
            q++;
            CHECK(mv_n == n);
            stop = solve(holder, scratch, d);
        }
        rot(f, 4 - q);
        add_move(f, 4 - q);
        CHECK(mv_n == n - 1);
        if (stop)
            return true;
    }
    return false;
}

bool cube::bsolve(cube& holder, cube& scratch, int depth, unsigned mask)
{
    CHECK(0 < depth && depth <= 5);
    // Proposals: for each cube face and turn index, the groups whose table
    // entry marks that move; and whether a face has any proposal.
    unsigned gm[6][n_turns] = {};
    bool proposed[6] = {};
    for (int k = 0; k < n_groups; k++) {
        if (!(mask >> k & 1))
            continue;
        const remap& r = *crm[3 * k];
        unsigned set = bt.lookup(cube_idx(*this, r).index(0), depth);
        if (set == 0) {
            mask = all_groups; // no progress in this block: consult every later group
            continue;
        }
        for (int j = 0; j < 6; j++) {
            unsigned m = set >> (3 * j) & 7;
            if (m == 0)
                continue;
            int f = r.fwd[j];
            proposed[f] = true;
            for (int t = 0; t < n_turns; t++)
                if (m >> t & 1)
                    gm[f][t] |= 1u << k;
        }
    }
    for (int f = 0; f < 6; f++) {
        if (!proposed[f] || !move_ok(f))
            continue;
        bool stop = false;
        int rp = 0; // quarter turns of f so far
        for (int t = 0; t < n_turns && !stop; t++) {
            unsigned g = gm[f][t];
            if (g == 0)
                continue;
            rot(f, t + 1 - rp);
            add_move(f, t + 1 - rp);
            rp = t + 1;
            if (depth > 1) {
                stop = bsolve(holder, scratch, depth - 1, g);
                continue;
            }
            // Leaf: the block is home in every group of g.
            sc_counts.leaves++;
            TQX_TRACE_LEAF(mv_n, mv_f, mv_r, g);
            for (int k = 0; k < n_groups; k++) {
                if (!(g >> k & 1))
                    continue;
                for (int m = 0; m < 3; m++) {
                    scratch.copy_state(*this);
                    scratch.copy_moves(*this);
                    const int32_t limit = holder.mv_n;
                    const bool done = scratch.solve(*crm[3 * k + m], limit, 1) && scratch.mv_n <= limit;
                    TQX_TRACE_COMPLETION(k, m, limit, done, scratch.mv_n, scratch.mv_f, scratch.mv_r);
                    if (done)
                        holder.copy_moves(scratch);
                }
            }
            stop = stop_rule(holder.mv_n, holder.deadline, holder.stop_first);
        }
        CHECK(0 < rp && rp < 4);
        rot(f, 4 - rp);
        add_move(f, 4 - rp);
        if (stop)
            return true;
    }
    return false;
}
