// libFuzzer target over the cube model's checks and the whole-cube search;
// see fuzz_entry.h for the input layout.
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_entry.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (!fuzz_setup()) {
        fprintf(stderr, "cube_fuzz: no working directory\n");
        exit(1);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_cube(data, size);
    return 0;
}
