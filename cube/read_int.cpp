/*
 * Parses one decimal integer character by character, pushing back the character that ends it and
 * setting value only on success.
 */
#include "cube/read_int.h"

#include <cctype>
#include <climits>

bool read_int(FILE* f, int& value)
{
    int c = fgetc(f);
    while (c != EOF && isspace(c))
        c = fgetc(f);
    bool neg = false;
    if (c == '+' || c == '-') {
        neg = c == '-';
        c = fgetc(f);
    }
    if (c == EOF || !isdigit(c)) {
        if (c != EOF)
            ungetc(c, f);
        return false;
    }
    // Accumulate as a negative number so INT_MIN fits.
    long long v = 0;
    bool overflow = false;
    for (; c != EOF && isdigit(c); c = fgetc(f)) {
        // Digits past an overflow are still consumed, so the next read starts after the whole
        // number.
        if (!overflow) {
            v = v * 10 - (c - '0');
            if (v < INT_MIN)
                overflow = true;
        }
    }
    if (c != EOF)
        ungetc(c, f);
    if (!neg) {
        v = -v;
        // 2147483648 passed the INT_MIN test above but fits only with a minus sign.
        if (v > INT_MAX)
            overflow = true;
    }
    if (overflow)
        return false;
    value = int(v);
    return true;
}
