// Which files the solver opens under its exchange files' and logs' names
// (host/protocol.h): only its own regular files.
#pragma once

#include <cstdio>

// Opens an exchange file for reading, or for writing anew (created or
// truncated), without ever blocking, and only when it is a regular file of its
// own: a FIFO, a device, a directory or a symlink under that name, or the
// file of another exchange file or of a log (a hard link), and for writing
// any file with a second link, gives nullptr as a missing file does, so it can
// neither hang the solver in open, nor pass for data, nor have the solver
// write outside its files.
FILE* open_regular(const char* name, bool write);

// The same as a descriptor (the logs, which go on standard output and error;
// it stays non-blocking); -1 where open_regular gives nullptr.
int open_regular_fd(const char* name, bool write);
