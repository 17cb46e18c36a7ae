// Process utilities of the daemon: finding a process by its command word,
// the clock and the seeding of the random generator (RND, cube/rnd.h), and
// the scheduling priority of the brick's virtual machine while a solve runs.
// The one fatal-error path, error(), is cube/error.h's, shared by every
// subsystem.
#pragma once

#include <cstddef>

// The command word of the VM's process.
extern const char* const vm_name; // "./lms2012"

// PID of the VM's process, looked up at start-up; -1 when none was found, and
// then every priority change is skipped. Before each change the PID is
// checked to be the VM's still (has_command) and looked up again when it is
// not: then it is the new VM's PID, or -1 while there is none.
extern int vm_pid;

// One process line of "ps": the PID and the command word (not terminated;
// cmd_len characters from cmd, pointing into the parsed line).
struct ps_entry {
    int pid;
    const char* cmd;
    size_t cmd_len;
};

// Parses a process line of "ps" whose command is preceded by `cols` columns.
// With 4 they are PID, user, virtual size and state, as the brick's busybox
// and " %d %s %d %4[^.] %s" read them: the virtual size a word that starts
// with a digit (busybox writes "87m" for a large one), the state every
// character up to the next blank or "." (a desktop "ps" prints "SNLsl"), so
// "./lms2012" stays whole also after a one-character state and a single blank.
// With any other count the columns are PID and cols - 1 words (busybox's
// plain "PID USER COMMAND"). busybox writes "{sleep} ./lms2012 30" for a
// process whose name is not its argv[0]: the word in braces is passed over.
// Returns false for a line without all the columns (a header), and for a PID
// that is not a positive number (signalling it would hit a group).
bool parse_ps_line(const char* line, ps_entry& e, int cols = 4);

// The number of columns before the command in a header line of "ps" ("PID",
// then the column names up to "COMMAND" or "CMD"); 0 for any other line.
int ps_header_columns(const char* line);

// PID of another process whose command word is exactly `name`; when several
// are listed the last one wins; -1 when there is none or "ps" cannot run.
// The solver's own PID never matches, nor do the n_skip PIDs of `skip`.
int find_pid(const char* name, const int* skip = nullptr, int n_skip = 0);

// True while the process exists and has not ended (a zombie has).
bool alive(int pid);

// True when the process `pid` runs with the command word `name`: its own
// command line in /proc starts with exactly that word. No "ps", so cheap
// enough for every priority change; false for a process that is gone.
bool has_command(int pid, const char* name);

// Time of day in microseconds, modulo 2^32 (may be negative): only a seed.
int usecs();

// Reseeds the C library generator (RND's) with its own last output mixed with
// the clock.
void nsrand();

// The VM's priority while a solve runs: 19 (lowest) and back to 0, each
// followed by a 1 ms pause; results ignored. Skipped while no VM was ever
// found. A change never reaches a process that is not the VM: when vm_pid no
// longer lists as it, the VM is looked up again ("PID %d" when that finds
// another one); when there is none, nothing changes and "No ./lms2012:
// priority unchanged" is logged once, until the VM is found again.
// restore_priority also runs when the process ends through error() (main
// registers it with atexit) and once the VM is found at start-up, since a
// copy stopped or killed during a solve left it at 19.
void lower_priority();
void restore_priority();
