// Scans that show no cube: readings the sensor cannot give, ranks that the
// order of the readings decides, colours the sensor cannot tell apart. None
// is ever taken; real scans always show their six colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "robot/sensor.h"
#include "scan_fixtures.h"
#include "scan_util.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

using NoColours = scan_dir;

std::string read_scan(cube& c, bool last_try, scan_verdict& v)
{
    CaptureStdout();
    v = judge_file(c, last_try);
    return GetCapturedStdout();
}

void set_all(int x)
{
    for (int i = 0; i < 54; i++)
        r[i] = g[i] = b[i] = x;
}

// Greys from dark to bright, each apart from the next by far more than the
// noise: no hue and no saturation, so every cut of every method ties.
void grey_ramp()
{
    for (int i = 0; i < 54; i++)
        r[i] = g[i] = b[i] = 20 + 9 * i;
}

// A sensor stuck near one value: 100 plus or minus 1 in every channel.
void stuck_sensor()
{
    std::mt19937 rng(5);
    for (int i = 0; i < 54; i++) {
        r[i] = 99 + int(rng() % 3);
        g[i] = 99 + int(rng() % 3);
        b[i] = 99 + int(rng() % 3);
    }
}

// The scans of a sensor or robot program gone wrong. Every one of them used
// to be taken as the solved cube ("Valid: 0"); the stuck sensor had no valid
// try and on the third scan handed try 0 to the vote. On every try each is
// refused, and the log says why.
TEST_F(NoColours, GarbageScansAreNeverTaken)
{
    struct garbage {
        const char* name;
        void (*load)();
        const char* why; // the start of the reason
    };
    const garbage cases[] = {
        {"162 zeros", [] { set_all(0); }, "the readings' order decides every try of the cube"},
        {"162 readings of 1023 (saturated)", [] { set_all(reading_max); },
            "the readings' order decides every try of the cube"},
        {"161 fives and one 6",
            [] {
                set_all(5);
                b[40] = 6;
            },
            "the readings' order decides every try of the cube"},
        {"a grey ramp", grey_ramp, "the readings' order decides every try of the cube"},
        {"a stuck sensor", stuck_sensor, ""},
        {"random values up to 10^7",
            [] {
                std::mt19937 rng(3);
                for (int i = 0; i < 54; i++) {
                    r[i] = int(rng() % 10000001);
                    g[i] = int(rng() % 10000001);
                    b[i] = int(rng() % 10000001);
                }
            },
            "reading 0 is ["},
        {"a real scan negated",
            [] {
                sensor_readings(random_cube(8), 8, sensor_opts());
                for (int i = 0; i < 54; i++) {
                    r[i] = -r[i];
                    g[i] = -g[i];
                    b[i] = -b[i];
                }
            },
            "reading 0 is [-"},
        {"a real scan with one value -1",
            [] {
                sensor_readings(random_cube(9), 9, sensor_opts());
                g[30] = -1;
            },
            "reading 30 is ["},
        {"ideal readings with one value 1024",
            [] {
                load_readings(random_cube(10));
                b[53] = reading_max + 1;
            },
            "reading 53 is ["},
    };
    for (const garbage& gc : cases) {
        for (bool last_try : {false, true}) {
            SCOPED_TRACE(std::string(gc.name) + (last_try ? ", third scan" : ", first scan"));
            gc.load();
            write_readings();
            const std::vector<std::string> raw = raw_block();
            cube c;
            scan_verdict v;
            const std::vector<std::string> out = lines_of(read_scan(c, last_try, v));
            EXPECT_EQ(v.taken, -1);
            // A scan with no valid try before the third is refused anyway,
            // and not looked at further.
            if (!last_try && v.first_valid < 0 && !v.no_colours[0])
                continue;
            ASSERT_NE(v.no_colours[0], 0);
            const std::string why = v.no_colours;
            EXPECT_EQ(why.substr(0, strlen(gc.why)), gc.why);
            if (why.substr(0, 8) == "reading ") {
                EXPECT_NE(why.find("], outside the sensor's 0..1023"), std::string::npos);
            }
            ASSERT_EQ(out.size(), 7u);
            EXPECT_EQ(out[0], "No six colours: " + why);
            for (int f = 0; f < 6; f++)
                EXPECT_EQ(out[1 + f], raw[f]);
            // The cube report still shows a cube-shaped classification.
            std::string letters(c.clr, 6);
            std::sort(letters.begin(), letters.end());
            EXPECT_EQ(letters, "bgorwy");
            for (int f = 0; f < 6; f++)
                for (int k = 0; k < 8; k++)
                    EXPECT_LT(c.facelet[f][k], 6);
        }
    }
}

