// The exchange with the robot program, as both sides see it: the file names
// (relative to the working directory) and the codes written to the command
// file. The robot writes an even command, the solver answers with an odd
// response after it has written and closed the data file.
#pragma once

#include "cube/face_map.h"
#include "cube/readings.h" // the readings' order and range

// The files, relative to the working directory. The solver opens each only
// as a regular file of its own (host/files.h).
constexpr const char* cmd_fname = "tqxcmd.rtf"; // one code each way
constexpr const char* dat_fname = "tqxdat.rtf"; // a command's input or result
// The stems of the temporary names ("<stem>.<pid>.<n>") of a response until it
// is renamed over the command file, and of a result until it is renamed over
// the data file.
constexpr const char* rsp_fname = "tqxcmd.tmp";
constexpr const char* dat_tmp_fname = "tqxdat.tmp";
constexpr const char* out_fname = "tqx_out.rtf"; // the solver's standard output
constexpr const char* err_fname = "tqx_err.rtf"; // the solver's standard error

// Commands, written by the robot.
namespace command {
constexpr int ping = 2;
constexpr int scramble = 4; // solve a random state
constexpr int scan = 6; // read the colour scan in the data file and solve it
constexpr int pattern = 8; // set the pattern in the data file
} // namespace command

// Responses, written by the solver.
namespace response {
constexpr int done = 1; // ping or pattern done
constexpr int moves = 3; // the data file holds the move list
constexpr int unsolved = 5; // a move list that leaves the cube as read unsolved
constexpr int cube_report = 7; // the scan gave no valid cube: the cube report
constexpr int unrecognised = 9; // then the solver ends
} // namespace response

// The results in the data file: a move list is its count, then per move its
// face, turn and next_dir; a cube report is 0, the six centres' letter codes,
// then the 48 facelets face by face.
constexpr int move_values = 3; // values per move in a move list
constexpr int cube_report_values = 1 + n_faces + n_faces * n_positions; // 55
constexpr int max_pattern = 99; // moves of a pattern, the most the pattern command takes
