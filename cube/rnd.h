// The random numbers of the scramble: the C library's generator, seeded by
// the caller (the daemon's nsrand, host/process.h; srand in tests and
// benchmarks), so a seed gives the same scramble everywhere.
#pragma once

#include <cstdlib>

#include "cube/check.h"

// rand() modulo n: 0..n-1; n must be positive.
inline int RND(int n)
{
    CHECK(n > 0);
    return rand() % n;
}
