// Scans of the stand-in robot's sensor model as tqxrobot makes them, for the
// tests of the piece reading's part in a scan's verdict: the cube of a seed,
// its first scan and the rescans after tilting it, with fresh noise or the
// same readings.
#pragma once

#include <cstring>

#include "colour/colour.h"
#include "robot/link.h"
#include "robot/sensor.h"

// Scan k (0 the first) of the cube of seed (robot_link::random_moves) read
// with the options o (or at noise, face dark lit badly, -1 none), each
// rescan fresh or the same readings tilted with the cube; the readings also
// in r, g, b. truth is the cube as it sits for scan k.
inline sensor_scan robot_scan(uint32_t seed, sensor_opts o, bool same, int k, cube& truth)
{
    truth = robot_link::cube_of(robot_link::random_moves(seed));
    sensor_scan s;
    for (int j = 0; j <= k; j++) {
        if (j > 0)
            robot_link::tilt(truth, o.face_colour);
        if (j == 0 || !same)
            sensor_read(truth, robot_link::rescan_seed(seed, j), o, s);
        else
            sensor_tilt(s);
        if (j == 0)
            memcpy(o.face_colour, s.face_colour, sizeof o.face_colour);
    }
    for (int i = 0; i < n_readings; i++) {
        r[i] = s.raw[3 * i];
        g[i] = s.raw[3 * i + 1];
        b[i] = s.raw[3 * i + 2];
    }
    return s;
}

inline sensor_scan robot_scan(uint32_t seed, int noise, int dark, bool same, int k, cube& truth)
{
    sensor_opts o;
    o.noise = noise;
    o.dark_face = dark;
    return robot_scan(seed, o, same, k, truth);
}

// The first scan of seed on the harsh sensor model (robot/sensor.h) at noise.
inline sensor_scan harsh_scan(uint32_t seed, int noise, cube& truth)
{
    sensor_opts o;
    o.noise = noise;
    o.harsh = harsh_sensor();
    return robot_scan(seed, o, false, 0, truth);
}

// The piece reading trusted as the daemon trusts it, or never: the tries
// alone, as before it was read. Restores the rule on leaving.
struct piece_rule_as {
    piece_thresholds saved = piece_rule;
    explicit piece_rule_as(piece_thresholds t) { piece_rule = t; }
    ~piece_rule_as() { piece_rule = saved; }
};
constexpr piece_thresholds never_trusted = {1 << 30, 1 << 30, 1 << 30, 1 << 30, -1, 1 << 30};
// The daemon's rule without confirm: the tries' refusals of a first or second
// scan stand.
constexpr piece_thresholds no_confirm
    = {piece_gap, piece_margin, piece_veto, 1 << 30, piece_fit, piece_doubt};
