// The robot's own side of the link to the solver: the exchange files as the
// robot uses them, for the stand-in robot and the daemon tests. Write the data
// file first, then the even command, then wait for the solver's odd response
// before reading the data file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cube/cube.h"
#include "host/protocol.h"

namespace robot_link {

struct move {
    int face; // 0..5 = F D B U R L
    int turn; // 1 clockwise, 2 half, -1 anticlockwise
};

std::string path(const std::string& dir, const char* file);

// Whole-file access; read_file gives false when the file cannot be opened.
bool write_file(const std::string& file, const std::string& bytes);
bool read_file(const std::string& file, std::string& bytes);

// Every integer of a text, separated by any white space, up to the first
// thing that is not one.
std::vector<int> parse_values(const std::string& text);

// Face-letter notation ("R U R' U2", blanks optional) to moves; false and a
// message naming the offending character otherwise.
bool parse_moves(const std::string& text, std::vector<move>& moves, std::string& why);
std::string format_moves(const std::vector<move>& moves);

// The data file of command 8: the count, then face and turn of each move.
std::string pattern_data(const std::vector<move>& moves);

// The moves turned on a cube: c.rot for each, in order (the move list of c is
// not touched).
void apply_moves(cube& c, const std::vector<move>& moves);

// A solved cube turned by moves, with the face letters as display letters.
cube cube_of(const std::vector<move>& moves);

// A random state from a seed: 40 random quarter and half turns, no two in a
// row on one face. The same seed gives the same moves on every platform.
std::vector<move> random_moves(uint32_t seed);

// A robot that gets a scan error (response 7) tilts the cube and scans it
// again: what faced up now faces front, and what faced front faces down, the
// turn the solver's scan history lines its older scans up with
// (cm.get_remap(tilt_from, tilt_to)). tilt turns c that way, and
// face_colour, the colour shown by each centre, with it.
constexpr int tilt_from = 3; // U, which faces front after the tilt
constexpr int tilt_to = 0; // F
void tilt(cube& c, int face_colour[n_faces]);

// The sensor seed of rescan k of a cube scanned with seed (k = 0: the first
// scan, seed itself): fresh noise for every rescan, the same on every platform.
uint32_t rescan_seed(uint32_t seed, int k);

// The move list written by the solver: the count, then face, turn and
// next_dir of each move, and nothing else. False with a reason otherwise: a
// count outside 0..100, too few values, a face outside 0..5, a turn other
// than 1, 2, -1, or a next_dir other than the one its list gives (the sign of
// the turn of the first later move on a face adjacent to the move's face, 0
// when there is none).
bool read_move_list(const std::string& text, std::vector<move>& moves, std::string& why);

// The cube report after a scan error: 0, the six letter codes of the centres,
// the 48 facelets (colour indexes 0..5). False with a reason when the text
// holds anything but those 55 values.
struct cube_report {
    char letters[n_faces];
    int facelet[n_faces][n_positions];
};
bool read_cube_report(const std::string& text, cube_report& report, std::string& why);

// Writes "code\r" to the command file of dir.
bool write_command(const std::string& dir, int code);

// The value in the command file, or 0 (no command) when it is missing, empty
// or not a number.
int read_command(const std::string& dir);

// What wait_response and send_command give when no response came in time
// (even, so never a response).
constexpr int no_response = -2147483647 - 1;

// Polls the command file every response_poll_ms until it holds an odd value
// and returns it; no_response when timeout_ms passes first.
constexpr int response_poll_ms = 5;
int wait_response(const std::string& dir, int timeout_ms);

// write_command, then wait_response; no_response also when the command file
// cannot be written.
int send_command(const std::string& dir, int code, int timeout_ms);

} // namespace robot_link
