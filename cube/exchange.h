// The exchange with the robot program as every layer sees it, so here below
// them all: its files, relative to the working directory (the file opener,
// read_int.h, keeps each apart from the others), and the range of the
// readings the robot writes. host/protocol.h adds the codes.
#pragma once

constexpr const char* cmd_fname = "tqxcmd.rtf"; // one code each way
constexpr const char* dat_fname = "tqxdat.rtf"; // a command's input or result
// The stems of the temporary names ("<stem>.<pid>.<n>") of a response until it
// is renamed over the command file, and of a result until it is renamed over
// the data file.
constexpr const char* rsp_fname = "tqxcmd.tmp";
constexpr const char* dat_tmp_fname = "tqxdat.tmp";
constexpr const char* out_fname = "tqx_out.rtf"; // the solver's standard output
constexpr const char* err_fname = "tqx_err.rtf"; // the solver's standard error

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
