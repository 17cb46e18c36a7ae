// A model of the reflected-light RGB colour sensor of the stand-in robot.
//
// Given a cube state (facelets 0..5, the centre of face f showing colour f) it
// produces the 162 raw readings the robot would write for a scan: 54 triples
// red, green, blue in reading-index order 9 * face + position (centre at 8).
// Each face is given one of six physical colours (white, red, orange, yellow,
// green, blue) by the seed. Readings look like the real sensor's: white
// brightest, red and orange close in hue, blue and green dim, a brightness
// fall-off from the centre to the corners, per-facelet noise, an optional
// overall tint; values stay within the sensor's 0..reading_max (cube/readings.h;
// a few hundred in practice).
// The same cube, seed and options always give the same readings.
#pragma once

#include <cstdint>

#include "cube/cube.h"
#include "cube/readings.h" // the readings' order

enum sensor_colour { sensor_white, sensor_red, sensor_orange, sensor_yellow, sensor_green, sensor_blue };

// What a real reflected-light sensor adds to the plain model, all in per
// mille. Off by default: the readings are then exactly the plain model's,
// draw for draw. The fixed effects stay the same on every scan of a cube;
// the drawn ones (shade, scan gain, shot noise) come from a stream of their
// own and grow with the noise level (their amplitude is the one of level 3,
// scaled by level / 3).
struct sensor_harsh {
    bool on = false; // also lets the noise reach level 4
    int light[3] = {1000, 1000, 1000}; // the light's colour: a gain per channel
    int dim_face = -1, dim = 1000; // one face lit darker: its brightness (-1: none)
    int gradient = 0; // brightness change across each face, from one side to the other
    int orange_red = 0; // how far orange's colour lies toward red's
    int white_yellow = 0; // how far white's colour lies toward yellow's
    int shade = 0; // each facelet's brightness, +- (drawn)
    int scan_gain = 0; // the whole scan's brightness, +- (drawn)
    int shot = 0; // noise that grows with the value: +- shot * sqrt(v) / 1000 (drawn)
};

// The harsh setting of the benches and the stand-in robot's --harsh: every
// effect at once, mildly, as a robot builder's sensor shows them. Calibrated
// so that at noise 3, with the same readings on every rescan, the scan rule
// of the tries beside the piece reading's veto rescans about 28 cubes in 100
// (docs/scan-quality.md).
sensor_harsh harsh_sensor();

struct sensor_opts {
    // 0 none, 1 a good sensor, 2 a worn one, 3 poor light, 4 (harsh only)
    // worse still; higher acts as the highest
    int noise = 1;
    int tint[3] = {100, 100, 100}; // overall per-channel gain in percent
    int swap_a = -1, swap_b = -1; // reading indexes whose triples are exchanged (-1: none)
    int dark_face = -1; // a face lit badly: dim and coloured (-1: none)
    // The colour (sensor_colour) each centre shows; -1 in the first entry:
    // drawn from the seed. A rescan of the same physical cube passes the
    // colours of the first scan (turned with the cube) and another seed.
    int face_colour[n_faces] = {-1, -1, -1, -1, -1, -1};
    sensor_harsh harsh;
};

struct sensor_scan {
    int face_colour[n_faces]; // sensor_colour shown by the centre of each face
    int raw[n_scan_values]; // red, green, blue of reading 0, then reading 1, ...
};

// Reads cube c as the sensor would. Fills the whole scan.
void sensor_read(const cube& c, uint32_t seed, const sensor_opts& o, sensor_scan& s);

// A rescan under the same light by a sensor whose errors are all systematic:
// the readings of the cube after robot_link::tilt, every facelet reading as it
// did before (its reading and its face's colour move with it).
void sensor_tilt(sensor_scan& s);
// A small fresh error on top of a scan, a quarter of a noise-1 draw of the
// same kinds (brightness and channel gains, channel offsets), seeded.
void sensor_jitter(sensor_scan& s, uint32_t seed);

// A solved cube turned by 30 random turns of the seed, one draw a statement
// (the order in which arguments are evaluated is the compiler's, and the x86
// and ARM builds must give the same cubes). The cubes of the tests and of
// the piece reading's bench.
cube random_cube(uint32_t seed);

// Writes the readings in the scan format, one triple per line; returns false
// when the file cannot be written. Writes to a temporary name and renames it
// into place so a reader never sees half a scan.
bool sensor_write(const char* path, const sensor_scan& s);
