// The solver daemon: replaces a running copy, detaches (unless started with
// exactly one argument), prepares, then serves the robot's commands for ever.
#include <cstdio>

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

    // Preparation of the solving commands joins here, in this order:
    // the stage move tables; nsrand() and the long-lived cubes; the start-up
    // table between "Generating table..." and "Done"; the first scramble.

    fflush(stdout);
    for (;;)
        serve(next_command());
}
