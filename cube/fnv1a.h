// FNV-1a 64, the one byte hash of the tree: the trace records of the search,
// the generator's fingerprint of its inputs and the committed tables' sums.
// Integers only, so every machine gives the same hashes.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint64_t fnv1a_basis = 14695981039346656037ull; // the hash of no bytes
constexpr uint64_t fnv1a_prime = 1099511628211ull;

// h with one more byte.
inline uint64_t fnv1a_byte(uint64_t h, uint8_t byte)
{
    return (h ^ byte) * fnv1a_prime;
}

// h with n more bytes of data.
inline uint64_t fnv1a(uint64_t h, const void* data, size_t n)
{
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (size_t k = 0; k < n; k++)
        h = fnv1a_byte(h, p[k]);
    return h;
}
