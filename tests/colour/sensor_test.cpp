// The stand-in robot's sensor model: repeatable, sensor-like readings that the
// classification reads back as the cube they came from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>

#include "colour/pieces.h"
#include "robot/link.h"
#include "robot/sensor.h"
#include "scan_util.h"

namespace {

void load_scan(const sensor_scan& s)
{
    for (int i = 0; i < 54; i++) {
        r[i] = s.raw[3 * i];
        g[i] = s.raw[3 * i + 1];
        b[i] = s.raw[3 * i + 2];
    }
}

// First attempt whose pieces are valid, -1 if none; *right tells whether that
// attempt gave back the cube that was read.
int first_valid(const cube& truth, bool* right)
{
    prepare_scan();
    for (int a = 0; a < 49; a++) {
        cube c;
        if (attempt_pieces(c, a)) {
            *right = same_facelets(c, truth);
            return a;
        }
    }
    *right = false;
    return -1;
}

TEST(Sensor, RepeatableForASeed)
{
    cube c = random_cube(3);
    sensor_opts o;
    sensor_scan s1, s2, s3;
    sensor_read(c, 42, o, s1);
    sensor_read(c, 42, o, s2);
    sensor_read(c, 43, o, s3);
    EXPECT_EQ(memcmp(&s1, &s2, sizeof s1), 0);
    EXPECT_NE(memcmp(s1.raw, s3.raw, sizeof s1.raw), 0);
    int seen = 0;
    for (int f = 0; f < 6; f++)
        seen |= 1 << s1.face_colour[f];
    EXPECT_EQ(seen, 63); // every colour on one centre
}

TEST(Sensor, ReadingsLookLikeTheSensor)
{
    long light[6] = {}, count[6] = {}, place_light[3] = {};
    for (uint32_t seed = 0; seed < 50; seed++) {
        cube c = random_cube(seed);
        sensor_opts o;
        o.noise = 1 + seed % 3;
        sensor_scan s;
        sensor_read(c, seed, o, s);
        for (int f = 0; f < 6; f++)
            for (int k = 0; k < 9; k++) {
                int i = 9 * f + k;
                int colour = s.face_colour[k == 8 ? f : c.facelet[f][k]];
                int l = s.raw[3 * i] + s.raw[3 * i + 1] + s.raw[3 * i + 2];
                for (int ch = 0; ch < 3; ch++) {
                    ASSERT_GE(s.raw[3 * i + ch], 0);
                    ASSERT_LE(s.raw[3 * i + ch], 600);
                }
                light[colour] += l;
                count[colour]++;
                if (colour == sensor_white)
                    place_light[k == 8 ? 0 : k % 2 ? 1 : 2] += l;
            }
    }
    for (int c = 1; c < 6; c++)
        EXPECT_GT(light[sensor_white] / count[sensor_white], light[c] / count[c] * 11 / 10) << c;
    // Centre, then edges, then corners: a cube has one white centre, four
    // white edge facelets and four white corner facelets.
    EXPECT_GT(place_light[0] * 4, place_light[1]);
    EXPECT_GT(place_light[1], place_light[2]);
    // Red and orange are the closest pair in hue (white has none).
    cube solved;
    sensor_scan s;
    sensor_opts quiet;
    quiet.noise = 0;
    sensor_read(solved, 0, quiet, s);
    int hue[6];
    for (int f = 0; f < 6; f++) {
        int i = 9 * f + 8;
        set_rgb(i, s.raw[3 * i], s.raw[3 * i + 1], s.raw[3 * i + 2]);
        hue[s.face_colour[f]] = sc_h[i];
    }
    auto dist = [&](int x, int y) {
        int d = std::abs(hue[x] - hue[y]);
        return std::min(d, 999 - d);
    };
    int ro = dist(sensor_red, sensor_orange);
    for (int x = sensor_red; x <= sensor_blue; x++)
        for (int y = x + 1; y <= sensor_blue; y++) {
            if (x != sensor_red || y != sensor_orange) {
                EXPECT_LT(ro, dist(x, y)) << x << " " << y;
            }
        }
}

TEST(Sensor, ClassifiesBackByTheFirstAttempts)
{
    // Seeded, so the counts are fixed; the bounds leave room for retuning.
    int right_first[4] = {}, right_early[4] = {}, lost[4] = {};
    const int n = 100;
    for (int noise = 0; noise < 4; noise++)
        for (uint32_t seed = 0; seed < n; seed++) {
            cube truth = random_cube(seed);
            sensor_opts o;
            o.noise = noise;
            if (noise == 3)
                o.dark_face = int(seed % 6);
            sensor_scan s;
            sensor_read(truth, seed, o, s);
            load_scan(s);
            bool right;
            int a = first_valid(truth, &right);
            right_first[noise] += a == 0 && right;
            right_early[noise] += a >= 0 && a < 12 && right;
            lost[noise] += a < 0;
        }
    EXPECT_EQ(right_first[0], n); // without noise calibration 0, method 0 is right
    EXPECT_GE(right_early[1], n * 85 / 100);
    EXPECT_EQ(lost[1], 0);
    EXPECT_GE(right_early[2], n * 80 / 100);
    // Poor light on one face: still mostly readable, but clearly worse.
    EXPECT_GE(right_early[3], n * 50 / 100);
    EXPECT_GT(lost[3], 0);
    // More noise, fewer scans that the hue order alone gets right.
    EXPECT_GT(right_first[1], right_first[2]);
    EXPECT_GE(right_first[2], right_first[3]);
}

TEST(Sensor, BadScansOnPurpose)
{
    cube truth = random_cube(5);
    sensor_opts o;
    sensor_scan plain, swapped, dark;
    sensor_read(truth, 9, o, plain);
    o.swap_a = 1;
    o.swap_b = 12;
    sensor_read(truth, 9, o, swapped);
    for (int i = 0; i < 54; i++)
        for (int ch = 0; ch < 3; ch++) {
            int from = i == 1 ? 12 : i == 12 ? 1 : i;
            ASSERT_EQ(swapped.raw[3 * i + ch], plain.raw[3 * from + ch]);
        }
    o = sensor_opts {};
    o.dark_face = 2;
    sensor_read(truth, 9, o, dark);
    for (int i = 0; i < 54; i++) {
        int sum_plain = plain.raw[3 * i] + plain.raw[3 * i + 1] + plain.raw[3 * i + 2];
        int sum_dark = dark.raw[3 * i] + dark.raw[3 * i + 1] + dark.raw[3 * i + 2];
        if (i / 9 == 2) {
            EXPECT_LT(sum_dark, sum_plain * 85 / 100) << i;
        } else {
            EXPECT_EQ(sum_dark, sum_plain) << i;
        }
    }
    // Two facelets of different pieces exchanged: no attempt gives the cube.
    ASSERT_NE(truth.facelet[0][1], truth.facelet[1][3]);
    load_scan(swapped);
    bool right;
    first_valid(truth, &right);
    EXPECT_FALSE(right);
}

// A rescan with systematic errors: the tilted cube read with every facelet's
// reading of the first scan. Without noise that is exactly what the sensor
// reads from the tilted cube; with noise, four tilts give the scan back.
TEST(Sensor, TiltedScanReadsEveryFaceletAsBefore)
{
    for (int noise : {0, 2}) {
        SCOPED_TRACE(noise);
        cube c = random_cube(21);
        sensor_opts o;
        o.noise = noise;
        sensor_scan s, back;
        sensor_read(c, 21, o, s);
        back = s;
        std::copy(s.face_colour, s.face_colour + 6, o.face_colour);
        robot_link::tilt(c, o.face_colour);
        sensor_tilt(s);
        EXPECT_EQ(memcmp(s.face_colour, o.face_colour, sizeof o.face_colour), 0);
        if (noise == 0) {
            sensor_scan t;
            sensor_read(c, 99, o, t);
            EXPECT_EQ(memcmp(s.raw, t.raw, sizeof s.raw), 0);
        }
        EXPECT_NE(memcmp(s.raw, back.raw, sizeof s.raw), 0);
        for (int k = 0; k < 3; k++)
            sensor_tilt(s);
        EXPECT_EQ(memcmp(&s, &back, sizeof s), 0);
    }
}

// The small fresh error: seeded, a few units at most, never outside 0..1023.
TEST(Sensor, JitterIsSmallAndSeeded)
{
    cube c = random_cube(5);
    sensor_scan s, a, b2, x;
    sensor_read(c, 5, sensor_opts {}, s);
    a = b2 = x = s;
    sensor_jitter(a, 1);
    sensor_jitter(b2, 1);
    sensor_jitter(x, 2);
    EXPECT_EQ(memcmp(&a, &b2, sizeof a), 0);
    EXPECT_NE(memcmp(a.raw, x.raw, sizeof a.raw), 0);
    EXPECT_NE(memcmp(a.raw, s.raw, sizeof a.raw), 0);
    for (int i = 0; i < 162; i++) {
        // 1 % of brightness, 1 % of gain, 1 unit of offset (and the truncations).
        EXPECT_LE(std::abs(a.raw[i] - s.raw[i]), s.raw[i] / 45 + 3) << i;
        EXPECT_GE(a.raw[i], 0);
    }
}

// The harsh model switched on with every effect at zero is the plain model,
// draw for draw, at every level; level 4 exists only in the harsh model.
TEST(Sensor, HarshAtZeroIsThePlainModel)
{
    for (int noise = 0; noise <= 3; noise++)
        for (uint32_t seed : {1u, 77u}) {
            SCOPED_TRACE(testing::Message() << "noise " << noise << " seed " << seed);
            const cube c = random_cube(seed);
            sensor_opts plain, zero;
            plain.noise = zero.noise = noise;
            zero.harsh.on = true;
            sensor_scan a, b2;
            sensor_read(c, seed, plain, a);
            sensor_read(c, seed, zero, b2);
            EXPECT_EQ(memcmp(&a, &b2, sizeof a), 0);
        }
    const cube c = random_cube(3);
    sensor_opts o;
    sensor_scan three, four;
    o.noise = 3;
    sensor_read(c, 3, o, three);
    o.noise = 4;
    sensor_read(c, 3, o, four);
    EXPECT_EQ(memcmp(&three, &four, sizeof three), 0);
    o.harsh.on = true;
    sensor_read(c, 3, o, four);
    EXPECT_NE(memcmp(three.raw, four.raw, sizeof three.raw), 0);
}

// Each fixed effect alone, without noise, on a solved cube whose faces show
// the colours in sensor_colour order (face f shows colour f): what it changes
// and what it leaves.
struct harsh_case {
    const char* name;
    void (*set)(sensor_harsh&);
    // The plain and the harsh readings (channel ch of reading i).
    void (*check)(const sensor_scan& plain, const sensor_scan& harsh);
};

int chan(const sensor_scan& s, int i, int ch)
{
    return s.raw[3 * i + ch];
}

int sum_of(const sensor_scan& s, int i)
{
    return chan(s, i, 0) + chan(s, i, 1) + chan(s, i, 2);
}

const harsh_case harsh_cases[] = {
    {"WarmLight",
        [](sensor_harsh& h) {
            h.light[0] = 1200;
            h.light[2] = 800;
        },
        [](const sensor_scan& p, const sensor_scan& h) {
            for (int i = 0; i < 54; i++) {
                EXPECT_NEAR(chan(h, i, 0), chan(p, i, 0) * 6 / 5, 1) << i;
                EXPECT_EQ(chan(h, i, 1), chan(p, i, 1)) << i;
                EXPECT_NEAR(chan(h, i, 2), chan(p, i, 2) * 4 / 5, 1) << i;
            }
        }},
    {"OneFaceDarker",
        [](sensor_harsh& h) {
            h.dim_face = 2;
            h.dim = 700;
        },
        [](const sensor_scan& p, const sensor_scan& h) {
            for (int i = 0; i < 54; i++)
                if (i / 9 == 2)
                    EXPECT_NEAR(sum_of(h, i), sum_of(p, i) * 7 / 10, 3) << i;
                else
                    EXPECT_EQ(sum_of(h, i), sum_of(p, i)) << i;
        }},
    {"GradientAcrossEachFace", [](sensor_harsh& h) { h.gradient = 300; },
        [](const sensor_scan& p, const sensor_scan& h) {
            // Columns and rows of a face: corner, edge, corner each.
            constexpr int side[4][3] = {{0, 7, 6}, {2, 3, 4}, {0, 1, 2}, {6, 5, 4}};
            for (int f = 0; f < 6; f++) {
                int lit[4] = {}, was[4] = {};
                for (int s = 0; s < 4; s++)
                    for (int k : side[s]) {
                        lit[s] += sum_of(h, 9 * f + k);
                        was[s] += sum_of(p, 9 * f + k);
                    }
                // One pair of opposite sides 15 % above and below the plain
                // reading; the other as before, within rounding.
                const bool across = std::abs(lit[0] - lit[1]) > std::abs(lit[2] - lit[3]);
                const int a = across ? 0 : 2;
                EXPECT_NEAR(std::max(lit[a], lit[a + 1]), was[a] * 115 / 100, was[a] / 50) << f;
                EXPECT_NEAR(std::min(lit[a], lit[a + 1]), was[a] * 85 / 100, was[a] / 50) << f;
                EXPECT_NEAR(lit[2 - a], was[2 - a], 3) << f;
                EXPECT_NEAR(lit[3 - a], was[3 - a], 3) << f;
                EXPECT_EQ(sum_of(h, 9 * f + 8), sum_of(p, 9 * f + 8)) << f;
            }
        }},
    {"OrangeTowardRed", [](sensor_harsh& h) { h.orange_red = 500; },
        [](const sensor_scan& p, const sensor_scan& h) {
            for (int i = 0; i < 54; i++)
                for (int ch = 0; ch < 3; ch++)
                    if (i / 9 == sensor_orange)
                        EXPECT_NEAR(
                            chan(h, i, ch), (chan(p, i, ch) + chan(p, 9 * sensor_red + i % 9, ch)) / 2, 2)
                            << i;
                    else
                        EXPECT_EQ(chan(h, i, ch), chan(p, i, ch)) << i;
        }},
    {"WhiteTowardYellow", [](sensor_harsh& h) { h.white_yellow = 500; },
        [](const sensor_scan& p, const sensor_scan& h) {
            for (int i = 0; i < 54; i++)
                for (int ch = 0; ch < 3; ch++)
                    if (i / 9 == sensor_white)
                        EXPECT_NEAR(
                            chan(h, i, ch), (chan(p, i, ch) + chan(p, 9 * sensor_yellow + i % 9, ch)) / 2, 2)
                            << i;
                    else
                        EXPECT_EQ(chan(h, i, ch), chan(p, i, ch)) << i;
        }},
};

class HarshEffect : public testing::TestWithParam<harsh_case> { };

TEST_P(HarshEffect, ChangesWhatItNames)
{
    const cube solved;
    sensor_opts o;
    o.noise = 0;
    for (int f = 0; f < 6; f++)
        o.face_colour[f] = f;
    sensor_scan plain, harsh;
    sensor_read(solved, 5, o, plain);
    o.harsh.on = true;
    GetParam().set(o.harsh);
    sensor_read(solved, 5, o, harsh);
    GetParam().check(plain, harsh);
}

INSTANTIATE_TEST_SUITE_P(Sensor, HarshEffect, testing::ValuesIn(harsh_cases),
    [](const testing::TestParamInfo<harsh_case>& i) { return std::string(i.param.name); });

// The drawn effects: a gain for the whole scan, one for each facelet, and
// noise that grows with the value; each seeded and within its amplitude
// (level 3 here, so the full one).
TEST(Sensor, HarshDrawsStayWithinTheirAmplitude)
{
    const cube solved;
    sensor_opts o;
    o.noise = 3;
    for (int f = 0; f < 6; f++)
        o.face_colour[f] = f;
    sensor_scan plain;
    sensor_read(solved, 9, o, plain);
    o.harsh.on = true;
    // A scan's gain alone: every reading scaled by one factor.
    o.harsh.scan_gain = 100;
    int factors[2] = {};
    for (uint32_t seed : {9u, 10u}) {
        sensor_scan s;
        sensor_read(solved, seed, o, s);
        if (seed == 9) {
            int lo = INT32_MAX, hi = 0;
            for (int i = 0; i < 54; i++) {
                const int x = 1000 * sum_of(s, i) / std::max(1, sum_of(plain, i));
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
            EXPECT_LE(hi - lo, 60); // one factor, beside the plain noise's truncations
            EXPECT_GE(lo, 880);
            EXPECT_LE(hi, 1120);
        }
        long total = 0;
        for (int i = 0; i < 162; i++)
            total += s.raw[i];
        factors[seed - 9] = int(total);
    }
    EXPECT_NE(factors[0], factors[1]); // drawn a scan
    // Shade and shot noise: each reading within its bounds around the plain one.
    o.harsh.scan_gain = 0;
    o.harsh.shade = 80;
    o.harsh.shot = 1000;
    sensor_scan s, again;
    sensor_read(solved, 9, o, s);
    sensor_read(solved, 9, o, again);
    EXPECT_EQ(memcmp(&s, &again, sizeof s), 0);
    int changed = 0;
    for (int i = 0; i < 162; i++) {
        const int v = plain.raw[i];
        const int bound = v * 81 / 1000 + int(std::sqrt(double(v) * 1.09)) + 2;
        EXPECT_LE(std::abs(s.raw[i] - v), bound) << i;
        changed += s.raw[i] != v;
    }
    EXPECT_GT(changed, 100);
}

// The harsh setting is a hard sensor, still one that the piece reading can
// read: at noise 3 most first scans give the cube scanned, and every reading
// stays in the sensor's range, also at level 4.
TEST(Sensor, HarshSettingStaysReadable)
{
    int right = 0;
    const int n = 60;
    for (uint32_t seed = 0; seed < n; seed++) {
        const cube truth = random_cube(seed);
        sensor_opts o;
        o.noise = 3;
        o.harsh = harsh_sensor();
        sensor_scan s;
        sensor_read(truth, seed, o, s);
        piece_read p;
        int rr[54], gg[54], bb[54];
        for (int i = 0; i < 54; i++) {
            rr[i] = s.raw[3 * i];
            gg[i] = s.raw[3 * i + 1];
            bb[i] = s.raw[3 * i + 2];
        }
        read_by_pieces(p, rr, gg, bb);
        right += memcmp(p.facelet, truth.facelet, sizeof p.facelet) == 0;
        o.noise = 4;
        sensor_read(truth, seed, o, s);
        for (int i = 0; i < 162; i++) {
            ASSERT_GE(s.raw[i], 0);
            ASSERT_LE(s.raw[i], reading_max);
        }
    }
    EXPECT_GE(right, n * 95 / 100);
}

using SensorFile = scan_dir;

TEST_F(SensorFile, WrittenScanReadsBack)
{
    cube truth = random_cube(8);
    sensor_scan s;
    sensor_read(truth, 8, sensor_opts {}, s);
    ASSERT_TRUE(sensor_write(dat_fname, s));
    cube c;
    testing::internal::CaptureStdout();
    judge_file(c, false);
    testing::internal::GetCapturedStdout();
    for (int i = 0; i < 54; i++) {
        ASSERT_EQ(r[i], s.raw[3 * i]);
        ASSERT_EQ(g[i], s.raw[3 * i + 1]);
        ASSERT_EQ(b[i], s.raw[3 * i + 2]);
    }
    EXPECT_FALSE(sensor_write((std::string("no/such/dir/") + dat_fname).c_str(), s));
}

} // namespace
