// Helpers shared by the colour tests: ideal readings of a cube, scan files in a
// private directory, and one classification attempt as the scan reader makes it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "colour/colour.h"
#include "cube/cube.h"
#include "cube/read_int.h"
#include "host/protocol.h"
#include "robot/sensor.h"

// Ideal readings of the six colours, by colour number 0..5 (r b o g w y).
constexpr rgb_t ideal_rgb[6] = {
    {999, 0, 0}, // red
    {0, 0, 999}, // blue
    {999, 500, 0}, // orange
    {0, 999, 0}, // green
    {999, 999, 999}, // white
    {999, 999, 0}, // yellow
};

// Fills r, g, b with the readings of cube c, the centre of face f showing
// colour[f] (a triple per colour index 0..5).
inline void load_readings(const cube& c, const rgb_t* colour = ideal_rgb)
{
    for (int f = 0; f < 6; f++)
        for (int k = 0; k < 9; k++) {
            const rgb_t& v = colour[k == 8 ? f : c.facelet[f][k]];
            int i = reading_of(f, k);
            r[i] = v.r;
            g[i] = v.g;
            b[i] = v.b;
        }
}

inline rgb_t scan_maxima()
{
    rgb_t m = {1, 1, 1};
    for (int i = 0; i < 54; i++) {
        m.r = std::max(m.r, r[i]);
        m.g = std::max(m.g, g[i]);
        m.b = std::max(m.b, b[i]);
    }
    return m;
}

// Derives the measures and the four calibrations from r, g, b as the scan
// reader does before its attempts.
inline void prepare_scan()
{
    set_colors(nullptr, false);
    white_balance(rgbcal, scan_maxima());
}

// Attempt a of the scan reader up to its piece check: calibration
// attempt_cal(a), method attempt_method(a). Returns valid_pieces() of the
// classified cube in c.
inline int attempt_pieces(cube& c, int a)
{
    set_colors(&rgbcal[attempt_cal(a)], false);
    determine_colors(c, attempt_method(a));
    return c.valid_pieces();
}

inline bool same_facelets(const cube& x, const cube& y)
{
    for (int f = 0; f < 6; f++)
        for (int k = 0; k < 8; k++)
            if (x.facelet[f][k] != y.facelet[f][k])
                return false;
    return true;
}

inline bool same_cube(const cube& x, const cube& y)
{
    return same_facelets(x, y) && memcmp(x.clr, y.clr, sizeof x.clr) == 0;
}

// The scan reader's order of attempts, written out again: from attempt `from`
// on, the first whose cube has valid pieces (after the corner repair) and
// solvable positions; -1 when none. Its cube in c. Needs prepare_scan() and
// the solver's tables.
inline int fully_valid_from(int from, cube& c)
{
    for (int a = from; a < n_attempts; a++)
        if (attempt_pieces(c, a) && c.valid_positions())
            return a;
    return -1;
}

// The uncalibrated block of the readings in r, g, b ("Face: f " and nine
// bracketed triples), formatted here.
inline std::vector<std::string> raw_block()
{
    std::vector<std::string> v;
    for (int f = 0; f < 6; f++) {
        std::string l = "Face: " + std::to_string(f) + " ";
        for (int k = 0; k < 9; k++) {
            const int i = 9 * f + k;
            l += "[" + std::to_string(r[i]) + "," + std::to_string(g[i]) + "," + std::to_string(b[i]) + "]";
        }
        v.push_back(l);
    }
    return v;
}

// The 162 values of the scan file at path (a failure when it holds fewer).
inline void scan_values_of(const char* path, int (&values)[n_scan_values])
{
    FILE* f = fopen(path, "r");
    ASSERT_NE(f, nullptr) << path;
    int n = 0;
    while (n < n_scan_values && read_int(f, values[n]))
        n++;
    fclose(f);
    ASSERT_EQ(n, n_scan_values) << path;
}

// Colour's verdict on the scan file at path, as command 6 hands it the
// readings.
inline scan_verdict judge_file(cube& c, bool last_try, const char* path = dat_fname)
{
    static int values[n_scan_values];
    scan_values_of(path, values);
    return judge_readings(c, last_try, values);
}

// A test that runs in its own empty directory, where the scan file lives.
class scan_dir : public testing::Test {
protected:
    std::string dir, old_dir;
    void SetUp() override
    {
        char buf[4096];
        ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
        old_dir = buf;
        char tmpl[] = "/tmp/tqx_colour_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }
    void TearDown() override
    {
        if (!old_dir.empty())
            (void)!chdir(old_dir.c_str());
        if (!dir.empty())
            (void)!system(("rm -rf '" + dir + "'").c_str());
    }
    // Writes text as the scan file.
    static void write_scan(const std::string& text)
    {
        FILE* f = fopen(dat_fname, "w");
        ASSERT_NE(f, nullptr);
        fputs(text.c_str(), f);
        fclose(f);
    }
    // Writes the current r, g, b as the scan file, one value per line as the
    // robot does.
    static void write_readings()
    {
        std::string s;
        for (int i = 0; i < 54; i++)
            s += std::to_string(r[i]) + "\r\n" + std::to_string(g[i]) + "\r\n" + std::to_string(b[i])
                + "\r\n";
        write_scan(s);
    }
};

// The sensor model's readings of c as r, g, b.
inline void sensor_readings(const cube& c, uint32_t seed, const sensor_opts& o)
{
    sensor_scan s;
    sensor_read(c, seed, o, s);
    for (int i = 0; i < n_readings; i++) {
        r[i] = s.raw[3 * i];
        g[i] = s.raw[3 * i + 1];
        b[i] = s.raw[3 * i + 2];
    }
}

// Fills r, g, b from 162 numbers in text.
inline void load_text(const char* text)
{
    int pos = 0;
    for (int i = 0; i < 54; i++) {
        int used = 0;
        ASSERT_EQ(sscanf(text + pos, " %d %d %d%n", &r[i], &g[i], &b[i], &used), 3);
        pos += used;
    }
}

// The lines of a captured output, without their line ends.
inline std::vector<std::string> lines_of(const std::string& s)
{
    std::vector<std::string> v;
    std::istringstream in(s);
    for (std::string l; std::getline(in, l);)
        v.push_back(l);
    return v;
}
