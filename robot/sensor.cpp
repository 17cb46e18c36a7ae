#include "robot/sensor.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>

#include "cube/cube_map.h"
#include "cube/readings.h"
#include "robot/link.h"

namespace {

// xorshift32: small, seedable, the same on every platform.
struct prng {
    uint32_t s;
    explicit prng(uint32_t seed)
        : s(seed * 2654435761u + 0x9e3779b9u)
    {
        if (s == 0)
            s = 1;
        for (int i = 0; i < 4; i++)
            next();
    }
    uint32_t next()
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    // Uniform in lo..hi.
    int range(int lo, int hi) { return lo + int(next() % uint32_t(hi - lo + 1)); }
};

// Typical readings of each colour under the centre of the sensor's spot, in
// the sensor's raw scale: white brightest, red and orange apart mostly by
// their green, blue and green dim.
constexpr int base_rgb[6][3] = {
    {330, 350, 300}, // white
    {240, 38, 30}, // red
    {285, 105, 36}, // orange
    {300, 290, 60}, // yellow
    {50, 180, 80}, // green
    {40, 90, 210}, // blue
};

// Brightness in per mille by place on a face: the arm reaches the corners at
// an angle, so they read darker than edges, and edges darker than the centre.
int place_gain(int k)
{
    return k == centre_pos ? 1000 : k % 2 ? 950 : 890;
}

// Where place k sits on its face, -1..1 across and down: position 0 is a
// corner, then clockwise, the centre in the middle.
constexpr int place_x[readings_per_face] = {-1, 0, 1, 1, 1, 0, -1, -1, 0};
constexpr int place_y[readings_per_face] = {-1, -1, -1, 0, 1, 1, 1, 0, 0};

// The brightness of place k of face f under a gradient of g per mille from
// one side of the face to the other; each face slopes another way.
int gradient_gain(int f, int k, int g)
{
    const int t = f % 4 == 0 ? place_x[k] : f % 4 == 1 ? place_y[k] : f % 4 == 2 ? -place_x[k] : -place_y[k];
    return 1000 + g * t / 2;
}

int isqrt(int v)
{
    int x = 0;
    while ((x + 1) * (x + 1) <= v)
        x++;
    return x;
}

// The colour's readings under the centre of the spot, with the harsh
// model's colours moved toward their neighbours.
int colour_rgb(int colour, int ch, const sensor_harsh& h)
{
    const int v = base_rgb[colour][ch];
    if (colour == sensor_orange)
        return v + (base_rgb[sensor_red][ch] - v) * h.orange_red / 1000;
    if (colour == sensor_white)
        return v + (base_rgb[sensor_yellow][ch] - v) * h.white_yellow / 1000;
    return v;
}

// A drawn harsh amplitude at noise level n: its level-3 value scaled.
int harsh_amp(int a, int n)
{
    return a * n / 3;
}

} // namespace

void sensor_read(const cube& c, uint32_t seed, const sensor_opts& o, sensor_scan& s)
{
    CHECK(o.swap_a < n_readings && o.swap_b < n_readings && o.dark_face < n_faces
        && o.harsh.dim_face < n_faces);
    for (int f = 0; f < n_faces && o.face_colour[0] >= 0; f++)
        CHECK(o.face_colour[f] >= 0 && o.face_colour[f] < n_faces);
    prng rnd(seed);
    int perm[6] = {0, 1, 2, 3, 4, 5};
    for (int i = 5; i > 0; i--)
        std::swap(perm[i], perm[rnd.range(0, i)]);
    // Drawn in any case, so that the noise that follows is the same stream.
    for (int f = 0; f < n_faces; f++)
        s.face_colour[f] = o.face_colour[0] < 0 ? perm[f] : o.face_colour[f];

    // Noise amplitudes by level: brightness and channel gain in per mille,
    // channel offset in raw units. Level 3 loses a scan now and then.
    // Level 4 only in the harsh model.
    static constexpr int bright_tab[5] = {0, 40, 80, 120, 160};
    static constexpr int chan_tab[5] = {0, 40, 90, 160, 220};
    static constexpr int offset_tab[5] = {0, 4, 8, 12, 16};
    const sensor_harsh& h = o.harsh;
    const int n = std::min(std::max(o.noise, 0), h.on ? 4 : 3);
    const int bn = bright_tab[n], cn = chan_tab[n], on = offset_tab[n];
    // The harsh model's draws, a stream apart so the plain one stays as it is.
    prng hrnd(seed ^ 0x68e31da4u);
    const int sg = harsh_amp(h.scan_gain, n), sh = harsh_amp(h.shade, n), shot = harsh_amp(h.shot, n);
    const int scan_gain = h.on ? 1000 + hrnd.range(-sg, sg) : 1000;
    for (int f = 0; f < n_faces; f++)
        for (int k = 0; k < readings_per_face; k++) {
            int colour = s.face_colour[k == 8 ? f : c.facelet[f][k]];
            // Distance and angle change the whole reading alike; grain and
            // electronics each channel on its own.
            int bright = place_gain(k) + rnd.range(-bn, bn);
            if (f == o.dark_face)
                bright = bright * 11 / 20;
            if (h.on) {
                bright = bright * gradient_gain(f, k, h.gradient) / 1000;
                bright = bright * (1000 + hrnd.range(-sh, sh)) / 1000;
                bright = bright * scan_gain / 1000;
                if (f == h.dim_face)
                    bright = bright * h.dim / 1000;
            }
            for (int ch = 0; ch < 3; ch++) {
                int v = colour_rgb(colour, ch, h) * bright / 1000;
                // Two statements: the order of the draws must not be left to the compiler.
                v = v * (1000 + rnd.range(-cn, cn)) / 1000;
                v += rnd.range(-on, on);
                if (h.on) {
                    const int a = shot * isqrt(std::max(v, 0)) / 1000;
                    v += hrnd.range(-a, a);
                    v = v * h.light[ch] / 1000;
                }
                v = v * o.tint[ch] / 100;
                if (f == o.dark_face && ch == 2)
                    v = v * 3 / 2; // the stray light on that face is bluish
                s.raw[3 * reading_of(f, k) + ch] = std::min(std::max(v, 0), reading_max);
            }
        }
    if (o.swap_a >= 0 && o.swap_b >= 0)
        for (int ch = 0; ch < 3; ch++)
            std::swap(s.raw[3 * o.swap_a + ch], s.raw[3 * o.swap_b + ch]);
}

