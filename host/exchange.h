// The exchange files shared with the robot program in the brick's VM.
//
// The command file carries one code each way (names and codes in
// host/protocol.h); the data file carries a command's input or result.
// Every value written is a decimal integer followed by "\r" and nothing else;
// values read may be separated by any white space. The solver writes the data
// file completely and closes it before it writes the response, so the robot
// reads the data only after it saw an odd code. Only regular files are used
// (open_regular, host/files.h): anything else under these names is refused as if it could
// not be opened. Every write is checked: a routine whose file could not be
// written completely ends the process through error() before any response,
// so no response ever stands over a missing or partial result.
#pragma once

#include <cstdint>

#include "cube/cube.h"
#include "host/protocol.h"

// The pattern store, set by the pattern command: mvp moves (0..max_pattern,
// host/protocol.h; 0 = no pattern) of face fp[i] (0..5) by rp[i] clockwise
// quarter turns (1..3).
extern int mvp;
extern int fp[cube::max_moves];
extern int rp[cube::max_moves];

// Writes the response code to the command file ("%d\r"): to a temporary
// file of its own ("tqxcmd.tmp.PID.N"), then renamed over the command file,
// so a reader sees the command or the whole response. When that fails the
// process ends with "tx_rsp: unable to write file", or "tx_rsp: unable to
// open file" for a command file that is not a regular file or a temporary
// file that cannot be made; on the way out answer_on_exit tells the robot.
void tx_rsp(int code);

// Notes the command being served, until tx_rsp answers it.
void serving(int cmd);

// For atexit: when the process ends (through error()) while a command is
// being served, answers 9 first, as for a command that cannot be served, so
// the robot is told and no later start serves that command again. Where no
// temporary file can be made (a directory that takes no new file, a full
// card), the 9 is written over the command file's own bytes. Nothing when
// the command file cannot be written at all.
void answer_on_exit();

// Removes the temporary files a killed copy left ("tqxcmd.tmp", "tqxdat.tmp"
// and their numbered names, regular files only), once the directory is ours.
void remove_stale_temps();

// Flushes standard output, the log. The first time a log write is seen to
// have failed, "log: unable to write standard output" goes to standard error;
// the process goes on either way, since its answers matter more than its log.
void flush_log();

// The integer in the command file; 1 (idle) when the file is missing, empty
// or does not start with a number that fits an int. Only the first 32 bytes
// decide: a number still going on after them is idle too; one that ends with
// the file is whole.
int read_cmd();

// Command 8: reads the count and the face and turn pairs from the data file
// into the pattern store, answers 1 and logs "Pattern length: %d" for a
// non-empty pattern. Malformed input ends the process through error() before
// any response, so the command file still holds 8. The log is flushed with
// flush_log().
void read_moves();

// For move i of c's list: +1 or -1 by the sign of the turn of the first later
// move on a face adjacent to move i's face, 0 when there is none.
int next_dir(const cube& c, int i);

// Writes c's move list ("n\r", then "face\r turn\r next_dir\r" per move, no
// blanks) to the data file and turns c by it; the move list stays unchanged.
// "write_moves: unable to write file" when any of it failed to reach the file.
// The list goes to a temporary file of its own ("tqxdat.tmp.PID.N", created
// exclusively, removed when it fails), renamed over the data file once whole, as
// the response is: a kill leaves the old data file or the whole list, and a
// data file linked elsewhere is replaced, never written through.
void write_moves(cube& c);

// Writes the cube report: "0\r", the six colour letters' codes, the 48
// facelets, each value followed by "\r" (55 values); "write_cube: unable to
// write file" when any of it failed to reach the file. Written and put in
// place as write_moves does (cube_report_values, host/protocol.h).
constexpr int max_colour_code = 255; // a colour letter's code is one byte
void write_cube(const cube& c);

// Command 6's input, the data file read once: true with the 162 readings in
// values, false when the file holds a result as the solver writes it instead
// of a scan: a move list (n in 0..100, then exactly n triples of face 0..5,
// turn 1, 2 or -1 and direction -1..1) or a cube report (0, six codes
// 0..255, 48 facelets 0..5), and nothing after it. That is 1 + 3n or 55
// values, which a scan of 162 readings never is; a move list of 54 moves or
// more has 163 values or more, and its structure tells it from a scan all the
// same (a reading is never -1, nor are 162 of them a count and its triples).
// Anything after the 162nd reading is ignored. Ends the process through
// error() when the file cannot be opened ("read_rgb_colors: unable to open
// file") or holds fewer than 162 numbers before anything else ("fscanf(3)
// failed").
bool read_rgb_colors(int (&values)[n_scan_values]);
