// The search against its recorded behaviour: cubes of the state set solved
// under the trace library must visit the same leaves and make the same
// completion decisions, in the same order, as the reference made by
// bench/trace_bench (bench/trace_ref.txt). The whole set is checked by
// trace_bench -r; these cases keep a subset in every test run, the brick
// build under the emulator included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "cube/notation.h"
#include "solver/search.h"
#include "solver/trace.h"
#include "tests/solver/ready.h"

namespace {

std::vector<std::string> lines_of(const char* path)
{
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string s; std::getline(in, s);)
        out.push_back(s);
    return out;
}

class Trace : public ::testing::Test {
protected:
    static void SetUpTestSuite() { solver_ready(); }
};

// The reference line of (mode, cube) after those two fields, "" if none.
std::string reference(const std::string& mode, int i)
{
    static std::map<std::pair<std::string, int>, std::string> ref;
    if (ref.empty())
        for (const std::string& s : lines_of(TQX_TRACE_REF)) {
            if (s.empty() || s[0] == '#')
                continue;
            char m[32];
            int k, used = 0;
            if (sscanf(s.c_str(), "%31s %d %n", m, &k, &used) == 2)
                ref[{m, k}] = s.substr(size_t(used));
        }
    auto it = ref.find({mode, i});
    return it == ref.end() ? "" : it->second;
}

TEST_F(Trace, SubsetMatchesTheReference)
{
    const std::vector<std::string> states = lines_of(TQX_STATES);
    ASSERT_EQ(states.size(), 1000u);
    // Budget 0: every 50th cube. Run to the length stop: twenty cubes spread
    // over the set that stop within about 12 000 leaves, so the sanitizer
    // build and the emulator get through them.
    std::vector<std::pair<std::string, int>> cases;
    for (int i = 0; i < 1000; i += 50)
        cases.push_back({"0", i});
    for (int i :
        {1, 46, 91, 136, 183, 228, 274, 319, 364, 409, 454, 500, 545, 598, 643, 690, 735, 780, 825, 873})
        cases.push_back({"stop", i});
    for (const auto& [mode, i] : cases) {
        cube start;
        ASSERT_TRUE(apply_turns(states[size_t(i)].c_str(), start)) << i;
        sc_counts = search_counts {};
        const trace_result r = trace_solve(start, mode == "stop" ? -1 : 0);
        EXPECT_TRUE(r.ok) << mode << " " << i;
        EXPECT_EQ(r.leaves, sc_counts.leaves) << "a leaf without its record: " << mode << " " << i;
        char got[160];
        snprintf(got, sizeof got, "%016" PRIx64 " %ld %ld %ld %d", r.hash, r.leaves, r.completions,
            r.completed, r.len);
        EXPECT_EQ(got, reference(mode, i)) << "mode " << mode << ", cube " << i;
    }
}

// The recorder tells apart sequences of records that differ in any one
// field, and gives the same hash for the same sequence.
TEST_F(Trace, RecordsDifferInEveryField)
{
    const int32_t f[3] = {0, 4, 1}, r[3] = {1, 2, -1};
    const int32_t f2[3] = {0, 4, 2}, r2[3] = {1, 2, 1};
    struct row {
        const char* what;
        int leaf_n;
        const int32_t* lf;
        const int32_t* lr;
        unsigned groups;
        int k, m, limit;
        bool done;
        const int32_t* cf;
        const int32_t* cr;
    };
    const row rows[] = {
        {"base", 3, f, r, 1, 0, 0, cube::no_solution, true, f, r},
        {"leaf length", 2, f, r, 1, 0, 0, cube::no_solution, true, f, r},
        {"leaf face", 3, f2, r, 1, 0, 0, cube::no_solution, true, f, r},
        {"leaf turn", 3, f, r2, 1, 0, 0, cube::no_solution, true, f, r},
        {"groups", 3, f, r, 2, 0, 0, cube::no_solution, true, f, r},
        {"group", 3, f, r, 1, 1, 0, cube::no_solution, true, f, r},
        {"orientation", 3, f, r, 1, 0, 2, cube::no_solution, true, f, r},
        {"limit", 3, f, r, 1, 0, 0, 30, true, f, r},
        {"refused", 3, f, r, 1, 0, 0, cube::no_solution, false, f, r},
        {"list face", 3, f, r, 1, 0, 0, cube::no_solution, true, f2, r},
        {"list turn", 3, f, r, 1, 0, 0, cube::no_solution, true, f, r2},
    };
    std::map<uint64_t, const char*> seen;
    for (const row& w : rows) {
        uint64_t h[2];
        for (uint64_t& x : h) {
            trace_reset(0);
            trace_leaf(w.leaf_n, w.lf, w.lr, w.groups);
            trace_completion(w.k, w.m, w.limit, w.done, 3, w.cf, w.cr);
            x = trace_rec.hash;
        }
        EXPECT_EQ(h[0], h[1]) << w.what;
        auto [it, fresh] = seen.insert({h[0], w.what});
        EXPECT_TRUE(fresh) << w.what << " hashes like " << it->second;
    }
    // A refused completion's list is not part of the record.
    trace_reset(0);
    trace_completion(0, 0, 30, false, 3, f, r);
    const uint64_t a = trace_rec.hash;
    trace_reset(0);
    trace_completion(0, 0, 30, false, 3, f2, r2);
    EXPECT_EQ(a, trace_rec.hash);
}

// The count clock: with a budget of N leaves the deadline has passed from
// the N-th leaf on, and the search ends at a leaf from there on whose best
// list has at most 28 moves, within clock_every leaves of the first such
// leaf, reading the clock at most once every clock_every leaves (the first
// leaf that asks reads it). Cube 0 needs far more leaves than these budgets
// to reach 23 moves (see its length-stop line), so every one of these solves
// ends by the deadline.
TEST_F(Trace, LeafBudget)
{
    const std::vector<std::string> states = lines_of(TQX_STATES);
    ASSERT_EQ(states.size(), 1000u);
    cube start;
    ASSERT_TRUE(apply_turns(states[0].c_str(), start));
    long full_leaves = 0;
    ASSERT_EQ(sscanf(reference("stop", 0).c_str(), "%*s %ld", &full_leaves), 1);
    ASSERT_GT(full_leaves, 100000);
    int last = cube::no_solution;
    const long first = trace_solve(start, 1).leaves; // the first leaf that can stop
    for (int n : {1, 10, 100, 1000, 10000}) {
        const trace_result r = trace_solve(start, n);
        EXPECT_TRUE(r.ok) << n;
        EXPECT_GE(r.leaves, n) << n;
        EXPECT_LT(r.leaves, std::max<long>(n, first) + clock_every) << n;
        EXPECT_LE(r.clock_reads, r.leaves / clock_every + 1) << n;
        EXPECT_LE(r.len, 28) << n;
        EXPECT_GE(r.len, 24) << n;
        EXPECT_LE(r.len, last) << "more leaves, a longer list: budget " << n;
        last = r.len;
    }
}

} // namespace
