// The recorder behind the trace hooks (solver/trace.h), built into tqx_trace
// only. Every record is a few bytes fed to one FNV-1a 64 hash:
//   leaf        'L', n, n moves, groups
//   completion  'C', k, m, limit (255 for none or above 254), done,
//               and when done: n, n moves
//   solution    'S', n, n moves
// with a move as one byte 4 * face + (turn & 3). Integers only, so x86 and
// the ARM build give the same hashes.
#include "solver/trace.h"

#include "cube/cube.h"
#include "cube/fnv1a.h"

trace_record trace_rec;

namespace {

void put(int v)
{
    trace_rec.hash = fnv1a_byte(trace_rec.hash, uint8_t(v));
}

void put_list(int n, const int32_t* f, const int32_t* r)
{
    put(n);
    for (int k = 0; k < n; k++)
        put(4 * f[k] + (r[k] & 3));
}

} // namespace

void trace_reset(int32_t tick)
{
    trace_rec = trace_record {fnv1a_basis, 0, 0, 0, 0, tick};
}

int32_t trace_clock()
{
    trace_rec.clock_reads++;
    return int32_t(uint32_t(trace_rec.leaves) * uint32_t(trace_rec.tick));
}

void trace_leaf(int n, const int32_t* f, const int32_t* r, unsigned groups)
{
    trace_rec.leaves++;
    put('L');
    put_list(n, f, r);
    put(int(groups));
}

void trace_completion(int k, int m, int32_t limit, bool done, int n, const int32_t* f, const int32_t* r)
{
    trace_rec.completions++;
    put('C');
    put(k);
    put(m);
    put(0 <= limit && limit < 255 ? limit : 255);
    put(done);
    if (done) {
        trace_rec.completed++;
        put_list(n, f, r);
    }
}

void trace_solution(const cube& c)
{
    put('S');
    put_list(c.mv_n, c.mv_f, c.mv_r);
}

trace_result trace_solve(const cube& start, int budget)
{
    trace_reset(budget > 0 ? 1000 : 0);
    cube c;
    c.copy_state(start);
    c.solve(budget < 0 ? 1 : budget);
    trace_solution(c);
    cube r = start;
    for (int k = 0; k < c.mv_n; k++)
        r.rot(c.mv_f[k], c.mv_r[k]);
    const trace_record& t = trace_rec;
    return trace_result {t.hash, t.leaves, t.completions, t.completed, t.clock_reads, c.mv_n, r.solved()};
}
