// Whole-cube search: iterative deepening over the moves that bring the
// stage-0 block home in any of the 24 orientations. Free moves first, then up
// to five moves steered by the breadth table; each leaf (block home) is
// completed by the stage search, and the holder keeps the shortest list.
//
// Three cubes take part: the holder (the cube solve(int) was called on; its
// facelets never change, its move list receives the best solution), the
// working cube (its list is the current stage-0 sequence) and the scratch
// cube (a copy of the working cube's list for each stage search). The
// working cube's facelets are read once, at the root of each iteration: the
// search turns piece codes (solver/piece_codes.h), a copy per node, so nothing is
// turned back.
#include "solver/search.h"

#include <ctime>
#include <sys/syscall.h>

#include "cube/cube.h"
#include "solver/btab.h"
#include "solver/cube_idx.h"
#include "solver/mtab.h"
#include "solver/piece_codes.h"

search_counts sc_counts;
void (*sc_on_best)(int len);

namespace {

// The last reading of the processor clock in the running solve, the wall
// clock read just before it (nanoseconds), and (where the wall clock bounds
// nothing) the calls left until the next read. The deadline is the cube's.
struct clock_reading {
    int32_t cpu;
    int64_t wall;
    int calls_left;
};
clock_reading last_reading;

#if !defined(TQX_TRACE) && UINTPTR_MAX > 0xFFFFFFFFu
constexpr bool wall_bound = true;
int64_t wall_ns()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}
#else
constexpr bool wall_bound = false;
int64_t wall_ns()
{
    return 0;
}
#endif

// Reads both clocks, the wall clock first, and keeps them.
int32_t read_clocks()
{
    if (wall_bound)
        last_reading.wall = wall_ns();
    last_reading.cpu = cpu_clock();
    return last_reading.cpu;
}

} // namespace

#if !defined(TQX_TRACE) && defined(__arm__)
int32_t cpu_clock()
{
    struct {
        long sec, nsec;
    } t; // the kernel's 32-bit timespec, as clock_gettime (263) fills it
    // The call itself (EABI: number in r7, arguments in r0, r1), without the
    // C library's general syscall wrapper: the search makes it after nearly
    // every leaf near the end of a solve.
    register long r0 asm("r0") = CLOCK_PROCESS_CPUTIME_ID;
    register long r1 asm("r1") = long(&t);
    register long r7 asm("r7") = SYS_clock_gettime;
    asm volatile("svc 0" : "+r"(r0) : "r"(r1), "r"(r7) : "memory");
    return int32_t(uint32_t(t.sec) * 1000000u + uint32_t(t.nsec / 1000));
}
#endif

int32_t deadline_clock(int32_t deadline)
{
    if (!wall_bound) {
        if (--last_reading.calls_left > 0)
            return last_reading.cpu;
        last_reading.calls_left = clock_every;
        return read_clocks();
    }
    const int64_t passed = (wall_ns() - last_reading.wall) / 1000; // microseconds, at least those used
    const int32_t left = int32_t(uint32_t(deadline) - uint32_t(last_reading.cpu));
    if (2 * passed + 100 < left)
        return last_reading.cpu;
    return read_clocks();
}

namespace {

constexpr unsigned all_groups = (1u << n_groups) - 1; // 0xFF: every orientation group
constexpr int n_turns = n_turn_codes; // turn index t: +1, 2, -1 (t + 1 quarter turns)
constexpr unsigned first_group = 1u; // group 0 alone
// A root whose stage-0 index is the same in all eight groups (symmetric)
// tries one first move alone: L', face 5 by three quarter turns.
constexpr int sym_root_face = 5, sym_root_quarters = 3;

// One whole-cube search: the holder, the working cube and the scratch cube.
struct search {
    cube& holder;
    cube& w;
    cube& scratch;
};

bool free_moves(search& st, const pieces& p, int d);
bool guided_moves(search& st, const pieces& p, int depth, unsigned mask);
template <bool Last> bool guided(search& st, const pieces& p, int depth, unsigned mask);

// Stage-0 index of the pieces seen through member 0 of group k.
inline __attribute__((always_inline)) int block_index(const pieces& p, int k)
{
    uint8_t cc[n_corners], ec[n_edges];
#pragma GCC unroll 3
    for (int i = plan_cn[1]; i < plan_cn[0]; i++)
        cc[i] = uint8_t(corner_seen(p, crm_entry(k, 0), i));
#pragma GCC unroll 3
    for (int j = plan_en[1]; j < plan_en[0]; j++)
        ec[j] = uint8_t(edge_seen(p, crm_entry(k, 0), j));
    return stage_index<0, digits::unchecked>(cc, ec);
}

} // namespace

