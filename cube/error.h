// The one fatal-error path for bad input: prints "ERROR: <msg>" on standard
// error and ends the program with status 1. Messages name the failing routine
// ("read_rgb_colors: unable to open file"). There is no recovery.
#pragma once

[[noreturn]] void error(const char* msg);
