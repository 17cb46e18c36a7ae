#include "host/exchange.h"

#include <cstdio>

#include "cube/check.h"
#include "cube/read_int.h"
#include "host/process.h"

int mvp = 0;
int fp[cube::max_moves];
int rp[cube::max_moves];

void tx_rsp(int code)
{
    FILE* f = fopen(cmd_fname, "w");
    if (!f)
        error("tx_rsp: unable to open file");
    fprintf(f, "%d\r", code);
    fclose(f);
}

int read_cmd()
{
    FILE* f = fopen(cmd_fname, "r");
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
    FILE* f = fopen(dat_fname, "r");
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
    fflush(stdout);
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
    FILE* f = fopen(dat_fname, "w");
    if (!f)
        error("write_moves: unable to open file");
    const int n = c.mv_n;
    CHECK(n <= cube::max_moves);
    fprintf(f, "%d\r", n);
    // rot() never touches the move list, so the list can be read while the
    // cube is turned by it.
    for (int i = 0; i < n; i++) {
        fprintf(f, "%d\r%d\r%d\r", c.mv_f[i], c.mv_r[i], next_dir(c, i));
        c.rot(c.mv_f[i], c.mv_r[i]);
    }
    fclose(f);
}

void write_cube(const cube& c)
{
    FILE* f = fopen(dat_fname, "w");
    if (!f)
        error("write_cube: unable to open file");
    fprintf(f, "0\r");
    for (int k = 0; k < 6; k++)
        fprintf(f, "%d\r", int(uint8_t(c.clr[k])));
    for (int face = 0; face < 6; face++)
        for (int k = 0; k < 8; k++)
            fprintf(f, "%d\r", int(c.facelet[face][k]));
    fclose(f);
}
