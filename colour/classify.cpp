// Rank-based classification into six colours and the white-balance gains.
//
// The cube has one centre, four corner facelets and four edge facelets of each
// colour, so within each class the readings are sorted by one measure after
// another and cut into six equal groups: the least saturated group is white,
// the rest in hue order red, orange, yellow, green, blue.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "colour/colour.h"
#include "cube/error.h"

int clr_ord[24];
int clr_map[n_colours];
char clr_chr[n_colours]
    = {clr_letters[0], clr_letters[1], clr_letters[2], clr_letters[3], clr_letters[4], clr_letters[5]};
rgb_t rgbcal[n_calibrations];
static_assert(n_calibrations == 4, "a calibration for each kind white_balance makes");

namespace {

constexpr int white = 4, red = 0, orange = 2, yellow = 5, green = 3, blue = 1;
// Colour of each rank group after sort_colors: white, then by hue.
constexpr int group_clr[6] = {white, red, orange, yellow, green, blue};

void fill_class(int first_pos)
{
    // The 24 corner (first_pos 0) or edge (first_pos 1) readings, face by face.
    for (int f = 0; f < n_faces; f++)
        for (int j = 0; j < 4; j++)
            clr_ord[4 * f + j] = reading_of(f, first_pos + 2 * j);
}

} // namespace

int clr_ratio(int x, int y)
{
    if (x == y)
        return 0;
    int64_t sum = int64_t(x) + y;
    // A zero sum of unequal values needs a negative reading; no sensor gives
    // one, and 0 is what equal values give.
    if (sum == 0)
        return 0;
    int64_t v = 2000 * (int64_t(x) - y) / sum;
    return clamp_int(v);
}

bool compare_clrs(int code, int i, int j)
{
    switch (code) {
    case key_hue:
        return sc_h[i] < sc_h[j];
    case key_chroma:
        return sc_s[i] < sc_s[j];
    case key_pale:
        return sc_sl[i] < sc_sl[j];
    case key_vivid:
        return sc_sl[i] > sc_sl[j];
    case key_dark:
        return sc_l[i] < sc_l[j];
    case key_bright:
        return sc_l[i] > sc_l[j];
    case key_red_green:
        return clr_ratio(sc_r[i], sc_g[i]) > clr_ratio(sc_r[j], sc_g[j]);
    case key_red_blue:
        return clr_ratio(sc_r[i], sc_b[i]) > clr_ratio(sc_r[j], sc_b[j]);
    case key_blue_green:
        return clr_ratio(sc_b[i], sc_g[i]) > clr_ratio(sc_b[j], sc_g[j]);
    }
    error("bad cmp_fn");
}

void sort_clrs(int* list, int first, int count, int code)
{
    // Each pass only needs to revisit the pairs from one before its
    // predecessor's first swap to one after its last.
    const int lo0 = first, hi0 = first + count - 2;
    int lo = lo0, hi = hi0;
    while (lo <= hi) {
        int first_swap = -1, last_swap = -1;
        for (int p = lo; p <= hi; p++)
            if (compare_clrs(code, list[p + 1], list[p])) {
                std::swap(list[p], list[p + 1]);
                if (first_swap < 0)
                    first_swap = p;
                last_swap = p;
            }
        if (first_swap < 0)
            break;
        lo = std::max(first_swap - 1, lo0);
        hi = std::min(last_swap + 1, hi0);
    }
}

void white_balance(rgb_t* cal, rgb_t maxima)
{
    fill_class(0);
    sort_clrs(clr_ord, 0, 24, key_bright);
    sort_clrs(clr_ord, 0, 12, key_pale); // the palest of the brightest first

    // References in 64 bits: a sum of two readings need not fit an int.
    int64_t ref[4][3];
    const int pairs[2][2] = {{1, 2}, {5, 6}};
    for (int c = 0; c < 2; c++) {
        int i = clr_ord[pairs[c][0]], j = clr_ord[pairs[c][1]];
        ref[c][0] = int64_t(sc_r[i]) + sc_r[j];
        ref[c][1] = int64_t(sc_g[i]) + sc_g[j];
        ref[c][2] = int64_t(sc_b[i]) + sc_b[j];
    }
    ref[2][0] = maxima.r;
    ref[2][1] = maxima.g;
    ref[2][2] = maxima.b;
    ref[3][0] = ref[3][1] = ref[3][2] = measure_one;

    const int64_t mx[3] = {maxima.r, maxima.g, maxima.b};
    for (int c = 0; c < 4; c++) {
        int64_t* x = ref[c];
        int64_t m = 0;
        for (int ch = 0; ch < 3; ch++) {
            if (x[ch] <= 0)
                x[ch] = 1;
            m = std::max(m, (measure_one * mx[ch] + x[ch] / 2) / x[ch]);
        }
        // Only a caller passing maxima below the references' scale gets m = 0.
        m = std::max<int64_t>(m, 1);
        int gain[3];
        for (int ch = 0; ch < 3; ch++) // halves round to nearest
            gain[ch] = int(((measure_cube + x[ch] / 2) / x[ch] + m / 2) / m);
        cal[c] = {gain[0], gain[1], gain[2]};
    }
}

