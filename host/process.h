// Process utilities of the daemon: finding a process by its command word,
// the one fatal-error path, the clock and the random generator, and the
// scheduling priority of the brick's virtual machine while a solve runs.
#pragma once

#include <cstddef>

#include "cube/error.h" // error(), the one fatal path, shared by every subsystem

// PID of the VM's process "./lms2012", looked up once at start-up; -1 when
// none was found, and then every priority change is skipped.
extern int vm_pid;

// One process line of "ps": the PID and the command word (not terminated;
// cmd_len characters from cmd, pointing into the parsed line).
struct ps_entry {
    int pid;
    const char* cmd;
    size_t cmd_len;
};

// Parses a line whose columns are PID, user, virtual size, state and command,
// as " %d %s %d %4[^.] %s" reads them: the state takes at most 4 characters
// and never a ".", so "./lms2012" stays whole after a one-character state and
// a single blank. Returns false for a line without all five fields (a header),
// and for a PID that is not a positive number (signalling it would hit a group).
bool parse_ps_line(const char* line, ps_entry& e);

// PID of another process whose command word is exactly `name`; when several
// are listed the last one wins; -1 when there is none or "ps" cannot run.
// The solver's own PID never matches.
int find_pid(const char* name);

// Time of day in microseconds, modulo 2^32 (may be negative): only a seed.
int usecs();

// Reseeds the C library generator with its own last output mixed with the clock.
void nsrand();

// rand() modulo n: 0..n-1; n must be positive.
int RND(int n);

// The VM's priority while a solve runs: 19 (lowest) and back to 0, each
// followed by a 1 ms pause; skipped while vm_pid is -1; results ignored.
void lower_priority();
void restore_priority();
