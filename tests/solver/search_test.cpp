// The stage search and the whole-cube search: every answer is verified by
// applying it to the cube it was found for.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "cube/notation.h"
#include "solver/cube_idx.h"
#include "solver/mtab.h"
#include "solver/search.h"
#include "tests/solver/ready.h"

namespace {

class Search : public ::testing::Test {
protected:
    static void SetUpTestSuite() { solver_ready(); }
};

// A move list as the solver promises it: faces 0..5, turns 1, 2 or -1, never
// a face twice in a row nor on both sides of a run of its opposite face.
void expect_well_formed(const cube& c)
{
    ASSERT_TRUE(0 <= c.mv_n && c.mv_n <= cube::max_moves);
    for (int i = 0; i < c.mv_n; i++) {
        ASSERT_TRUE(0 <= c.mv_f[i] && c.mv_f[i] < 6);
        ASSERT_TRUE(c.mv_r[i] == 1 || c.mv_r[i] == 2 || c.mv_r[i] == -1);
        for (int j = i - 1; j >= 0; j--) {
            ASSERT_NE(c.mv_f[j], c.mv_f[i]) << "face repeated at " << i;
            if (cm.adj[c.mv_f[j]][c.mv_f[i]] == 1)
                break;
        }
    }
}

// A face that leaves the B-D-R block home (F, U or L), as rm sees it.
int block_keeping_face(std::mt19937& rng, const remap& rm)
{
    const int keep_block[3] = {0, 3, 5};
    return rm.fmap(keep_block[rng() % 3]);
}

// Turns c by `turns` random turns that keep the block home in the frame of rm.
void turn_keeping_block(std::mt19937& rng, const remap& rm, int turns, cube& c)
{
    for (int t = 0; t < turns; t++)
        c.rot(block_keeping_face(rng, rm), int(rng() % 3) + 1);
}

TEST_F(Search, RandomCubesAtBudgetZero)
{
    std::mt19937 rng(20261222);
    for (int k = 0; k < 1000; k++) {
        cube start = random_cube(rng, 30 + int(rng() % 31));
        sc_counts = search_counts {};
        cube c = start;
        c.solve(0);
        ASSERT_EQ(memcmp(c.facelet, start.facelet, sizeof c.facelet), 0) << k;
        ASSERT_TRUE(c.stop_first);
        ASSERT_LE(c.mv_n, 99) << k;
        ASSERT_EQ(sc_counts.leaves, 1) << k; // the first leaf always stops a budget-0 solve
        expect_well_formed(c);
        ASSERT_TRUE(replay(start, c).solved()) << k;
    }
}

TEST_F(Search, SolvedAndNearlySolvedCubes)
{
    for (int ms : {0, 3000}) {
        cube c;
        c.solve(ms);
        EXPECT_EQ(c.mv_n, 0);
        EXPECT_TRUE(c.solved());
    }
    // Short scrambles, every single and double turn: a list of at most 8
    // moves stops the search at once even with a long budget.
    for (int f = 0; f < 6; f++)
        for (int r = 1; r <= 3; r++)
            for (int g = 0; g < 6; g++) {
                cube start;
                start.rot(f, r);
                start.rot(g, 1);
                sc_counts = search_counts {};
                cube c = start;
                c.solve(60000);
                ASSERT_LE(c.mv_n, 8);
                EXPECT_EQ(sc_counts.leaves, 1);
                ASSERT_TRUE(replay(start, c).solved()) << f << r << g;
            }
}

TEST_F(Search, Symmetric)
{
    cube c;
    EXPECT_TRUE(c.symmetric());
    c.rot(4, 1);
    EXPECT_FALSE(c.symmetric());

    cube checker; // every face turned half: the same block state in all eight groups
    for (int f : {0, 2, 3, 1, 5, 4})
        checker.rot(f, 2);
    EXPECT_TRUE(checker.symmetric());
    cube a = checker;
    a.solve(0);
    EXPECT_TRUE(replay(checker, a).solved());

    // Every edge flipped in place: symmetric, and its block needs more than
    // five moves, so the root tries the single first move L'.
    cube flip;
    for (int x = 0; x < 6; x++)
        for (int y = x + 1; y < 6; y++)
            if (cm.adjacent(x, y)) {
                int p = flip.edge(x, y), q = flip.edge(y, x);
                flip.set_edge(x, y, q);
                flip.set_edge(y, x, p);
            }
    EXPECT_TRUE(flip.symmetric());
    cube b = flip;
    b.solve(0);
    ASSERT_GT(b.mv_n, 0);
    EXPECT_EQ(b.mv_f[0], 5);
    EXPECT_EQ(b.mv_r[0], -1);
    EXPECT_TRUE(replay(flip, b).solved());
}

TEST(StopRule, Table)
{
    struct row {
        int len;
        int32_t now, deadline;
        bool first;
        bool stop, reads_clock;
    };
    const row rows[] = {
        {0, 0, 100, false, true, false},
        {8, 0, 100, false, true, false},
        {9, 0, 100, false, false, true},
        {9, 100, 100, false, true, true},
        {16, 99, 100, false, false, true},
        {16, 101, 100, true, true, true},
        {17, 0, 100, false, true, false},
        {23, 0, 100, false, true, false},
        {24, 0, 100, false, false, true},
        {24, 0, 100, true, true, true}, // stop_first stops what the clock did not
        {28, 0, 100, false, false, true},
        {28, 200, 100, false, true, true},
        {29, 200, 100, false, false, false}, // after the deadline, 29 goes on
        {29, 200, 100, true, true, false},
        {99, 0, 100, true, true, false},
        {100, 0, 100, true, false, false},
        {cube::no_solution, 200, 100, true, false, false},
        // The clock wraps: a deadline just past the wrap is still ahead.
        {20 + 5, INT32_MAX - 10, INT32_MIN + 10, false, false, true},
        {20 + 5, INT32_MIN + 11, INT32_MIN + 10, false, true, true},
    };
    for (const row& r : rows) {
        static int32_t now;
        static int reads;
        now = r.now;
        reads = 0;
        bool stop = stop_rule(r.len, r.deadline, r.first, [](int32_t) {
            reads++;
            return now;
        });
        EXPECT_EQ(stop, r.stop) << r.len << " " << r.now << " " << r.first;
        EXPECT_EQ(reads > 0, r.reads_clock) << r.len;
    }
}

TEST_F(Search, StopRuleEndToEnd)
{
    std::mt19937 rng(7);
    int early = 0, until_deadline = 0;
    for (int k = 0; k < 60; k++) {
        cube start = random_cube(rng, 40);
        // A first leaf of 17..23 moves stops even a long budget at once;
        // short scrambles give such first leaves.
        cube near = random_cube(rng, 8 + k % 6);
        cube z = near;
        z.solve(0);
        if (17 <= z.mv_n && z.mv_n <= 23) {
            sc_counts = search_counts {};
            cube c = near;
            c.solve(60000);
            EXPECT_EQ(sc_counts.leaves, 1);
            EXPECT_EQ(c.mv_n, z.mv_n);
            EXPECT_TRUE(replay(near, c).solved());
            early++;
        }
        // A small budget: nothing over 28 comes back, and 9..16 or 24..28
        // means the search ran until the deadline.
        const int ms = 4;
        int32_t t0 = cpu_clock();
        cube c = start;
        c.solve(ms);
        int32_t used = cpu_clock() - t0;
        EXPECT_LE(c.mv_n, 28);
        EXPECT_TRUE(replay(start, c).solved());
        if (c.mv_n < 17 || c.mv_n > 23) {
            EXPECT_GE(used, ms * 1000) << k << " length " << c.mv_n;
            until_deadline++;
        }
    }
    // Both paths were taken.
    EXPECT_GT(early, 0);
    EXPECT_GT(until_deadline, 0);
}

// A budget of over 100 ms, which the wall clock's bound lets the search run
// through with few reads of the processor clock: it still stops at the
// deadline, not before it nor long after it. Two states of the set that take
// far longer than the budget to reach 23 moves.
TEST_F(Search, TimedSolveStopsAtItsDeadline)
{
    const char* hard[] = {
        "D L' U' R2 F' R B' R2 D B2 D' F' R' F B R' D2 B R F L' B2 D' B2 L U' L' U B2 D F'",
        "F' R' F D' R F' L D2 F' D2 U F2 U' F R F' D' F2 D2 R2 F D R D' R' F' U F R F' R' U'",
    };
    const int ms = 120;
    for (const char* text : hard) {
        cube start;
        ASSERT_TRUE(apply_turns(text, start));
        cube c = start;
        const int32_t t0 = cpu_clock();
        c.solve(ms);
        const int32_t used = cpu_clock() - t0;
        EXPECT_TRUE(replay(start, c).solved());
        ASSERT_TRUE(24 <= c.mv_n && c.mv_n <= 28) << text; // ended by the deadline
        EXPECT_GE(used, ms * 1000);
        EXPECT_LT(used, ms * 1000 + 20000); // a leaf and a read after the deadline
    }
}

// Reference for the stage search, through the table view's own decoder: the
// list lengths after each unsolved stage from s on, and the final cube (its
// list, and its facelets turned by every stage but the third).
struct stage_ref {
    std::vector<int> after;
    cube end;
};

stage_ref reference(cube c, const remap& rm, int s)
{
    stage_ref r;
    for (; s <= 3; s++) {
        int i = cube_idx(c, rm).index(s);
        int n = 0, face[17], turn[17];
        if (!mt[s].moves(i, n, face, turn))
            continue;
        for (int k = 0; k < n; k++)
            c.add_move(rm.fmap(face[k]), turn[k]);
        r.after.push_back(c.mv_n);
        if (s < 3)
            for (int k = 0; k < n; k++)
                c.rot(rm.fmap(face[k]), turn[k]);
    }
    r.end = c;
    return r;
}

TEST_F(Search, StageSearchLimitOncePerStage)
{
    std::mt19937 rng(11);
    for (int s = 1; s <= 3; s++) {
        int tried = 0;
        for (int k = 0; k < 40; k++) {
            const int kr = int(rng() % n_remaps);
            const remap& rm = *crm[kr];
            cube c;
            turn_keeping_block(rng, rm, 25, c);
            // A list of earlier moves to merge with: the block's own turns.
            c.add_move(block_keeping_face(rng, rm), 1);
            // Bring the stages before s home first.
            cube w = c;
            for (int st = 1; st < s; st++) {
                int i = cube_idx(w, rm).index(st);
                int n = 0, face[17], turn[17];
                if (mt[st].moves(i, n, face, turn))
                    for (int m = 0; m < n; m++)
                        w.rot(rm.fmap(face[m]), turn[m]);
            }
            stage_ref r = reference(w, rm, s);
            if (r.after.empty())
                continue;
            int top = *std::max_element(r.after.begin(), r.after.end());
            cube a = w;
            ASSERT_TRUE(a.solve(rm, top, s));
            EXPECT_EQ(a.mv_n, r.end.mv_n);
            EXPECT_EQ(memcmp(a.mv_f, r.end.mv_f, sizeof(int32_t) * a.mv_n), 0);
            EXPECT_EQ(memcmp(a.mv_r, r.end.mv_r, sizeof(int32_t) * a.mv_n), 0);
            // Stage 3 is recorded, not applied.
            EXPECT_EQ(memcmp(a.facelet, r.end.facelet, sizeof a.facelet), 0);
            cube b = w;
            EXPECT_FALSE(b.solve(rm, top - 1, s));
            cube m = w;
            EXPECT_TRUE(m.solve(rm, INT_MAX, s));
            // The same on piece codes, at every limit around the lengths:
            // true with the reference list exactly when no stage went over.
            pieces p;
            read_pieces(w, p);
            for (int lim = top - 3; lim <= top + 1; lim++) {
                cube d;
                d.copy_moves(w);
                bool fits = true;
                for (int len : r.after)
                    fits &= len <= lim;
                ASSERT_EQ(complete(p, kr, lim, s, d), fits) << "stage " << s << " limit " << lim;
                if (fits) {
                    EXPECT_EQ(d.mv_n, r.end.mv_n);
                    EXPECT_EQ(memcmp(d.mv_f, r.end.mv_f, sizeof(int32_t) * d.mv_n), 0);
                    EXPECT_EQ(memcmp(d.mv_r, r.end.mv_r, sizeof(int32_t) * d.mv_n), 0);
                }
            }
            tried++;
        }
        EXPECT_GT(tried, 10) << "stage " << s;
    }
}

TEST_F(Search, StageSearchEdgeCases)
{
    // Stages already home: true, list unchanged, in every orientation.
    for (int k = 0; k < n_remaps; k++) {
        cube c;
        c.add_move(0, 1);
        c.add_move(2, 2);
        cube a = c;
        EXPECT_TRUE(a.solve(*crm[k], 2, 1));
        EXPECT_EQ(a.mv_n, 2);
        EXPECT_EQ(a.mv_f[1], 2);
        EXPECT_EQ(a.mv_r[1], 2);
    }
    // Past the last stage: true at once, even on an unsolved cube.
    cube u;
    u.rot(4, 1);
    EXPECT_TRUE(u.solve(identity(), 0, 4));
    EXPECT_EQ(u.mv_n, 0);

    // The cube F then U, with that list: stage 1 is U', which cancels the U
    // (so the list shrinks across the boundary); stage 3 is F', which
    // cancels the F. Lengths after the stages: 1, then 0.
    cube c;
    c.rot(0, 1);
    c.rot(3, 1);
    c.add_move(0, 1);
    c.add_move(3, 1);
    cube a = c;
    EXPECT_TRUE(a.solve(identity(), 1, 1));
    EXPECT_EQ(a.mv_n, 0);
    // Limit 0: the list is 1 long after stage 1, so the candidate is refused
    // although the last stage would have emptied it.
    a = c;
    EXPECT_FALSE(a.solve(identity(), 0, 1));

    // A merge that keeps the entry: list U, D and the cube U2 from solved;
    // stage 1 (U2) merges into the U across the D turn.
    cube m;
    m.rot(3, 2);
    m.add_move(3, 1);
    m.add_move(1, 1);
    EXPECT_TRUE(m.solve(identity(), INT_MAX, 1));
    ASSERT_EQ(m.mv_n, 2);
    EXPECT_EQ(m.mv_f[0], 3);
    EXPECT_EQ(m.mv_r[0], -1);
    EXPECT_EQ(m.mv_f[1], 1);
}

// The verdict of a completion from the record effects agrees with the list
// complete builds: refused only where no list of at most the limit comes,
// fits only where one does. Blocks home in random orientations, working
// lists ending in turns of every face (so record moves merge into them and
// cancel them), limits around the lengths; then the edge cases above.
TEST_F(Search, ForeseeAgreesWithTheBuiltList)
{
    std::mt19937 rng(12);
    int seen[3] = {};
    auto agree = [&](const cube& w, int kr, int limit) {
        pieces p;
        read_pieces(w, p);
        cube d;
        d.copy_moves(w);
        const bool done = complete(p, kr, limit, 1, d) && d.mv_n <= limit;
        const verdict v = foresee(p, kr, limit, w);
        seen[int(v)]++;
        if (v == verdict::refused) {
            EXPECT_FALSE(done) << "orientation " << kr << " limit " << limit;
        } else if (v == verdict::fits) {
            EXPECT_TRUE(done) << "orientation " << kr << " limit " << limit;
        }
    };
    for (int t = 0; t < 3000; t++) {
        const int kr = int(rng() % n_remaps);
        const remap& rm = *crm[kr];
        cube w;
        turn_keeping_block(rng, rm, 25, w);
        const int len = 1 + int(rng() % 10);
        while (w.mv_n < len)
            w.add_move(int(rng() % 6), int(rng() % 3) + 1);
        cube full;
        full.copy_moves(w);
        pieces p;
        read_pieces(w, p);
        ASSERT_TRUE(complete(p, kr, INT_MAX, 1, full));
        for (int limit = full.mv_n - 2; limit <= full.mv_n; limit++)
            agree(w, kr, limit);
        agree(w, kr, int(rng() % 30));
    }
    EXPECT_GT(seen[int(verdict::refused)], 0);
    EXPECT_GT(seen[int(verdict::fits)], 0);
    // The rare merges it leaves to complete: far fewer than it decides.
    EXPECT_LT(seen[int(verdict::unknown)] * 20, seen[int(verdict::refused)] + seen[int(verdict::fits)]);

    // The cube F then U with that list: stage 1 (U') cancels the U and stage
    // 3 (F') the F; and a merge across an opposite turn (the cube U2, the
    // list U D). Every limit from below to above the lengths.
    cube c;
    c.rot(0, 1);
    c.rot(3, 1);
    c.add_move(0, 1);
    c.add_move(3, 1);
    cube m;
    m.rot(3, 2);
    m.add_move(3, 1);
    m.add_move(1, 1);
    for (const cube* w : {&c, &m})
        for (int limit = 0; limit <= 4; limit++)
            agree(*w, identity_crm, limit);
}

TEST_F(Search, MoveOrderRule)
{
    struct row {
        std::vector<int> list;
        int f;
        bool ok;
    };
    const row rows[] = {
        {{}, 0, true},
        {{0}, 0, false},
        {{0}, 2, true}, // lower-numbered opposite first: allowed
        {{2}, 0, false}, // higher-numbered opposite first: refused
        {{0, 2}, 0, false}, // never a face on both sides of its opposite
        {{3, 0, 2}, 3, true},
        {{1, 4}, 1, true},
        {{4, 5}, 3, true},
    };
    for (const row& r : rows) {
        cube c;
        for (int f : r.list)
            c.add_move(f, 1);
        EXPECT_EQ(c.move_ok(r.f), r.ok) << r.f;
    }
    // The one-look mask gives the rule's answer for every face after every
    // list of up to three turns (merged or not, as add_move leaves them).
    for (int n = 0, lists = 1; n <= 3; n++, lists *= 6)
        for (int code = 0; code < lists; code++) {
            cube c;
            for (int k = 0, x = code; k < n; k++, x /= 6)
                c.add_move(x % 6, 1);
            unsigned want = 0;
            for (int f = 0; f < 6; f++)
                want |= c.move_ok(f) ? 1u << f : 0u;
            EXPECT_EQ(c.faces_ok(), want) << n << " turns, code " << code;
        }
}

TEST_F(Search, BeforeStartUp)
{
    // Without the breadth table no leaf is ever reached, and without the
    // table views no stage can be looked up: both fail at once, not hang.
    cube c;
    c.rot(4, 1);
    EXPECT_DEATH(
        {
            banalyse_clear();
            c.solve(0);
        },
        "tables_ready");
    EXPECT_DEATH(
        {
            mt[1] = mtab();
            c.solve(3000);
        },
        "tables_ready");
}

TEST_F(Search, Invariants)
{
    cube c, h, s;
    h.mv_n = cube::no_solution;
    EXPECT_DEATH(c.bsolve(h, s, 0, 0xFF), "0 < depth && depth <= 5");
    EXPECT_DEATH(c.bsolve(h, s, 6, 0xFF), "0 < depth && depth <= 5");
    cube u;
    u.rot(3, 1);
    EXPECT_DEATH(
        {
            mt[1].data = nullptr; // a view never set up for its data
            u.solve(identity(), INT_MAX, 1);
        },
        "check failed: data != nullptr");
}

} // namespace
