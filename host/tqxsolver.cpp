// The solver daemon: replaces a running copy, detaches (unless started with
// exactly one argument), prepares, then serves the robot's commands for ever.
#include <cstdlib>

#include "cube/error.h"
#include "host/commands.h"
#include "host/daemon.h"
#include "host/exchange.h"
#include "host/process.h"

int main(int argc, char** argv)
{
    const char* self = argc > 0 && argv[0] ? argv[0] : "";
    default_signals();
    // Before anything else: once detached, the VM is no longer a parent.
    note_starter_vm();
    nsrand();
    start_report r;
    stop_running_copies(self, r);
    const bool detached = argc != 2;
    if (detached)
        enter_directory(self);
    // Before any file of the directory is opened for writing: a refused
    // start says why on the standard error it was started with and leaves
    // every file as it was, and the logs are truncated only once the copy
    // that wrote them has gone.
    if (!claim_directory(self, r))
        error("claim_directory: held by another process");
    remove_stale_temps();
    if (detached)
        open_logs();
    print_banner(self, r);
    find_vm();
    // error() ends the process through exit(): whatever failed, the VM does
    // not stay at 19. (No signal handlers: a signal that ends the daemon
    // leaves that to the next copy's start-up.)
    atexit(restore_priority);
    // Runs before restore_priority: the robot first.
    atexit(answer_on_exit);

    // The cubes the solving commands keep for the life of the process.
    static solver_state st;
    prepare_solver(st);

    flush_log();
    for (;;)
        serve(next_command(), st);
}
