// The stage index: built for every node of the searches and the start-up analysis.
#include <benchmark/benchmark.h>

#include "solver/cube_idx.h"

namespace {

void bm_index0(benchmark::State& st)
{
    cube c;
    const int seq[][2] = {{4, 1}, {3, 2}, {1, -1}, {2, 1}, {0, 1}, {5, 2}};
    for (auto& m : seq)
        c.rot(m[0], m[1]);
    const remap& id = identity();
    for (auto _ : st) {
        cube_idx x(c, id);
        benchmark::DoNotOptimize(x.index(0));
    }
}
BENCHMARK(bm_index0);

} // namespace
