// What scan_bench's modes share: the cubes and the scans sent of them, the
// kinds of rescan, and the figures' arithmetic. The cells
// mode is bench/scan_cells.cpp.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "colour/colour.h"
#include "cube/cube.h"
#include "host/protocol.h"
#include "robot/link.h"
#include "robot/sensor.h"

// The usage text and exit status 2.
[[noreturn]] void usage(const char* why);

// The scanned cube for scan number i: a random state of the stand-in robot.
inline cube truth_of(uint32_t seed)
{
    return robot_link::cube_of(robot_link::random_moves(seed));
}

inline bool same_facelets(const cube& x, const cube& y)
{
    return memcmp(x.facelet, y.facelet, sizeof x.facelet) == 0;
}

// The scan sent last: its readings are what command 6 hands colour.
inline sensor_scan& sent_scan()
{
    static sensor_scan s;
    return s;
}
inline const int (&sent_values())[n_scan_values]
{
    return sent_scan().raw;
}
inline void send_scan(const sensor_scan& s)
{
    sent_scan() = s;
}

// Sends the sensor's readings of truth (read with the options o) as the
// scan; the colours its centres show are returned in face_colour, or taken
// from there when its first entry is not -1 (a rescan of the same cube). The
// scan is left in s when given.
inline void write_scan(
    const cube& truth, uint32_t seed, sensor_opts o, int* face_colour = nullptr, sensor_scan* out = nullptr)
{
    if (face_colour && face_colour[0] >= 0)
        std::copy(face_colour, face_colour + 6, o.face_colour);
    sensor_scan s;
    sensor_read(truth, seed, o, s);
    if (face_colour)
        std::copy(s.face_colour, s.face_colour + 6, face_colour);
    if (out)
        *out = s;
    send_scan(s);
}

// How a rescan reads the cube again.
enum rescan_kind {
    rescan_fresh, // a new draw of the sensor's noise
    rescan_same, // every facelet as before: the errors are systematic
    rescan_near, // as before, plus a quarter of a noise-1 draw
};

inline double cpu_ms(clock_t t0, clock_t t1)
{
    return double(t1 - t0) * 1000.0 / CLOCKS_PER_SEC;
}

inline double percentile(std::vector<double> v, int p)
{
    std::sort(v.begin(), v.end());
    size_t k = (v.size() * size_t(p) + 99) / 100; // nearest rank
    return v[k == 0 ? 0 : k - 1];
}

// Scan k (0..2) of the cube truth, sent: the first as the sensor reads it
// with the options o (into fixed), each rescan with the cube tilted first and
// read again as kind says (a rescan of the same readings turns fixed with the
// cube).
inline void write_rescan(cube& truth, uint32_t seed, int k, const sensor_opts& o, rescan_kind kind,
    int* face_colour, sensor_scan& fixed)
{
    if (k > 0)
        robot_link::tilt(truth, face_colour);
    const uint32_t sseed = robot_link::rescan_seed(seed, k);
    if (k == 0 || kind == rescan_fresh) {
        write_scan(truth, sseed, o, face_colour, &fixed);
        return;
    }
    sensor_tilt(fixed);
    sensor_scan s = fixed;
    if (kind == rescan_near)
        sensor_jitter(s, sseed);
    send_scan(s);
}

// The piece reading's thresholds of the cells' daemon rule (--gap, --margin).
extern piece_thresholds bench_rule;
// --cells: N cubes in each cell, in -j worker processes.
void cells(int count, uint32_t seed0, int workers, bool each);
// --harsh: the cells of the harsh sensor model (robot/sensor.h), N cubes in
// each of the four plain ones and N / 4 in the others, with the study of the
// piece reading's thresholds.
void harsh_cells(int count, uint32_t seed0, int workers, bool each);
