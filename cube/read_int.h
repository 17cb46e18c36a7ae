// Reading the integers of a text file that another program wrote: a value is
// read like scanf's " %d" (white space, optional sign, digits) but a number
// that does not fit an int is refused instead of being undefined.
#pragma once

#include <cstdio>

// Skips white space, then reads one decimal int. Returns false (value
// untouched) at end of file, when no digit follows, or when the number does
// not fit an int; in each case the characters looked at are consumed, except
// the first character that is not part of a number.
bool read_int(FILE* f, int& value);
