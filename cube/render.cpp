// Text rendering of cubes and move lists for the log.
#include <cstdio>

#include "cube/cube.h"
#include "cube/notation.h"

namespace {
// Positions shown in rows 0..2 of a face: neighbour 1 on top, 0 on the left.
constexpr int row_pos[3][3] = {{2, 3, 4}, {1, -1, 5}, {0, 7, 6}};

void end_line()
{
    fputc('\n', stdout);
    fflush(stdout);
}
} // namespace

void cube::display_line(int f, int row) const
{
    CHECK_FACE(f);
    if (row < 0 || row > 2)
        return;
    for (int j = 0; j < 3; j++) {
        int k = row_pos[row][j];
        int c = k < 0 ? f : facelet[f][k];
        if (j > 0)
            fputc(' ', stdout);
        fputc(clr[c], stdout);
    }
}

void cube::display() const
{
    for (int row = 0; row < 3; row++) {
        fputs("      ", stdout);
        display_line(4, row);
        end_line();
    }
    for (int row = 0; row < 3; row++) {
        for (int f = 0; f < 4; f++) {
            if (f > 0)
                fputc(' ', stdout);
            display_line(f, row);
        }
        end_line();
    }
    for (int row = 0; row < 3; row++) {
        fputs("      ", stdout);
        display_line(5, row);
        end_line();
    }
}

void cube::display_moves(const char* s) const
{
    fputs(s, stdout);
    for (int i = 0; i < mv_n; i++)
        printf(" %s", name_of_move(mv_f[i], mv_r[i]).text);
    end_line();
}
