// Face turns and move recording: the innermost steps of every search.
#include <benchmark/benchmark.h>

#include "cube/cube.h"

namespace {

// Turns of each face in turn by r.
void rot_faces(benchmark::State& st, int r)
{
    cube c;
    int f = 0;
    for (auto _ : st) {
        c.rot(f, r);
        f = f == n_faces - 1 ? 0 : f + 1;
        benchmark::DoNotOptimize(c.facelet);
    }
}

void bm_rot_quarter(benchmark::State& st)
{
    rot_faces(st, 1);
}
BENCHMARK(bm_rot_quarter);

void bm_rot_half(benchmark::State& st)
{
    rot_faces(st, 2);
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
        f = f == n_faces - 1 ? 0 : f + 1;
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
