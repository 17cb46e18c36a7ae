#include "cube/check.h"

#include <cstdio>
#include <cstdlib>

void check_failed(const char* cond, const char* file, int line)
{
    // Flush the log first so the lines leading up to the failure survive.
    fflush(stdout);
    fprintf(stderr, "INTERNAL ERROR: %s:%d: check failed: %s\n", file, line, cond);
    fflush(stderr);
    abort();
}
