// Colour measures of one reading and the application of a calibration.
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "colour/colour.h"

int r[n_readings], g[n_readings], b[n_readings];
int sc_r[n_readings], sc_g[n_readings], sc_b[n_readings];
int sc_h[n_readings], sc_s[n_readings], sc_l[n_readings], sc_sl[n_readings];
int sc_clr[n_readings];

void set_rgb(int i, int red, int green, int blue)
{
    CHECK(0 <= i && i < n_readings);
    // 64 bits throughout: max - min and max + min of two ints need 33 bits.
    // With L > 0 the products below stay within 62 bits: for L >= 500,
    // (max - x) * K <= C * K = max^2 - min^2 <= 2^62, and for L < 500 K < 2000.
    int64_t mx = std::max(red, std::max(green, blue));
    int64_t mn = std::min(red, std::min(green, blue));
    int64_t l = (mx + mn) / 2;
    int64_t hue = 0, chroma = 0, rel = 0;
    if (l > 0) {
        int64_t c = mx - mn;
        chroma = c;
        if (c > 0) {
            int64_t k = l <= measure_half ? 2 * measure_one - (mx + mn) : mx + mn;
            int64_t rc = (mx - red) * k / c;
            int64_t gc = (mx - green) * k / c;
            int64_t bc = (mx - blue) * k / c;
            int64_t h;
            if (red == mx)
                h = green == mn ? bc + 5 * measure_one : measure_one - gc;
            else if (green == mx)
                h = blue == mn ? rc + measure_one : 3 * measure_one - bc;
            else
                h = red == mn ? gc + 3 * measure_one : 5 * measure_one - rc;
            hue = (h + measure_one) / 6; // six sextants of the hue circle
            if (hue < 0)
                hue += measure_one;
            else if (hue >= measure_one)
                hue -= measure_one;
            rel = measure_one * c / l;
        }
    }
    sc_r[i] = red;
    sc_g[i] = green;
    sc_b[i] = blue;
    sc_h[i] = clamp_int(hue);
    sc_s[i] = clamp_int(chroma);
    sc_l[i] = clamp_int(l);
    sc_sl[i] = clamp_int(rel);
}

void set_colors(const rgb_t* cal, bool verbose)
{
    if (cal && verbose)
        printf("WBAL: [%d,%d,%d]\n", cal->r, cal->g, cal->b);
    for (int f = 0; f < n_faces; f++) {
        if (verbose)
            printf("Face: %d ", f);
        for (int k = 0; k < readings_per_face; k++) {
            int i = reading_of(f, k);
            int red = r[i], green = g[i], blue = b[i];
            if (cal) {
                // Gains reach about 10^9 for absurd scans: take the product
                // in 64 bits and clamp what cannot be an int.
                red = clamp_int((int64_t(cal->r) * red + measure_half) / measure_one);
                green = clamp_int((int64_t(cal->g) * green + measure_half) / measure_one);
                blue = clamp_int((int64_t(cal->b) * blue + measure_half) / measure_one);
            }
            if (verbose)
                printf("[%d,%d,%d]", red, green, blue);
            set_rgb(i, red, green, blue);
        }
        if (verbose)
            printf("\n");
    }
}
