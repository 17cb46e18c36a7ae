// libFuzzer target over the scan reader with its classification and the
// pattern reader; see fuzz_entry.h for the input layout.
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_entry.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (!fuzz_setup()) {
        fprintf(stderr, "scan_fuzz: no working directory\n");
        exit(1);
    }
    // The readers log every scan; a fuzzer has no use for it.
    if (!freopen("/dev/null", "w", stdout))
        exit(1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_one(data, size);
    return 0;
}
