#include "solver/btab.h"
#include "solver/mtab.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "cube/cube.h"
#include "solver/cube_idx.h"
#include "solver/effects.h"
#include "solver/piece_codes.h"
#include "solver/solve_map.h"

banalyse_counts ba_counts;
last_move_sets bt1;

btab::btab()
    : entry_bytes(12)
    , ne(sm.get_sz(0))
    , sz(entry_bytes * ne)
    , data(static_cast<uint8_t*>(calloc(size_t(sz), 1)))
{
    CHECK(data != nullptr);
}

namespace {

// Marks the nodes whose subtrees were explored with only their own face
// excluded (reached after an adjacent face, or at depth 1). Created on the
// first analysis and kept, like bt, for the life of the program.
btab& explored()
{
    static btab at;
    return at;
}

} // namespace

void banalyse_clear()
{
    memset(bt.data, 0, size_t(bt.sz));
    btab& at = explored();
    memset(at.data, 0, size_t(at.sz));
}

namespace {

// The block's pieces after move code m (the other pieces are not needed).
pieces block_turned(const pieces& p, int m)
{
    pieces q = p;
    for (int i = plan_cn[1]; i < plan_cn[0]; i++)
        q.c[i] = pt.cmove[m][p.c[i]];
    for (int j = plan_en[1]; j < plan_en[0]; j++)
        q.e[j] = pt.emove[m][p.e[j]];
    return q;
}

// Depth-first enumeration of the admissible sequences of up to `depth` moves
// from the solved cube, over the cube's own move list: the node is the cube
// after its mv_n recorded moves, whose block pieces are p (the identity
// frame, so their codes give the index directly). Repeated subtrees are
// pruned exactly: a subtree depends only on the block state, the depth, the
// last face and whether the move before it turned the opposite face.
void analyse(cube& c, const pieces& p, int depth)
{
    btab& at = explored();
    const int n = c.mv_n;
    for (int f = 0; f < n_faces; f++) {
        if (n > 0) {
            int last = c.mv_f[n - 1];
            if (last == f)
                continue;
            if (cm.adj[last][f] == adj_opposite && n > 1 && c.mv_f[n - 2] == f)
                continue;
        }
        // Turns -1, +1, 2 reached incrementally on the list: -1, then 2
        // more, then 1 more.
        static const int step[3] = {-1, 2, 1};
        static const int turn[3] = {-1, 1, 2};
        for (int k = 0; k < 3; k++) {
            c.add_move(f, step[k]);
            const pieces q = block_turned(p, move_code(f, turn[k]));
            int t = turn[k];
            if (n + 4 == depth) {
                sleep(0); // let the rest of the system run during the long start-up
                ba_counts.sleeps++;
            }
            const int bi = stage_index<0>(q.c, q.e); // the node reached
            ba_counts.moves++;
            int d = n + 1;
            if (d == depth) {
                bt.update(bi, d, f, -t);
            } else if (d == 1 || cm.adj[c.mv_f[n - 1]][f] == adj_adjacent) {
                if (at.update(bi, d, f, -t)) {
                    bt.update(bi, d, f, -t);
                    analyse(c, q, depth);
                }
            } else if (bt.update(bi, d, f, -t)) {
                analyse(c, q, depth);
            }
        }
        c.add_move(f, -2);
    }
}

// bt1 from bt: group 1 is set only for the entries one move from the
// analysed cube, whose pieces are p.
void fill_last_moves(const pieces& p)
{
    int keys[n_move_codes];
    for (int m = 0; m < n_move_codes; m++) {
        const pieces q = block_turned(p, m);
        keys[m] = stage_index<0>(q.c, q.e);
    }
    // Odd multipliers from the golden ratio's (2^32 / phi), which spreads
    // small numbers over the top bits; ten entries in 32 slots take a few.
    for (uint32_t mul = 0x9E3779B9u, tries = 0;; mul += 2, tries++) {
        CHECK(tries < 1000);
        last_move_sets t {};
        t.mul = mul;
        for (int s = 0; s < last_move_sets::n_slots; s++)
            t.key[s] = -1;
        bool distinct = true;
        for (int m = 0; m < n_move_codes && distinct; m++) {
            const unsigned s = (uint32_t(keys[m]) * mul) >> last_move_sets::slot_shift;
            distinct = t.key[s] == -1 || t.key[s] == keys[m];
            t.key[s] = keys[m];
            t.set[s] = bt.lookup(keys[m], 1);
        }
        if (distinct) {
            bt1 = t;
            return;
        }
    }
}

} // namespace

// The cube's facelets are read once; the enumeration turns piece codes and
// the list only, so the cube ends as it began.
void cube::banalyse(int depth)
{
    CHECK(depth <= 5);
    if (mv_n == 0)
        ba_counts = banalyse_counts {0, 0};
    pieces p;
    read_pieces(*this, p);
    analyse(*this, p, depth);
    if (mv_n == 0)
        fill_last_moves(p);
}

void prepare_record_tables()
{
    init_views();
    init_effects();
}

void prepare_tables()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    prepare_record_tables();
    cube c;
    c.banalyse(btab::max_depth);
}
