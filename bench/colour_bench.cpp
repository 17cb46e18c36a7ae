// One full classification of a scan: the white balance, then the twelve
// methods under one calibration, and the piece check that follows each.
#include <benchmark/benchmark.h>

#include "colour/colour.h"
#include "robot/sensor.h"

namespace {

// Fills the shared r, g and b arrays from a fixed scramble read with sensor seed 1 and default
// options, so each benchmark here classifies the same readings.
void load_sensor_scan()
{
    cube c;
    const int turns[][2] = {{0, 1}, {4, 2}, {3, -1}, {1, 1}, {5, 1}, {2, 2}};
    for (auto& t : turns)
        c.rot(t[0], t[1]);
    sensor_scan s;
    sensor_read(c, 1, sensor_opts {}, s);
    for (int i = 0; i < n_readings; i++) {
        // The raw readings are interleaved triples: reading 2 comes from raw[6], raw[7] and
        // raw[8].
        r[i] = s.raw[3 * i];
        g[i] = s.raw[3 * i + 1];
        b[i] = s.raw[3 * i + 2];
    }
}

rgb_t maxima()
{
    // Starting at 1 keeps each channel's maximum at 1 or more, even if its readings are all zero.
    rgb_t m = {1, 1, 1};
    for (int i = 0; i < n_readings; i++) {
        m.r = r[i] > m.r ? r[i] : m.r;
        m.g = g[i] > m.g ? g[i] : m.g;
        m.b = b[i] > m.b ? b[i] : m.b;
    }
    return m;
}

// The scan loaded and white-balanced; with `apply`, its first calibration
// applied as the classification reads it.
void balanced_scan(bool apply)
{
    load_sensor_scan();
    set_colors(nullptr, false);
    white_balance(rgbcal, maxima());
    if (apply)
        set_colors(&rgbcal[0], false);
}

// white_balance and determine_colors for methods 0..11.
void bm_classify_all_methods(benchmark::State& st)
{
    load_sensor_scan();
    rgb_t mx = maxima();
    cube c;
    for (auto _ : st) {
        set_colors(nullptr, false);
        white_balance(rgbcal, mx);
        set_colors(&rgbcal[0], false);
        for (int m = 0; m < n_methods; m++) {
            determine_colors(c, m);
            benchmark::DoNotOptimize(c.facelet);
        }
    }
}
BENCHMARK(bm_classify_all_methods);

void bm_determine_colors(benchmark::State& st)
{
    balanced_scan(true);
    cube c;
    int m = 0;
    for (auto _ : st) {
        determine_colors(c, m);
        m = m == 11 ? 0 : m + 1;
        benchmark::DoNotOptimize(c.facelet);
    }
}
BENCHMARK(bm_determine_colors);

void bm_set_colors(benchmark::State& st)
{
    balanced_scan(false);
    for (auto _ : st) {
        set_colors(&rgbcal[0], false);
        benchmark::DoNotOptimize(sc_h);
    }
}
BENCHMARK(bm_set_colors);

void bm_valid_pieces(benchmark::State& st)
{
    balanced_scan(true);
    cube c;
    determine_colors(c, 1);
    for (auto _ : st) {
        cube w = c;
        benchmark::DoNotOptimize(w.valid_pieces());
    }
}
BENCHMARK(bm_valid_pieces);

// The check that a try's ranks show six colours (no tie deciding), as the
// reader makes it once for the try it takes.
void bm_classes_apart(benchmark::State& st)
{
    balanced_scan(true);
    int m = 0;
    for (auto _ : st) {
        colour_fault f;
        benchmark::DoNotOptimize(classes_apart(m, f));
        m = m == 11 ? 0 : m + 1;
    }
}
BENCHMARK(bm_classes_apart);

// Readings of different colours apart by more than the noise, on the cube
// taken.
void bm_colours_apart(benchmark::State& st)
{
    balanced_scan(true);
    cube c;
    determine_colors(c, 1);
    c.valid_pieces();
    for (auto _ : st) {
        colour_fault f;
        benchmark::DoNotOptimize(colours_apart(c, f));
    }
}
BENCHMARK(bm_colours_apart);

} // namespace
