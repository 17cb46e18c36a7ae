// A scan's readings as every layer sees them: their order and the range of
// the sensor's values. The files they travel in are the host's
// (host/protocol.h).
#pragma once

// The sensor's scale: a raw reading is 0..reading_max in every channel (ten
// bits); the measures take 999 as full scale and calibrate the brightest
// reading of a scan to about that. Anything outside is no sensor reading.
constexpr int reading_max = 1023;

// A scan's readings, in the order the robot writes them: reading
// 9 * face + pos, pos 0..7 the face's positions as the cube's facelets and 8
// its centre; each reading is three values (red, green, blue).
constexpr int readings_per_face = 9;
constexpr int centre_pos = 8;
constexpr int n_readings = 6 * readings_per_face; // 54
constexpr int n_scan_values = 3 * n_readings; // 162, the data file of a scan
constexpr int reading_of(int face, int pos)
{
    return readings_per_face * face + pos;
}
constexpr int centre_reading(int face)
{
    return reading_of(face, centre_pos);
}
