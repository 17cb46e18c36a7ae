#include "cube/read_int.h"

#include <cctype>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
        if (v > INT_MAX)
            overflow = true;
    }
    if (overflow)
        return false;
    value = int(v);
    return true;
}

FILE* open_regular(const char* name, bool write)
{
    // O_NONBLOCK: a FIFO without a peer would block open for ever; on a
    // regular file the flag changes nothing.
    const int flags = (write ? O_WRONLY | O_CREAT | O_TRUNC : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const int fd = open(name, flags, 0666);
    if (fd < 0)
        return nullptr;
    struct stat st;
    FILE* f = nullptr;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        f = fdopen(fd, write ? "w" : "r");
    if (!f)
        close(fd);
    return f;
}
