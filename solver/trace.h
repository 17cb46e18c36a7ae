// Trace hooks of the whole-cube search: what it visits and what it decides,
// in order, so that a rewritten search can be shown to make exactly the same
// decisions (bench/trace_bench.cpp, tests/solver/trace_test.cpp).
//
// In the product the hooks are empty macros and cost nothing. The library
// tqx_trace is the same sources compiled a second time with TQX_TRACE
// defined: there the hooks report to the recorder (solver/trace.cpp, built
// into tqx_trace only) and cpu_clock (solver/search.h) reads the recorder's
// count instead of the processor clock.
//
//   TQX_TRACE_LEAF(n, f, r, groups)
//       At every stage-0 leaf (a stage-0 list that brings the block home),
//       before its completions: the list (n moves, faces f[k], turns r[k])
//       and the groups completed there (bit k for group k).
//   TQX_TRACE_COMPLETION(k, m, limit, done, n, f, r)
//       After each completion of a leaf, in the order the search makes them
//       (group k, orientation m of the group): limit is the best length so
//       far (cube::no_solution when none); done is whether the completion
//       gave a whole list of at most limit moves, i.e. the list that becomes
//       the best. n, f and r (that list) are read only when done.
//
// Both describe the search's meaning, not its workings: a search that
// refuses a completion earlier, or keeps the pieces another way, must still
// report the same leaves and completions in the same order.
#pragma once

#include <cstdint>

#ifdef TQX_TRACE

struct cube;

// What the recorder has seen since trace_reset.
struct trace_record {
    uint64_t hash; // FNV-1a 64 of the records, from its offset basis
    long leaves;
    long completions;
    long completed; // completions with done
    long clock_reads; // calls of trace_clock (not hashed: how often is free)
    int32_t tick; // clock advance per leaf, in microseconds; 0: a frozen clock
};
extern trace_record trace_rec;

// Clears the record; the clock reads 0 and advances by tick per leaf.
void trace_reset(int32_t tick);
int32_t trace_clock();
void trace_leaf(int n, const int32_t* f, const int32_t* r, unsigned groups);
void trace_completion(int k, int m, int32_t limit, bool done, int n, const int32_t* f, const int32_t* r);
// The final list of a solve, appended by the caller.
void trace_solution(const cube& c);

// One solve of start under the recorder. budget < 0: run to the length stop
// (the clock frozen, so only the length rule ends the search); 0: a budget-0
// solve; N > 0: a budget of N leaves (the clock advances 1 ms per leaf). The
// hash covers the solve's final list too; ok: that list solves start.
struct trace_result {
    uint64_t hash;
    long leaves;
    long completions;
    long completed;
    long clock_reads;
    int len;
    bool ok;
};
trace_result trace_solve(const cube& start, int budget);

#define TQX_TRACE_LEAF(n, f, r, groups) trace_leaf(n, f, r, groups)
#define TQX_TRACE_COMPLETION(k, m, limit, done, n, f, r) trace_completion(k, m, limit, done, n, f, r)

#else

#define TQX_TRACE_LEAF(n, f, r, groups) ((void)0)
#define TQX_TRACE_COMPLETION(k, m, limit, done, n, f, r) ((void)0)

#endif
