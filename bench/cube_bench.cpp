// Face turns and move recording: the innermost steps of every search.
#include <benchmark/benchmark.h>

#include "cube/cube.h"

namespace {

void bm_rot_quarter(benchmark::State& st)
{
    cube c;
    int f = 0;
    for (auto _ : st) {
        c.rot(f, 1);
        f = f == 5 ? 0 : f + 1;
        benchmark::DoNotOptimize(c.facelet);
    }
}
BENCHMARK(bm_rot_quarter);

void bm_rot_half(benchmark::State& st)
{
    cube c;
    int f = 0;
    for (auto _ : st) {
        c.rot(f, 2);
        f = f == 5 ? 0 : f + 1;
        benchmark::DoNotOptimize(c.facelet);
    }
}
BENCHMARK(bm_rot_half);

// A search step: turn and record, as the searches do, then undo both.
void bm_rot_and_record(benchmark::State& st)
{
    cube c;
    c.add_move(4, 1);
    c.add_move(3, 1);
    int f = 0;
    for (auto _ : st) {
        c.rot(f, 1);
        c.add_move(f, 1);
        c.rot(f, 3);
        c.add_move(f, 3);
        f = f == 5 ? 0 : f + 1;
        benchmark::DoNotOptimize(c.mv_n);
    }
    st.SetItemsProcessed(st.iterations() * 2);
}
BENCHMARK(bm_rot_and_record);

// Recording alone: append one turn after an opposite-face turn and remove it.
void bm_add_move(benchmark::State& st)
{
    cube c;
    for (int i = 0; i < 20; i++)
        c.add_move(i % 2 == 0 ? 0 : 3, 1);
    for (auto _ : st) {
        c.add_move(4, 1);
        c.add_move(4, -1);
        benchmark::DoNotOptimize(c.mv_n);
    }
    st.SetItemsProcessed(st.iterations() * 2);
}
BENCHMARK(bm_add_move);

} // namespace