// The stand-in robot's scans at every noise level, and the frozen fixtures
// (deep first valid tries, a badly lit face with a tint): none is refused
// for its colours, on a first try or a third.
TEST_F(NoColours, RealScansShowSixColours)
{
    std::vector<std::string> scans = {scan_13, scan_20, scan_ro, scan_25};
    for (int noise = 0; noise <= 3; noise++)
        for (uint32_t seed = 1; seed <= 60; seed++) {
            sensor_opts o;
            o.noise = noise;
            if (seed % 5 == 0) {
                o.dark_face = int(seed / 5 % 6);
                o.tint[2] = 111;
            }
            sensor_readings(random_cube(seed + 100 * uint32_t(noise)), seed, o);
            write_readings();
            std::string s;
            for (int i = 0; i < 54; i++)
                s += std::to_string(r[i]) + " " + std::to_string(g[i]) + " " + std::to_string(b[i]) + "\n";
            scans.push_back(s);
        }
    sensor_opts lone; // the only valid try ties once, on hue
    lone.noise = 3;
    lone.dark_face = 1;
    lone.tint[2] = 111;
    sensor_readings(random_cube(17791), 17791, lone);
    std::string s;
    for (int i = 0; i < 54; i++)
        s += std::to_string(r[i]) + " " + std::to_string(g[i]) + " " + std::to_string(b[i]) + "\n";
    scans.push_back(s);
    int taken = 0;
    for (size_t k = 0; k < scans.size(); k++)
        for (bool last_try : {false, true}) {
            SCOPED_TRACE("scan " + std::to_string(k) + (last_try ? ", third scan" : ", first scan"));
            write_scan(scans[k]);
            cube c;
            scan_verdict v;
            read_scan(c, last_try, v);
            EXPECT_EQ(v.no_colours[0], 0) << v.no_colours;
            taken += v.taken >= 0;
            if (v.taken >= 0) {
                EXPECT_GE(v.apart, 0);
            }
        }
    EXPECT_GT(taken, int(scans.size())); // most first tries and all third ones
}

// The ranks of one method with the measures in place. Ideal readings show
// six colours to the methods that split red and orange by hue or by a ratio
// with green, but red (999, 0, 0) and orange (999, 500, 0) have one red-blue
// ratio, one saturation and one lightness: there the readings' order alone
// splits them. A grey ramp ties at every cut; a single tie that the piece
// check settles stands.
TEST(ClassesApart, TiesThatDecideAndOneThatDoesNot)
{
    load_readings(random_cube(4));
    prepare_scan();
    set_colors(&rgbcal[0], false);
    for (int m = 0; m < n_methods; m++) {
        // The measures on which the ideal red and orange are one.
        const sort_key key = method_of(m).red_orange;
        const bool ties = key == key_red_blue || key == key_vivid || key == key_dark;
        colour_fault f {};
        EXPECT_EQ(classes_apart(m, f), !ties) << m;
        if (ties) {
            EXPECT_STREQ(f.what, "tie") << m;
            EXPECT_EQ(f.key, key) << m;
        }
    }
    cube c;
    determine_colors(c, 0);
    ASSERT_TRUE(c.valid_pieces());
    colour_fault f;
    EXPECT_TRUE(colours_apart(c, f));

    grey_ramp();
    prepare_scan();
    set_colors(&rgbcal[0], false);
    for (int m = 0; m < n_methods; m++) {
        f = {};
        EXPECT_FALSE(classes_apart(m, f)) << m;
        EXPECT_STREQ(f.what, "tie") << m;
        EXPECT_NE(f.x, f.y);
    }

    // Attempt 13 of this scan (calibration 1, method 1) reads the cube right
    // though corner readings 15 (yellow, on the dark face) and 20 and 38
    // (green) have one hue: with 15 among the greens instead, no cube has
    // valid pieces.
    sensor_opts o;
    o.noise = 3;
    o.dark_face = 1;
    o.tint[2] = 111;
    const cube truth = random_cube(17791);
    sensor_readings(truth, 17791, o);
    prepare_scan();
    set_colors(&rgbcal[1], false);
    ASSERT_EQ(sc_h[15], sc_h[20]);
    ASSERT_EQ(sc_h[15], sc_h[38]);
    EXPECT_TRUE(classes_apart(1, f));
    set_colors(&rgbcal[1], false);
    determine_colors(c, 1);
    ASSERT_TRUE(c.valid_pieces());
    EXPECT_TRUE(same_facelets(c, truth));
    EXPECT_TRUE(colours_apart(c, f));
}

// Readings of different colours that are one value to the sensor: within
// two counts plus under 1% of the larger in every channel.
TEST(ColoursApart, NoiseFloor)
{
    struct near {
        rgb_t a, b;
        bool apart;
    };
    const near cases[] = {
        {{100, 100, 100}, {102, 98, 101}, false},
        {{100, 100, 100}, {103, 100, 100}, true},
        {{300, 40, 30}, {304, 38, 31}, false}, // 2 + 304 / 128 = 4
        {{300, 40, 30}, {305, 40, 30}, true},
        {{1023, 1023, 1023}, {1014, 1023, 1023}, false}, // 2 + 1023 / 128 = 9
        {{1023, 1023, 1023}, {1013, 1023, 1023}, true},
        {{0, 0, 0}, {2, 2, 2}, false},
    };
    const cube solved;
    for (const near& n : cases) {
        load_readings(solved);
        // Edge readings of faces 0 and 1, two colours of the solved cube.
        r[1] = n.a.r, g[1] = n.a.g, b[1] = n.a.b;
        r[10] = n.b.r, g[10] = n.b.g, b[10] = n.b.b;
        colour_fault f;
        EXPECT_EQ(colours_apart(solved, f), n.apart) << n.b.r << "," << n.b.g << "," << n.b.b;
        if (!n.apart) {
            EXPECT_STREQ(f.what, "noise");
            EXPECT_EQ(f.cls, 2);
            EXPECT_EQ(f.x + f.y, 11);
        }
    }
}

} // namespace
