// Helpers of the scan page tests: fixture scans from the sensor model, the
// tool run as a process, the product's own verdict on a scan, and the facts a
// page carries in its elements' attributes.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "colour/colour.h"
#include "host/protocol.h"
#include "robot/sensor.h"
#include "scanview/scan_view.h"
#include "tests/colour/scan_util.h"
#include "tests/host/processes.h"
#include "tests/solver/ready.h"

namespace page_test {

// The class letter of each sensor colour (sensor_colour order).
constexpr char sensor_letter[6] = {'w', 'r', 'o', 'y', 'g', 'b'};

inline std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A scan of cube c by the sensor model, and the letter of the colour each
// reading really shows.
struct fixture {
    cube c;
    sensor_scan s;
    char truth[n_readings];

    fixture(const cube& cube_read, uint32_t seed, const sensor_opts& o)
        : c(cube_read)
    {
        sensor_read(c, seed, o, s);
        for (int f = 0; f < 6; f++)
            for (int k = 0; k < 9; k++)
                truth[9 * f + k] = sensor_letter[s.face_colour[k == 8 ? f : c.facelet[f][k]]];
    }
};

// What the tool printed and wrote.
struct run_result {
    int status = -1;
    std::vector<std::string> out, err;
};

inline run_result run_tool(const std::vector<std::string>& args, const std::string& dir)
{
    run_result r;
    std::vector<std::string> argv = {TQXSCAN};
    argv.insert(argv.end(), args.begin(), args.end());
    const std::string out = dir + "/.stdout", err = dir + "/.stderr";
    const pid_t pid = test_host::spawn(TQXSCAN, argv, dir, out, err);
    EXPECT_GT(pid, 0);
    if (pid <= 0 || !test_host::wait_exit(pid, 120000, r.status)) {
        test_host::stop(pid);
        return r;
    }
    r.status = WIFEXITED(r.status) ? WEXITSTATUS(r.status) : -1;
    r.out = lines_of(slurp(out));
    r.err = lines_of(slurp(err));
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return r;
}

// Everything that function printed on standard output.
template <class F> std::string captured(F fn)
{
    fflush(stdout);
    FILE* tmp = tmpfile();
    const int saved = dup(1);
    dup2(fileno(tmp), 1);
    fn();
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
    std::string s;
    rewind(tmp);
    for (int ch; (ch = fgetc(tmp)) != EOF;)
        s += char(ch);
    fclose(tmp);
    return s;
}

// The daemon's own reader on a scan: its verdict before the third scan in a
// row, and on the third what it prints and the cube it returns (without a
// valid try, the first try that had valid pieces: the one the page shows).
struct verdict {
    scan_verdict early; // before the third scan in a row
    int pieces = -1; // "Valid pieces: n" on the third
    cube c; // on the third
    bool taken() const { return early.first_valid >= 0 && !early.refused; }
};

// The scan is in dir's data file.
inline verdict product_verdict(const std::string& dir)
{
    verdict v;
    char cwd[4096];
    EXPECT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(chdir(dir.c_str()), 0);
    cube early;
    captured([&] { v.early = judge_file(early, false); });
    const std::string text = captured([&] { judge_file(v.c, true); });
    EXPECT_EQ(chdir(cwd), 0);
    for (const std::string& l : lines_of(text))
        sscanf(l.c_str(), "Valid pieces: %d", &v.pieces);
    return v;
}

inline verdict product_verdict(const sensor_scan& s, const std::string& dir)
{
    EXPECT_TRUE(sensor_write((dir + "/" + dat_fname).c_str(), s));
    return product_verdict(dir);
}

// One try as the reader makes it, from the readings of s: the letters of the
// readings after the piece check, and the two checks.
struct product_try {
    bool pieces = false, positions = false;
    char letter[n_readings];
};

inline product_try try_of(const sensor_scan& s, int t)
{
    rgb_t mx = {1, 1, 1};
    for (int i = 0; i < n_readings; i++) {
        r[i] = s.raw[3 * i];
        g[i] = s.raw[3 * i + 1];
        b[i] = s.raw[3 * i + 2];
        mx = {std::max(mx.r, r[i]), std::max(mx.g, g[i]), std::max(mx.b, b[i])};
    }
    set_colors(nullptr, false);
    white_balance(rgbcal, mx);
    set_colors(&rgbcal[attempt_cal(t)], false);
    cube c;
    determine_colors(c, attempt_method(t));
    product_try p;
    p.pieces = c.valid_pieces();
    p.positions = p.pieces && c.valid_positions();
    for (int f = 0; f < 6; f++)
        for (int k = 0; k < 9; k++)
            p.letter[9 * f + k] = c.clr[k == 8 ? f : c.facelet[f][k]];
    return p;
}

// The first two tries with valid pieces and positions (-1: none).
inline void valid_tries(const sensor_scan& s, int& first, int& second)
{
    first = second = -1;
    for (int t = 0; t < n_attempts && second < 0; t++)
        if (try_of(s, t).positions)
            (first < 0 ? first : second) = t;
}

// The seed of the first scan of random_cube(seed) by a worn sensor (options
// o) whose first two valid tries give different cubes; 0 when none is found.
inline uint32_t doubtful_seed(sensor_opts& o)
{
    o = sensor_opts();
    o.noise = 2;
    for (uint32_t seed = 1; seed < 400; seed++) {
        sensor_scan s;
        sensor_read(random_cube(seed), seed, o, s);
        int first, second;
        valid_tries(s, first, second);
        if (second >= 0 && memcmp(try_of(s, first).letter, try_of(s, second).letter, n_readings) != 0)
            return seed;
    }
    return 0;
}

// The start tag of the element whose id is `id`; empty when there is none.
inline std::string tag_of(const std::string& html, const std::string& id)
{
    const size_t at = html.find(" id=\"" + id + "\"");
    if (at == std::string::npos)
        return "";
    const size_t open = html.rfind('<', at), close = html.find('>', at);
    return html.substr(open, close - open + 1);
}

// Every start tag holding `needle`.
inline std::vector<std::string> tags_with(const std::string& html, const std::string& needle)
{
    std::vector<std::string> v;
    for (size_t at = html.find(needle); at != std::string::npos; at = html.find(needle, at + 1)) {
        const size_t open = html.rfind('<', at), close = html.find('>', at);
        v.push_back(html.substr(open, close - open + 1));
    }
    return v;
}

// An attribute's value in a start tag; "<none>" when it is absent.
inline std::string attr(const std::string& tag, const std::string& name)
{
    const size_t at = tag.find(" " + name + "=\"");
    if (at == std::string::npos)
        return "<none>";
    const size_t from = at + name.size() + 3;
    return tag.substr(from, tag.find('"', from) - from);
}

inline int int_attr(const std::string& tag, const std::string& name)
{
    return atoi(attr(tag, name).c_str());
}

// The colour the page must paint a raw reading: each channel scaled to the
// scan's largest reading of that channel.
inline std::string raw_fill(const sensor_scan& s, int i)
{
    int mx[3] = {1, 1, 1};
    for (int j = 0; j < n_readings; j++)
        for (int ch = 0; ch < 3; ch++)
            mx[ch] = std::max(mx[ch], s.raw[3 * j + ch]);
    char buf[8];
    snprintf(buf, sizeof buf, "#%02x%02x%02x", s.raw[3 * i] * 255 / mx[0], s.raw[3 * i + 1] * 255 / mx[1],
        s.raw[3 * i + 2] * 255 / mx[2]);
    return buf;
}

} // namespace page_test
