// The daemon's life: the start-up steps and the command loop that main()
// (host/tqxsolver.cpp) runs in order, and one procedure per command.
#pragma once

// The time budget of a solve in milliseconds.
constexpr int solve_time = 3000;

// Makes sure SIGHUP ends this process, so a newer copy can replace it even
// when it was started with SIGHUP ignored or blocked (nohup).
void default_sighup();

// Sends SIGHUP to every other process whose command word is `self`, one at a
// time with 1 s after each, until none is listed. Returns the PID of the last
// one stopped, -1 when there was none.
int stop_running_copies(const char* self);

// Forks (the parent exits 0, -1 when the fork fails), changes to the directory
// of `self` and sends standard error to "tqx_err.rtf" and standard output to
// "tqx_out.rtf" (line-buffered, 8192 bytes), standard input from /dev/null,
// and closes descriptors 3..29.
void detach(const char* self);

// The banner; "Stopped process: %d" when `stopped` is not -1.
void print_banner(const char* self, int stopped);

// Sleeps 1 s, then looks up the VM's process into vm_pid ("PID %d") and
// gives it priority 0.
void find_vm();

// Polls the command file every 100 ms until it holds an even value; returns it.
int next_command();

struct solver_state;

// Serves one even command: reseeds the generator, then runs its procedure.
void serve(int cmd, solver_state& st);

// Command procedures.
void cmd_ping(); // 2: answers 1
void cmd_pattern(); // 8: read_moves()
[[noreturn]] void cmd_unrecognised(); // any other even code: answers 9, then error()