void rank_white_hue(int* list, int m, int n)
{
    // m is checked where a classification starts (rank_classes,
    // determine_colors): these run for every class of every try.
    if (method_table[m].white == key_pale) {
        sort_clrs(list, 0, 6 * n, key_pale);
    } else {
        sort_clrs(list, 0, 6 * n, key_bright);
        sort_clrs(list, 0, 3 * n, key_pale);
    }
    sort_clrs(list, n, 5 * n, key_hue);
}

void split_red_orange(int* list, int m, int n)
{
    // The hue order already splits them by hue.
    const sort_key key = method_table[m].red_orange;
    if (key != key_hue)
        sort_clrs(list, n, 2 * n, key);
    for (int j = 0; j < n_colours * n; j++)
        sc_clr[list[j]] = group_clr[j / n];
}

void sort_colors(int* list, int m, int n)
{
    rank_white_hue(list, m, n);
    split_red_orange(list, m, n);
}

void rank_classes(class_ranks& cr, int m)
{
    method_of(m); // checks m
    for (int f = 0; f < n_faces; f++)
        cr.centre[f] = centre_reading(f);
    rank_white_hue(cr.centre, m, 1);
    fill_class(0);
    rank_white_hue(clr_ord, m, 4);
    std::copy(clr_ord, clr_ord + 24, cr.corner);
    fill_class(1);
    rank_white_hue(clr_ord, m, 4);
    std::copy(clr_ord, clr_ord + 24, cr.edge);
}

void determine_colors(cube& c, int m)
{
    class_ranks cr;
    rank_classes(cr, m);
    determine_colors(c, m, cr);
}

void determine_colors(cube& c, int m, const class_ranks& cr)
{
    method_of(m); // checks m
    std::copy(cr.centre, cr.centre + 6, clr_ord);
    split_red_orange(clr_ord, m, 1);
    std::copy(cr.corner, cr.corner + 24, clr_ord);
    split_red_orange(clr_ord, m, 4);
    std::copy(cr.edge, cr.edge + 24, clr_ord);
    split_red_orange(clr_ord, m, 4);
    cube_of_colours(c);
}

void cube_of_colours(cube& c)
{
    for (int f = 0; f < n_faces; f++)
        clr_map[sc_clr[centre_reading(f)]] = f;
    for (int k = 0; k < n_colours; k++)
        clr_chr[clr_map[k]] = clr_letters[k];
    for (int f = 0; f < n_faces; f++) {
        for (int k = 0; k < 8; k++)
            c.facelet[f][k] = uint8_t(clr_map[sc_clr[reading_of(f, k)]]);
        c.clr[f] = clr_chr[f];
    }
}

namespace {

// Reading classes in the order of their check, with their first lists.
constexpr int n_classes = 3; // centres, corner facelets, edge facelets

void class_list(int cls, int* list)
{
    if (cls == 0)
        for (int f = 0; f < n_faces; f++)
            list[f] = centre_reading(f);
    else
        for (int f = 0; f < n_faces; f++)
            for (int j = 0; j < 4; j++)
                list[4 * f + j] = reading_of(f, (cls - 1) + 2 * j);
}

// Readings i and j one value to the sensor in every channel.
bool one_to_sensor(int i, int j)
{
    const int x[3] = {r[i], g[i], b[i]}, y[3] = {r[j], g[j], b[j]};
    for (int ch = 0; ch < 3; ch++) {
        const int64_t lo = std::min(x[ch], y[ch]), hi = std::max(x[ch], y[ch]);
        if (hi - lo > noise_floor(hi))
            return false;
    }
    return true;
}

// Ranks one class of readings as method m does, noting every cut between
// two groups where the measure that makes it ties, so that the order of the
// readings decides which group a reading joins. Ranks the other way round
// too: readings x and y exchanged after sort step `step` (0 white, 1 hue,
// 2 red-orange).
struct class_check {
    int cls, m, n;
    int step = -1, x = -1, y = -1; // the exchange, none by default
    int list[24] = {};
    int ties = 0; // cuts that tie
    // Each tie with a single reading on one side of its cut: then every
    // other order of the tied readings exchanges that one with one of
    // those on the other side.
    bool lone = true;
    colour_fault first = {}; // the first tie, its step, and its readings:
    int first_step = -1, one = -1, other[24] = {}, n_other = 0; // the single one, the others