bool cube::symmetric() const
{
    int i0 = cube_idx(*this, *crm[0]).index(0);
    for (int k = 1; k < n_groups; k++)
        if (cube_idx(*this, *crm[crm_entry(k, 0)]).index(0) != i0)
            return false;
    return true;
}

void cube::solve(int ms)
{
    // Without the start-up (mt[s].init, then banalyse) no leaf is ever
    // reached and the search would never end: fail loudly instead.
    const bool tables_ready = mt[1].data != nullptr && bt.lookup(0, 1) != 0;
    CHECK(tables_ready);
    if (!all_pieces()) {
        // Outside data: refuse it here rather than let the index read a
        // piece that is not there. No turns solve such a cube.
        mv_n = 0;
        return;
    }
    mv_n = no_solution;
    deadline = int32_t(uint32_t(read_clocks()) + uint32_t(ms) * 1000u);
    last_reading.calls_left = 1; // the first leaf that asks reads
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
    search st {holder, *this, scratch};
    pieces p;
    read_pieces(*this, p);
    CHECK(whole_pieces(p)); // the stage indexes below rely on it
    return free_moves(st, p, d);
}

bool cube::bsolve(cube& holder, cube& scratch, int depth, unsigned mask)
{
    search st {holder, *this, scratch};
    pieces p;
    read_pieces(*this, p);
    CHECK(whole_pieces(p)); // the stage indexes below rely on it
    return guided_moves(st, p, depth, mask);
}

