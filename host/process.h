// Process utilities of the daemon: finding a process by its command word,
// the clock and the seeding of the random generator (RND, cube/rnd.h), and
// the scheduling priority of the brick's virtual machine while a solve runs.
// The one fatal-error path, error(), is cube/error.h's, shared by every
// subsystem.
#pragma once

#include <cstddef>

// The command word of the VM's process.
extern const char* const vm_name; // "./lms2012"

// PID of the VM this daemon serves, chosen once at start-up (find_own_vm);
// -1 when there is none, and then every priority change is skipped. Before
// each change the PID is checked to be that same process still (its command
// word and its start time); once it is not, vm_pid stays -1: a VM started
// later is another robot's, whose own copy of the solver serves it.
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
// The solver's own PID never matches, nor do the n_skip PIDs of `skip`, nor,
// with `accept`, a PID it turns down (called with the PID and `name`).
int find_pid(const char* name, const int* skip = nullptr, int n_skip = 0,
    bool (*accept)(int pid, const char* name) = nullptr);

// Notes the VM among the processes that started this one (parent, its
// parent, ...): on the brick the robot program in the VM starts the solver,
// through the VM's shell or directly. Must run before the daemon detaches,
// which leaves init as its parent.
void note_starter_vm();

// The VM this daemon serves, for vm_pid: the "./lms2012" that started it
// (note_starter_vm), else the last one listed whose working directory is the
// daemon's own; never one in another directory. Its command line's first
// word must be exactly "./lms2012". -1 when there is none.
int find_own_vm();

// The start time of a process (field 22 of /proc/PID/stat, clock ticks since
// boot), 0 when it is gone: with the PID it names one process for good.
unsigned long long start_time(int pid);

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
// followed by a 1 ms pause; results ignored. Skipped while there is no VM.
// A change never reaches a process that is not the VM found at start-up:
// once that one is gone (its PID ended or taken by another process), nothing
// changes any more and "No ./lms2012: priority unchanged" is logged once.
// restore_priority also runs when the process ends through error() (main
// registers it with atexit) and once the VM is found at start-up, since a
// copy stopped or killed during a solve left it at 19.
constexpr int vm_solve_priority = 19; // the lowest
constexpr int vm_own_priority = 0;
constexpr int priority_settle_us = 1000; // after each change
void lower_priority();
void restore_priority();
