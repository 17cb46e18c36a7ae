#include "host/exchange.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cube/check.h"
#include "cube/error.h"
#include "cube/read_int.h"
#include "host/process.h"

int mvp = 0;
int fp[cube::max_moves];
int rp[cube::max_moves];

// Flushes and closes a file written anew: true when every write reached the
// file. `ok` carries the results of the formatted writes; the stream's error
// flag covers those that failed only when the buffer went out.
static bool close_written(FILE* f, bool ok)
{
    ok = fflush(f) == 0 && !ferror(f) && ok;
    return fclose(f) == 0 && ok;
}

void tx_rsp(int code)
{
    // Written whole under another name and renamed over the command file, so
    // a reader finds the robot's command or the whole response, never a part
    // of it; a response that cannot be written leaves the command in place.
    // The command file itself must be the solver's own regular file, as the
    // other exchange files.
    struct stat st;
    if (lstat(cmd_fname, &st) == 0 && !S_ISREG(st.st_mode))
        error("tx_rsp: unable to open file");
    if (unlink(rsp_fname) != 0) {
        // Usually there is none; anything left there makes the open fail.
    }
    const int fd
        = open(rsp_fname, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0)
        error("tx_rsp: unable to open file");
    char text[16];
    const int n = snprintf(text, sizeof text, "%d\r", code);
    bool ok = write(fd, text, size_t(n)) == n;
    ok = close(fd) == 0 && ok;
    if (!ok || rename(rsp_fname, cmd_fname) != 0) {
        unlink(rsp_fname);
        error("tx_rsp: unable to write file");
    }
}

void flush_log()
{
    static bool reported = false;
    if (fflush(stdout) == 0 && !ferror(stdout))
        return;
    // Once is enough to say the log has gaps; serving goes on, and later
    // lines reach the log again once there is room.
    if (!reported) {
        reported = true;
        fprintf(stderr, "log: unable to write standard output\n");
        fflush(stderr);
    }
}

int read_cmd()
{
    FILE* f = open_regular(cmd_fname, false);
    if (!f)
        return 1;
    int cmd;
    if (!read_int(f, cmd))
        cmd = 1;
    fclose(f);
    return cmd;
}

void read_moves()
{
    FILE* f = open_regular(dat_fname, false);
    if (!f)
        error("read_moves: unable to open file");
    // The file is closed before any error, so a caller that survives error()
    // (the fuzzer) leaks no handle.
    const char* fault = nullptr;
    int m = 0;
    int face[max_pattern], turn[max_pattern];
    if (!read_int(f, m))
        fault = "read_moves: fscanf(1) failed";
    else if (m < 0 || m > max_pattern)
        fault = "read_moves: moves out of range";
    for (int i = 0; !fault && i < m; i++) {
        if (!read_int(f, face[i]) || !read_int(f, turn[i]))
            fault = "read_moves: fscanf(2) failed";
        else if (face[i] < 0 || face[i] > 5)
            fault = "read_moves: face out of range";
        else if (turn[i] == 0 || turn[i] < -3 || turn[i] > 3)
            fault = "read_moves: rotation out of range";
    }
    fclose(f);
    if (fault)
        error(fault);
    for (int i = 0; i < m; i++) {
        fp[i] = face[i];
        rp[i] = turn[i] & 3; // -1 -> 3, -2 -> 2, -3 -> 1
    }
    mvp = m;
    tx_rsp(response::done);
    if (mvp > 0)
        printf("Pattern length: %d\n", mvp);
    flush_log();
}

int next_dir(const cube& c, int i)
{
    for (int j = i + 1; j < c.mv_n; j++)
        if (cm.adjacent(c.mv_f[i], c.mv_f[j]))
            return c.mv_r[j] > 0 ? 1 : -1;
    return 0;
}

void write_moves(cube& c)
{
    FILE* f = open_regular(dat_fname, true);
    if (!f)
        error("write_moves: unable to open file");
    const int n = c.mv_n;
    CHECK(n <= cube::max_moves);
    bool ok = fprintf(f, "%d\r", n) > 0;
    // rot() never touches the move list, so the list can be read while the
    // cube is turned by it.
    for (int i = 0; i < n; i++) {
        ok = fprintf(f, "%d\r%d\r%d\r", c.mv_f[i], c.mv_r[i], next_dir(c, i)) > 0 && ok;
        c.rot(c.mv_f[i], c.mv_r[i]);
    }
    // A list cut short must never be answered: no response follows this.
    if (!close_written(f, ok))
        error("write_moves: unable to write file");
}

void write_cube(const cube& c)
{
    FILE* f = open_regular(dat_fname, true);
    if (!f)
        error("write_cube: unable to open file");
    bool ok = fprintf(f, "0\r") > 0;
    for (int k = 0; k < 6; k++)
        ok = fprintf(f, "%d\r", int(uint8_t(c.clr[k]))) > 0 && ok;
    for (int face = 0; face < 6; face++)
        for (int k = 0; k < 8; k++)
            ok = fprintf(f, "%d\r", int(c.facelet[face][k])) > 0 && ok;
    if (!close_written(f, ok))
        error("write_cube: unable to write file");
}
