// The files of the exchange with the robot program, relative to the working
// directory. Here, below every layer that opens them: the file opener
// (read_int.h) keeps each of them apart from the others.
#pragma once

constexpr const char* cmd_fname = "tqxcmd.rtf"; // one code each way
constexpr const char* dat_fname = "tqxdat.rtf"; // a command's input or result
constexpr const char* rsp_fname = "tqxcmd.tmp"; // a response until it is renamed over the command file
constexpr const char* out_fname = "tqx_out.rtf"; // the solver's standard output
constexpr const char* err_fname = "tqx_err.rtf"; // the solver's standard error
