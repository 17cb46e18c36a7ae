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
    default_sighup();
    nsrand();
    const int stopped = stop_running_copies(self);
    if (argc != 2)
        detach(self);
    print_banner(self, stopped);
    find_vm();
    // error() ends the process through exit(): whatever failed, the VM does
    // not stay at 19. (No signal handlers: a signal that ends the daemon
    // leaves that to the next copy's start-up.)
    atexit(restore_priority);

    // The cubes the solving commands keep for the life of the process.
    static solver_state st;
    prepare_solver(st);

    flush_log();
    for (;;)
        serve(next_command(), st);
}
