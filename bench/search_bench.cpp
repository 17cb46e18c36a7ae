// The searches: one stage search (stages 1..3 by table lookup) through the
// facelet entry and on piece codes as the whole-cube search runs it (with a
// limit that refuses most, as at the search's leaves), and one whole solve at
// budget 0 (the first leaf), on fixed reachable cubes.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "cube/cube.h"
#include "solver/btab.h"
#include "solver/search.h"

namespace {

void ready()
{
    prepare_tables();
}

std::vector<cube> cubes(int n, bool block_home)
{
    std::mt19937 rng(1);
    std::vector<cube> v;
    const int keep_block[3] = {0, 3, 5}; // F, U and L leave the B-D-R block home
    for (int k = 0; k < n; k++) {
        cube c;
        for (int t = 0; t < 40; t++) {
            int f = block_home ? keep_block[rng() % 3] : int(rng() % n_faces);
            c.rot(f, int(rng() % 3) + 1);
        }
        v.push_back(c);
    }
    return v;
}

void bm_stage_search(benchmark::State& st)
{
    ready();
    std::vector<cube> v = cubes(64, true);
    const remap& id = identity();
    size_t k = 0;
    for (auto _ : st) {
        cube c = v[k++ % v.size()];
        benchmark::DoNotOptimize(c.solve(id, cube::no_solution, 1));
        benchmark::DoNotOptimize(c.mv_n);
    }
}
BENCHMARK(bm_stage_search);

// Piece codes read once per cube, as at the search's leaves; the list is the
// empty one of the working cube at the root.
void bm_complete(benchmark::State& st)
{
    ready();
    std::vector<cube> v = cubes(64, true);
    std::vector<pieces> p(v.size());
    for (size_t i = 0; i < v.size(); i++)
        read_pieces(v[i], p[i]);
    const int limit = int(st.range(0));
    cube c;
    size_t k = 0;
    for (auto _ : st) {
        c.mv_n = 0;
        benchmark::DoNotOptimize(complete(p[k++ % p.size()], identity_crm, limit, 1, c));
        benchmark::DoNotOptimize(c.mv_n);
    }
}
BENCHMARK(bm_complete)->Arg(cube::no_solution)->Arg(24);

void bm_solve_budget0(benchmark::State& st)
{
    ready();
    std::vector<cube> v = cubes(256, false);
    size_t k = 0;
    for (auto _ : st) {
        cube c = v[k++ % v.size()];
        c.solve(0);
        benchmark::DoNotOptimize(c.mv_n);
    }
}
BENCHMARK(bm_solve_budget0)->Unit(benchmark::kMicrosecond);

} // namespace
