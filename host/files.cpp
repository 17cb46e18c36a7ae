#include "host/files.h"

#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <sys/stat.h>
#include <unistd.h>

#include "host/protocol.h"

// True when st is the file of another exchange file's name, or of the logs
// (the standard output and error).
static bool is_other_exchange_file(const char* name, const struct stat& st)
{
    struct stat o;
    for (const char* other : {cmd_fname, dat_fname})
        if (strcmp(other, name) != 0 && lstat(other, &o) == 0 && o.st_dev == st.st_dev
            && o.st_ino == st.st_ino)
            return true;
    for (int fd : {1, 2})
        if (fstat(fd, &o) == 0 && o.st_dev == st.st_dev && o.st_ino == st.st_ino)
            return true;
    return false;
}

int open_regular_fd(const char* name, bool write)
{
    // O_NONBLOCK: a FIFO without a peer would block open for ever; on a
    // regular file it only turns a mandatory lock's wait into a failed write.
    // O_NOFOLLOW: a symlink would have the solver write where it points. No
    // O_TRUNC: the file is emptied only once it is known to be the solver's own.
    const int flags
        = (write ? O_WRONLY | O_CREAT : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW;
    const int fd = open(name, flags, 0666);
    if (fd < 0)
        return -1;
    struct stat st;
    // A file written is one of ours alone: with a second link (a hard link
    // from elsewhere) writing it would write there too.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && !is_other_exchange_file(name, st)
        && (!write || (st.st_nlink == 1 && ftruncate(fd, 0) == 0)))
        return fd;
    close(fd);
    return -1;
}

FILE* open_regular(const char* name, bool write)
{
    const int fd = open_regular_fd(name, write);
    if (fd < 0)
        return nullptr;
    FILE* f = fdopen(fd, write ? "w" : "r");
    if (!f)
        close(fd);
    return f;
}
