// Reading a colour scan and trying calibration and method pairs until the
// classified cube is valid.
#include <cstdio>

#include "colour/colour.h"
#include "cube/error.h"
#include "cube/read_int.h"
#include "host/protocol.h"

bool bright_orange;

namespace {

struct blue_stats {
    int count; // readings with blue strictly above red and green
    int max; // their largest blue, at least 1
};

void print_bright(const blue_stats& bs)
{
    printf("BRIGHT: %d %d %d\n", int(bright_orange), bs.count, bs.max);
}

} // namespace

void read_rgb_colors(cube& c, bool last_try)
{
    FILE* f = fopen(dat_fname, "r");
    if (!f)
        error("read_rgb_colors: unable to open file");
    rgb_t maxima = {1, 1, 1};
    blue_stats bs = {0, 1};
    for (int i = 0; i < n_readings; i++) {
        int x[3];
        for (int ch = 0; ch < 3; ch++)
            if (!read_int(f, x[ch])) {
                fclose(f);
                error("fscanf(3) failed");
            }
        r[i] = x[0];
        g[i] = x[1];
        b[i] = x[2];
        if (x[0] > maxima.r)
            maxima.r = x[0];
        if (x[1] > maxima.g)
            maxima.g = x[1];
        if (x[2] > maxima.b)
            maxima.b = x[2];
        if (x[2] > x[0] && x[2] > x[1]) {
            bs.count++;
            if (x[2] > bs.max)
                bs.max = x[2];
        }
    }
    fclose(f);
    bright_orange = false;

    set_colors(nullptr, false);
    white_balance(rgbcal, maxima);

    int first_pieces = -1; // first attempt whose pieces were valid
    for (int a = 0; a < n_attempts; a++) {
        if (a % n_methods == 0)
            set_colors(&rgbcal[attempt_cal(a)], false);
        determine_colors(c, attempt_method(a));
        if (c.valid_pieces()) {
            if (c.valid_positions()) {
                printf("Valid: %d\n", a);
                return;
            }
            if (first_pieces < 0)
                first_pieces = a;
        }
    }

    print_bright(bs);
    set_colors(nullptr, true);
    for (int k = 0; k < 4; k++)
        set_colors(&rgbcal[k], true);

    if (last_try && first_pieces >= 0) {
        printf("Valid pieces: %d\n", first_pieces);
        print_bright(bs);
        set_colors(&rgbcal[attempt_cal(first_pieces)], true);
        determine_colors(c, attempt_method(first_pieces));
    }
}
