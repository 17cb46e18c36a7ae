// The solver daemon: replaces a running copy, detaches (unless started with
// exactly one argument), prepares, then serves the robot's commands for ever.
#include <cstdio>

#include "host/commands.h"
#include "host/daemon.h"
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

    // The cubes the solving commands keep for the life of the process.
    static solver_state st;
    prepare_solver(st);

    fflush(stdout);
    for (;;)
        serve(next_command(), st);
}
