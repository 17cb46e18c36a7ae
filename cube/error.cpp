#include "cube/error.h"

#include <cstdio>
#include <cstdlib>

void error(const char* msg)
{
    // Flush the log first so the lines leading up to the error survive.
    fflush(stdout);
    fprintf(stderr, "ERROR: %s\n", msg);
    fflush(stderr);
    exit(1);
}