sensor_harsh harsh_sensor()
{
    sensor_harsh h;
    h.on = true;
    h.light[0] = 1060; // a slightly warm light
    h.light[2] = 920;
    h.gradient = 200;
    h.orange_red = 220;
    h.white_yellow = 200;
    h.shade = 80;
    h.scan_gain = 100;
    h.shot = 1000;
    return h;
}

void sensor_tilt(sensor_scan& s)
{
    // The turn of robot_link::tilt: face f now shows what face fmap(f) showed,
    // each facelet at the place toward the face its old neighbour went to.
    const remap& rm = cm.get_remap(robot_link::tilt_from, robot_link::tilt_to);
    sensor_scan t = s;
    for (int f = 0; f < n_faces; f++) {
        const int sf = rm.fmap(f);
        t.face_colour[f] = s.face_colour[sf];
        int from[readings_per_face], to[readings_per_face];
        int n = 0;
        for (int h = 0; h < n_faces; h++) {
            if (!cm.adjacent(f, h))
                continue;
            const int sh = rm.fmap(h);
            to[n] = cm.edge(f, h);
            from[n++] = cm.edge(sf, sh);
            to[n] = cm.corner(f, h);
            from[n++] = cm.corner(sf, sh);
        }
        to[n] = centre_pos;
        from[n++] = centre_pos;
        CHECK(n == readings_per_face);
        for (int j = 0; j < n; j++)
            for (int ch = 0; ch < 3; ch++)
                t.raw[3 * reading_of(f, to[j]) + ch] = s.raw[3 * reading_of(sf, from[j]) + ch];
    }
    s = t;
}

void sensor_jitter(sensor_scan& s, uint32_t seed)
{
    prng rnd(seed ^ 0x5bd1e995u);
    for (int i = 0; i < n_readings; i++) {
        const int bright = 1000 + rnd.range(-10, 10);
        for (int ch = 0; ch < 3; ch++) {
            int v = s.raw[3 * i + ch] * bright / 1000;
            v = v * (1000 + rnd.range(-10, 10)) / 1000;
            v += rnd.range(-1, 1);
            s.raw[3 * i + ch] = std::min(std::max(v, 0), reading_max);
        }
    }
}

bool sensor_write(const char* path, const sensor_scan& s)
{
    std::string tmp = std::string(path) + ".tmp";
    FILE* f = fopen(tmp.c_str(), "w");
    if (!f)
        return false;
    for (int i = 0; i < n_readings; i++)
        fprintf(f, "%d %d %d\r\n", s.raw[3 * i], s.raw[3 * i + 1], s.raw[3 * i + 2]);
    bool ok = fclose(f) == 0;
    return ok && rename(tmp.c_str(), path) == 0;
}

cube random_cube(uint32_t seed)
{
    std::mt19937 rng(seed);
    cube c;
    for (int i = 0; i < 30; i++) {
        const int turn = 1 + int(rng() % 3);
        c.rot(int(rng() % 6), turn);
    }
    return c;
}
