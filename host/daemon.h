// The daemon's life: the start-up steps and the command loop that main()
// (host/tqxsolver.cpp) runs in order, and one procedure per command.
#pragma once

// The time budget of a solve in milliseconds.
constexpr int solve_time = 3000;

// Waits of the start-up and the command loop, in microseconds, and their counts.
constexpr int poll_us = 100000; // period of the command file's poll (next_command)
constexpr int vm_settle_us = 1000000; // after the banner, before looking up the VM (find_vm)
constexpr int hup_wait_us = 1000000; // after each SIGHUP to a copy (stop_copy)
constexpr int max_hups = 3; // SIGHUPs before SIGKILL
constexpr int kill_poll_us = 100000; // between two looks at a killed copy
constexpr int kill_polls = 50; // looks at a killed copy: 5 s in all
constexpr int holder_poll_us = 100000; // retry when the lock's holder is not yet listed
constexpr int max_unknown_holder = 20; // such retries before giving up the lock

// Makes sure SIGHUP ends this process, so a newer copy can replace it even
// when it was started with SIGHUP ignored or blocked (nohup); and ignores
// SIGPIPE (no handler), so a log or terminal whose reader went away costs
// lines, never the daemon.
void default_signals();

// What the start-up did to the copies it replaced, for the banner.
struct start_report {
    int stopped = -1; // PID of the last copy stopped, -1 for none
    // Copies that outlived SIGKILL (in an uninterruptible wait: they never run
    // their own code again) or may not be signalled: passed over from then on.
    static constexpr int max_stuck = 8;
    int stuck[max_stuck];
    bool killed[max_stuck]; // else it may not be signalled
    int n_stuck = 0;
};

// Stops process `p`: SIGHUP, 1 s, up to three times, then SIGKILL and up to
// 5 s for it to end. When it does not end it is noted in `r` as stuck.
enum { copy_gone, copy_killed, copy_not_permitted };
int stop_copy(int p, start_report& r);

// Stops every copy of this program listed under the command word `self`
// (is_copy: its argv[0] in /proc is that word, or its executable is this
// program's), one at a time, until none is listed but the stuck ones.
// Nothing else is ever signalled.
void stop_running_copies(const char* self, start_report& r);

// Forks (the parent exits 0, -1 when the fork fails), changes to the directory
// of `self`, takes standard input from /dev/null and closes every descriptor
// above 2 (close_inherited).
void enter_directory(const char* self);

// Closes every open descriptor above 2, however high: those listed in
// /proc/self/fd, or without it every number below the soft RLIMIT_NOFILE.
void close_inherited();

// Takes the lock of the working directory, which the daemon holds for its
// life: at most one daemon serves a directory, whatever path or name started
// it. It comes before any file of the directory is opened for writing, so a
// start that is refused changes none. A copy holding it (found in
// /proc/locks, its working directory this one, and its argv[0] `self` or its
// executable this program's file, a copy of it, or the file this program's
// path named before an upgrade replaced it) is stopped with stop_copy; when
// that copy is stuck the daemon serves without the lock and takes it once
// the copy is gone. False when a process that is no copy holds it: then the
// daemon must not serve.
bool claim_directory(const char* self, start_report& r);

// Sends standard error to "tqx_err.rtf" and standard output to "tqx_out.rtf"
// (truncated, line-buffered, 8192 bytes), each only when it is a regular file
// of its own (as the exchange files); else the stream goes to /dev/null, as
// for a full card. The descriptors stay non-blocking.
void open_logs();

// The banner; "Stopped process: %d" for the last copy stopped, "Unable to
// stop process: %d" for each stuck one.
void print_banner(const char* self, const start_report& r);

// Sleeps 1 s, then looks up the VM this daemon serves into vm_pid
// (find_own_vm; "PID %d") and gives it priority 0.
void find_vm();

// Polls the command file every 100 ms until it holds an even value; returns
// it. Without the directory's lock it tries to take it at each poll.
int next_command();

struct solver_state;

// Serves one even command: reseeds the generator, then runs its procedure.
// Until its response is written, an exit through error() answers 9 first
// (answer_on_exit), so the robot is told and no later start serves it again.
void serve(int cmd, solver_state& st);

// Command procedures.
void cmd_ping(); // 2: answers 1
void cmd_pattern(); // 8: read_moves()
[[noreturn]] void cmd_unrecognised(); // any other even code: answers 9, then error()
