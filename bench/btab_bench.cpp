// The start-up analysis: the program's start-up time on the brick.
#include <benchmark/benchmark.h>

#include "cube/cube.h"
#include "solver/btab.h"

namespace {

void bm_banalyse5(benchmark::State& st)
{
    for (auto _ : st) {
        st.PauseTiming();
        banalyse_clear();
        cube c;
        st.ResumeTiming();
        c.banalyse(btab::max_depth);
    }
    st.counters["moves"] = ba_counts.moves;
}
BENCHMARK(bm_banalyse5)->Unit(benchmark::kMillisecond);

} // namespace
