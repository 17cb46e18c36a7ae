// The whole-cube search's stop rule and its observation counters.
//
// The search (cube::solve(int), solver/search.cpp) runs iterative deepening
// over stage-0 moves in all 24 orientations; its last up to five moves come
// from the breadth table, and each block found is completed by the stage
// search (solver/stage_search.cpp). It keeps the shortest complete list and
// ends when stop_rule fires after a leaf.
#pragma once

#include <cstdint>
#include <ctime>

#include "solver/piece_codes.h"
#include "solver/trace.h"

// Processor time of the process in microseconds, wrapping at 32 bits: what
// `clock` gives. On the brick (32-bit ARM) one system call, clock_gettime,
// where the C library first tries clock_gettime64, which 2.6.33 lacks. Under
// TQX_TRACE (the trace library only) the recorder's count instead.
#if !defined(TQX_TRACE) && defined(__arm__)
int32_t cpu_clock();
#else
inline int32_t cpu_clock()
{
#ifdef TQX_TRACE
    return trace_clock();
#else
    return int32_t(uint32_t(clock()));
#endif
}
#endif

// The clock as the search's stop rule reads it, for the deadline of the
// solve running (the holder cube's, which cube::solve sets): a reading of cpu_clock, or, when
// it cannot yet have reached the deadline, an earlier one (below it). A read
// of the processor clock is a system call, on this machine as dear as a leaf
// of the search; the wall clock (CLOCK_MONOTONIC) is read without one on
// 64-bit Linux. A single-threaded process uses no more processor time than
// passes on the wall clock, so while twice the wall time since the last read
// plus 100 µs is less than was left to the deadline then, the deadline has
// not passed and the last reading stands. Near the deadline every call
// reads, so the search stops at the same leaf as when it always read.
//
// On the brick the wall clock is a system call too, and every leaf whose
// best list has 9..16 or 24..28 moves asks: there one call in clock_every
// reads the processor clock (the first leaf that asks reads it) and the
// others return the last reading. So a solve that ends by its deadline ends
// at most clock_every - 1 leaves after the first one that could have seen
// it passed: at about 16 µs per leaf on the brick (its memory model's
// estimate), under 0.25 ms late, against a system call of about 3 µs saved
// at 15 leaves of 16. A budget of 0 (the deadline is the first reading, so
// any reading has reached it) and a solve run to the length stop (no reading
// reaches its deadline) stop at the same leaves either way.
constexpr int clock_every = 16;
int32_t deadline_clock(int32_t deadline);
// cpu_clock as the stop rule asks it.
inline int32_t cpu_clock_for(int32_t)
{
    return cpu_clock();
}

// Stop rule, on the best length so far (cube::no_solution when none):
//   len <= 8 or 17..23          stop at once
//   len <= 28                   stop once the deadline has passed (the only
//                               case in which the clock is read)
//   len <= 99 with stop_first   stop (a budget of 0)
//   otherwise                   go on, even after the deadline
// The deadline is compared by the signed 32-bit difference, so the
// clock may wrap.
constexpr int stop_short = 8; // at most this long: stop at once
constexpr int stop_band_lo = 17, stop_band_hi = 23; // in this band: stop at once
constexpr int stop_late = 28; // at most this long: stop once the deadline has passed
constexpr int stop_first_within = 99; // at most this long: a budget of 0 stops
inline bool stop_rule(
    int len, int32_t deadline, bool stop_first, int32_t (*now)(int32_t deadline) = cpu_clock_for)
{
    if (len <= stop_short || (stop_band_lo <= len && len <= stop_band_hi))
        return true;
    if (len <= stop_late && int32_t(uint32_t(now(deadline)) - uint32_t(deadline)) >= 0)
        return true;
    return len <= stop_first_within && stop_first;
}

// Work of the searches since the counters were last cleared: leaf moves
// (block home in some orientation) and stage searches run. Cheap enough to
// keep always; the tests and benchmarks read them.
struct search_counts {
    long leaves;
    long stage_searches;
};
extern search_counts sc_counts;

// Called, when set, with the holder's length each time it takes a list (a
// shorter one, or an equally short one found later): a measuring tool marks
// the moment (tests/brick/deadline.sh). Null in the daemon.
extern void (*sc_on_best)(int len);

// The stage search on piece codes (solver/stage_search.cpp): completes stages
// s..3 of a cube whose pieces are p, seen through crm entry k, recording the
// moves in c's list. The result, and on true the list, are those of
// cube::solve(*crm[k], limit, s) on a cube with these pieces and c's list; c's
// facelets are neither read nor turned, and on false the list is left
// unfinished.
bool complete(const pieces& p, int k, int limit, int s, cube& c);

// How the completion complete(p, k, limit, 1, c) of a c whose list is w's
// ends, decided from the record effects and heads (solver/effects.h)
// without building the list: refused (it gives no list of at most limit
// moves), fits (it gives one) or unknown (a merge of record moves reached
// further back into the list than this looks). The whole-cube search builds
// the list with complete only when the verdict is not refused.
enum class verdict { refused, fits, unknown };
// The end of the working list as foresee reads it: its length and its last
// two entries, (f1, q1) before (f2, q2), turns as quarter turns 1..3; a
// face of -1 for an entry the list does not have. The same for every
// completion of a leaf, so the search reads it once per leaf.
struct work_end {
    int len, f1, q1, f2, q2;
};
work_end end_of(const cube& w);
verdict foresee(const pieces& p, int k, int limit, const cube& w, const work_end& end);
inline verdict foresee(const pieces& p, int k, int limit, const cube& w)
{
    return foresee(p, k, limit, w, end_of(w));
}
