// The piece reading on the stand-in robot's sensor model: how often the
// first scan's piece cube is the cube scanned, and how often a confident
// answer is wrong, by confidence (the cost gap to the next-best cube).
//
// For each noise level of --noise (default 2 and 3), --count cubes (default
// 4000), each turned randomly from solved (30 turns, seeded by --seed + i)
// and read once by the sensor model with a fresh draw (seed --seed + i).
// Per level: right (piece cube = the cube scanned), solvable, and right
// after the nearest-solvable repair; then a table by gap: the scans with a
// gap of at least each bound, the wrong ones, and the same among the
// solvable piece cubes (the ones a second opinion would act on). With
// --dark F face F (0..5) is lit badly in every scan (dim and bluish).
//
//   pieces_bench [--count N] [--seed N] [--noise L[,L...]] [--dark F]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "bench/bench_util.h"
#include "colour/pieces.h"
#include "cube/cube.h"
#include "robot/sensor.h"

namespace {

constexpr const char* usage_text
    = "usage: pieces_bench [--count N] [--seed N] [--noise L[,L...]] [--dark F]\n"
      "\n"
      "Reads first scans of the sensor model by pieces (colour/pieces.h), cube i turned\n"
      "from solved and read with seed N + i, and prints per noise level the share whose\n"
      "piece cube is the cube scanned and the wrong ones by confidence (docs/pieces.md).\n"
      "example: pieces_bench --count 5000 --seed 1 --noise 2,3\n";

constexpr int gap_bounds[] = {0, 1, 5, 10, 20, 40, 80, 160, 320};
constexpr int n_bounds = sizeof gap_bounds / sizeof gap_bounds[0];

void run_level(int noise, int count, uint32_t seed, int dark)
{
    long right = 0, solvable = 0, fixed_right = 0, rounds = 0;
    long at_least[n_bounds] = {}, wrong_at_least[n_bounds] = {};
    long solvable_at_least[n_bounds] = {}, wrong_solvable_at_least[n_bounds] = {};
    int worst_wrong_gap = -1;
    for (int i = 0; i < count; i++) {
        const uint32_t s = seed + uint32_t(i);
        const cube truth = random_cube(s);
        sensor_opts o;
        o.noise = noise;
        o.dark_face = dark;
        sensor_scan scan;
        sensor_read(truth, s, o, scan);
        int red[54], green[54], blue[54];
        for (int k = 0; k < 54; k++) {
            red[k] = scan.raw[3 * k];
            green[k] = scan.raw[3 * k + 1];
            blue[k] = scan.raw[3 * k + 2];
        }
        piece_read p;
        read_by_pieces(p, red, green, blue);
        const bool ok = memcmp(p.facelet, truth.facelet, sizeof p.facelet) == 0;
        right += ok;
        solvable += p.solvable();
        fixed_right += memcmp(p.fixed, truth.facelet, sizeof p.fixed) == 0;
        rounds += p.rounds;
        for (int b = 0; b < n_bounds; b++)
            if (p.gap >= gap_bounds[b]) {
                at_least[b]++;
                wrong_at_least[b] += !ok;
                solvable_at_least[b] += p.solvable();
                wrong_solvable_at_least[b] += !ok && p.solvable();
            }
        if (!ok && p.gap > worst_wrong_gap)
            worst_wrong_gap = p.gap;
    }
    const double n = count ? count : 1;
    printf("noise %d, %d cubes (seeds %u..%u), fresh readings", noise, count, unsigned(seed),
        unsigned(seed + uint32_t(count) - 1));
    if (dark >= 0)
        printf(", face %c lit badly", face_letters[dark]);
    printf("\n");
    printf("  piece cube right: %ld (%.2f %%); solvable: %ld; right after the repair: %ld (%.2f %%)\n", right,
        100.0 * right / n, solvable, fixed_right, 100.0 * fixed_right / n);
    printf("  mean rounds: %.2f; largest gap of a wrong piece cube: %d\n", rounds / n, worst_wrong_gap);
    printf("  %-8s %8s %8s %8s %10s %10s\n", "gap >=", "scans", "share", "wrong", "solvable", "wrong,solv");
    for (int b = 0; b < n_bounds; b++)
        printf("  %-8d %8ld %7.2f%% %8ld %10ld %10ld\n", gap_bounds[b], at_least[b], 100.0 * at_least[b] / n,
            wrong_at_least[b], solvable_at_least[b], wrong_solvable_at_least[b]);
}

} // namespace

int main(int argc, char** argv)
{
    int count = 4000, dark = -1;
    uint32_t seed = 1;
    std::vector<int> levels = {2, 3};
    parse_options(argc, argv, "pieces_bench", usage_text,
        {opt_num("count", count, 0).about("cubes per noise level"),
            opt_seed("seed", seed).about("the first seed"),
            opt_list("noise", levels, 0, 3).about("the noise levels"),
            opt_num("dark", dark, 0, 5).about("face lit badly, F D B U R L = 0..5 (default none)")});
    for (int l : levels)
        run_level(l, count, seed, dark);
    return 0;
}
