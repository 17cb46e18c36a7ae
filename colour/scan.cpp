// Reading a colour scan and trying calibration and method pairs until the
// classified cube is valid.
#include <cstdio>
#include <cstring>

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

scan_verdict read_rgb_colors(cube& c, bool last_try)
{
    FILE* f = open_regular(dat_fname, false);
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

    // A scan that is not the last try must be vouched for twice: the next
    // fully valid attempt has to give the same cube as the first. One
    // calibration and method can misread a colour pair consistently (red and
    // orange, whose hues meet) and still make a valid cube; a second way of
    // reading it rarely makes the same mistake.
    scan_verdict v;
    int first_pieces = -1; // first attempt whose pieces were valid, before any fully valid one
    cube first; // the first fully valid attempt's cube, after any repair
    int first_clr[n_readings], first_map[6];
    char first_chr[6];
    int applied = -1; // calibration the measures hold
    for (int a = 0; a < n_attempts; a++) {
        if (a % n_methods == 0) {
            applied = attempt_cal(a);
            set_colors(&rgbcal[applied], false);
        }
        determine_colors(c, attempt_method(a));
        if (!c.valid_pieces())
            continue;
        if (!c.valid_positions()) {
            if (first_pieces < 0 && v.first_valid < 0)
                first_pieces = a;
            continue;
        }
        if (v.first_valid >= 0) {
            v.second_valid = a;
            break;
        }
        v.first_valid = a;
        if (last_try) {
            printf("Valid: %d\n", a);
            return v;
        }
        first.copy_state(c);
        memcpy(first_clr, sc_clr, sizeof first_clr);
        memcpy(first_map, clr_map, sizeof first_map);
        memcpy(first_chr, clr_chr, sizeof first_chr);
    }
    if (v.first_valid >= 0) {
        const bool agree = v.second_valid >= 0 && memcmp(first.facelet, c.facelet, sizeof c.facelet) == 0
            && memcmp(first.clr, c.clr, sizeof c.clr) == 0;
        // Leave everything as the first valid attempt left it.
        c.copy_state(first);
        if (applied != attempt_cal(v.first_valid))
            set_colors(&rgbcal[attempt_cal(v.first_valid)], false);
        memcpy(sc_clr, first_clr, sizeof first_clr);
        memcpy(clr_map, first_map, sizeof first_map);
        memcpy(clr_chr, first_chr, sizeof first_chr);
        if (agree)
            printf("Valid: %d\n", v.first_valid);
        else
            v.refused = true;
        return v;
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
    return v;
}

void print_doubtful(const scan_verdict& v)
{
    if (v.second_valid >= 0)
        printf("Doubtful scan: attempts %d and %d give different cubes\n", v.first_valid, v.second_valid);
    else
        printf("Doubtful scan: no valid attempt after %d to agree with it\n", v.first_valid);
    set_colors(nullptr, true);
}