    void exchange_after(int s)
    {
        if (s != step)
            return;
        int* px = std::find(list, list + 6 * n, x);
        int* py = std::find(list, list + 6 * n, y);
        CHECK(px != list + 6 * n && py != list + 6 * n);
        std::swap(*px, *py);
    }
    // The cut at `cut` of the stretch lo .. hi - 1, sorted by key in step s.
    void cut_at(int s, int cut, int key, int lo, int hi);
    void run();
    // Each reading's colour by its group, into sc_clr.
    void assign() const
    {
        for (int j = 0; j < n_colours * n; j++)
            sc_clr[list[j]] = group_clr[j / n];
    }
};

void class_check::cut_at(int s, int cut, int key, int lo, int hi)
{
    if (compare_clrs(key, list[cut - 1], list[cut]))
        return;
    if (ties++ > 0) {
        lone = false;
        return;
    }
    first = {"tie", cls, key, list[cut - 1], list[cut]};
    first_step = s;
    int below = cut, above = cut; // the tied readings: below .. above - 1
    while (below > lo && !compare_clrs(key, list[below - 1], list[cut]))
        below--;
    while (above < hi && !compare_clrs(key, list[cut - 1], list[above]))
        above++;
    const bool low = cut - below == 1;
    if (!low && above - cut != 1) {
        lone = false;
        return;
    }
    one = list[low ? cut - 1 : cut];
    for (int j = low ? cut : below; j < (low ? above : cut); j++)
        other[n_other++] = list[j];
}

void class_check::run()
{
    class_list(cls, list);
    const int all = 6 * n;
    // White: the palest readings, of the brighter half for a method that
    // whites by brightness first.
    const bool of_brighter = method_of(m).white == key_bright;
    const int pool = of_brighter ? 3 * n : all;
    if (of_brighter)
        sort_clrs(list, 0, all, key_bright);
    sort_clrs(list, 0, pool, key_pale);
    cut_at(0, n, key_pale, 0, pool);
    if (of_brighter) {
        // Readings as bright as the dimmest of the brighter half could have
        // been in it instead: that must change neither who is white nor who
        // could be.
        int dim = sc_l[list[0]];
        for (int j = 1; j < pool; j++)
            dim = std::min(dim, sc_l[list[j]]);
        for (int j = pool; j < all && sc_l[list[j]] == dim; j++) {
            bool moves_white = !compare_clrs(key_pale, list[n - 1], list[j]);
            for (int w = 0; w < n; w++)
                moves_white = moves_white || sc_l[list[w]] == dim;
            if (moves_white) {
                if (ties++ == 0)
                    first = {"tie", cls, key_bright, list[pool - 1], list[j]};
                lone = false;
            }
        }
    }
    exchange_after(0);
    sort_clrs(list, n, all - n, key_hue);
    for (int cut = 3 * n; cut < all; cut += n)
        cut_at(1, cut, key_hue, n, all);
    const int key = method_of(m).red_orange;
    if (key == key_hue)
        cut_at(1, 2 * n, key, n, all);
    else {
        exchange_after(1);
        sort_clrs(list, n, 2 * n, key);
        cut_at(2, 2 * n, key, n, 3 * n);
    }
    exchange_after(key == key_hue ? 1 : 2);
}

} // namespace

bool classes_apart(int m, colour_fault& f)
{
    method_of(m); // checks m
    class_check cc[n_classes] = {{0, m, 1}, {1, m, 4}, {2, m, 4}};
    int ties = 0, tied = -1;
    for (int cls = 0; cls < n_classes; cls++) {
        cc[cls].run();
        if (cc[cls].ties > 0 && tied < 0)
            tied = cls;
        ties += cc[cls].ties;
    }
    if (ties == 0)
        return true;
    const class_check& t = cc[tied];
    f = t.first;
    if (ties > 1 || !t.lone)
        return false;
    // One cut ties, with one reading alone on a side: the measure's
    // rounding, unless another order of the tied readings gives another
    // cube. (A blank or grey scan ties at every cut.)
    cube mine, other;
    for (const class_check& c : cc)
        c.assign();
    cube_of_colours(mine);
    mine.valid_pieces();
    for (int j = 0; j < t.n_other; j++) {
        class_check alt {tied, m, t.n, t.first_step, t.one, t.other[j]};
        alt.run();
        alt.assign();
        cube_of_colours(other);
        if (other.valid_pieces() && memcmp(mine.facelet, other.facelet, sizeof mine.facelet) != 0)
            return false;
    }
    return true;
}

bool colours_apart(const cube& c, colour_fault& f)
{
    // The colour of reading i in c: a facelet's value, a centre's own face.
    auto colour = [&c](int i) { return i % 9 == 8 ? i / 9 : int(c.facelet[i / 9][i % 9]); };
    for (int cls = 0; cls < n_classes; cls++) {
        int list[24];
        class_list(cls, list);
        const int all = cls == 0 ? 6 : 24;
        for (int j = 0; j < all; j++)
            for (int k = j + 1; k < all; k++)
                if (colour(list[j]) != colour(list[k]) && one_to_sensor(list[j], list[k])) {
                    f = {"noise", cls, -1, list[j], list[k]};
                    return false;
                }
    }
    return true;
}