namespace {

bool free_moves(search& st, const pieces& p, int d)
{
    cube& w = st.w;
    const int n0 = w.mv_n;
    const int remaining = d + 1 - n0;
    // A cube that looks the same in all eight blocks needs only one of them
    // explored at the root.
    const bool sym = n0 == 0 && w.symmetric();
    if (remaining <= btab::max_depth)
        return guided_moves(st, p, remaining, sym ? first_group : all_groups);
    const unsigned ok = w.faces_ok(); // each face's turns leave the list as they found it
    for (int f = sym ? sym_root_face : 0; f < n_faces; f++) {
        if (!(ok >> f & 1))
            continue;
        const int n = n0 + 1; // the list with this face's entry
        int q = sym ? sym_root_quarters : 1; // quarter turns so far: +1, 2, -1
        w.add_move(f, q);
        CHECK(w.mv_n == n);
        bool stop = free_moves(st, turned(p, move_code(f, q)), d);
        while (!stop && q < 3) {
            w.add_move(f, 1);
            q++;
            CHECK(w.mv_n == n);
            stop = free_moves(st, turned(p, move_code(f, q)), d);
        }
        w.add_move(f, 4 - q);
        CHECK(w.mv_n == n - 1);
        if (stop)
            return true;
    }
    return false;
}

bool guided_moves(search& st, const pieces& p, int depth, unsigned mask)
{
    CHECK(0 < depth && depth <= 5);
    return depth == 1 ? guided<true>(st, p, 1, mask) : guided<false>(st, p, depth, mask);
}

// A leaf: the block, whose pieces are q, is home in every group of g. Each
// member of those groups completes the working list into the scratch cube,
// and the holder takes every completion no longer than its list.
inline __attribute__((always_inline)) void complete_leaf(search& st, const pieces& q, unsigned g)
{
    cube& w = st.w;
    sc_counts.leaves++;
    TQX_TRACE_LEAF(w.mv_n, w.mv_f, w.mv_r, g);
    const work_end end = end_of(w);
    for (unsigned rest = g; rest != 0; rest &= rest - 1) {
        const int k = __builtin_ctz(rest);
        for (int m = 0; m < group_size; m++) {
            const int32_t limit = st.holder.mv_n;
            const verdict v = foresee(q, crm_entry(k, m), limit, w, end);
            bool done = false;
            if (v != verdict::refused) {
                st.scratch.copy_moves(w);
                done = complete(q, crm_entry(k, m), limit, 1, st.scratch) && st.scratch.mv_n <= limit;
                CHECK(done || v == verdict::unknown);
            }
            TQX_TRACE_COMPLETION(k, m, limit, done, st.scratch.mv_n, st.scratch.mv_f, st.scratch.mv_r);
            if (done) {
                st.holder.copy_moves(st.scratch);
                if (sc_on_best)
                    sc_on_best(st.holder.mv_n);
            }
        }
    }
}

// The cube-frame move code of each move code (bit of a breadth-table set)
// seen through member 0 of each group: a rotation keeps the turn code.
struct group_move_codes {
    uint8_t code[n_groups][n_move_codes];
    constexpr group_move_codes()
        : code()
    {
        for (int k = 0; k < n_groups; k++) {
            const int32_t* fwd
                = offs.fwd[face_pair(crm_pairs[crm_entry(k, 0)][0], crm_pairs[crm_entry(k, 0)][1])];
            for (int b = 0; b < n_move_codes; b++)
                code[k][b] = uint8_t(move_of_code(fwd[move_face(b)], move_turn_code(b)));
        }
    }
};
constexpr group_move_codes group_moves;

// The moves of each set of faces: bits 3f..3f+2 for face f.
struct face_move_sets {
    uint32_t of[all_faces + 1];
    constexpr face_move_sets()
        : of()
    {
        for (unsigned s = 0; s <= all_faces; s++)
            for (int f = 0; f < n_faces; f++)
                if (s >> f & 1)
                    of[s] |= 7u << n_turns * f;
    }
};
constexpr face_move_sets face_moves;

// Two bodies: the last move's, which completes the leaves, and the others'.
template <bool Last> bool guided(search& st, const pieces& p, int depth, unsigned mask)
{
    cube& w = st.w;
    cube& holder = st.holder;
    // Proposals: the cube-frame moves that some group's table entry marks,
    // one bit per move code, and for each the groups that mark it. Walking
    // the bits upwards takes faces 0..5, each with turns +1, 2, -1.
    uint8_t gm[n_move_codes] = {}; // one bit per group
    uint32_t moves = 0;
    for (unsigned rest = mask; rest != 0; rest &= rest - 1) { // each group k of the mask
        const int k = __builtin_ctz(rest);
        const int i = block_index(p, k);
        unsigned set = Last ? bt1.lookup(i) : bt.lookup_searched(i, depth);
        if (set == 0) {
            rest |= all_groups & ~((1u << k) - 1); // no progress in this block: consult every later group
            continue;
        }
        const uint8_t* code = group_moves.code[k];
        for (; set != 0; set &= set - 1) { // each move of the set
            const int m = code[__builtin_ctz(set)];
            moves |= 1u << m;
            gm[m] = uint8_t(gm[m] | 1u << k);
        }
    }
    // An allowed face's first turn always makes a new entry (the move-order
    // rule), which its later turns replace and which goes with the face: the
    // entry is written in place, as add_move would leave it.
    moves &= face_moves.of[w.faces_ok()];
    if (moves == 0)
        return false;
    const int n = w.mv_n;
    CHECK(n < cube::max_moves);
    w.mv_n = n + 1;
    int face = -1;
    for (; moves != 0; moves &= moves - 1) { // each proposed move of an allowed face, in order
        const int m = __builtin_ctz(moves);
        const unsigned g = gm[m];
        if (move_parts.face[m] != face) {
            face = move_parts.face[m];
            w.mv_f[n] = face;
        }
        w.mv_r[n] = move_parts.turn[m];
        pieces q;
        turn_pieces(p, m, q);
        bool stop;
        if constexpr (!Last) {
            stop = depth > 2 ? guided<false>(st, q, depth - 1, g) : guided<true>(st, q, 1, g);
        } else {
            complete_leaf(st, q, g);
            stop = stop_rule(holder.mv_n, holder.deadline, holder.stop_first, deadline_clock);
        }
        if (stop) {
            w.mv_n = n;
            return true;
        }
    }
    w.mv_n = n;
    return false;
}

} // namespace
