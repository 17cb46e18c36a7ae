// The page's plots: each class of readings by hue and its white measure,
// with the cuts of the shown try's method and the red-orange strip.
#include <algorithm>
#include <string>

#include "scanview/page_svg.h"

namespace scanview {

namespace {

// Red-orange measure of method m on reading i, and whether red is the
// larger end (the key sorts descending).
int red_orange_measure(int m, const scan_analysis& a, int i, bool& red_high, const char*& name)
{
    // Both outputs depend on m alone, so calling this once per reading sets them to the same
    // values each time. They are set on each path: key_hue breaks out to the lines after the
    // switch, which also serve a value without a case.
    switch (method_of(m).red_orange) {
    case key_red_green:
        red_high = true;
        name = "red-green ratio";
        return clr_ratio(a.cr[i], a.cg[i]);
    case key_blue_green:
        red_high = true;
        name = "blue-green ratio";
        return clr_ratio(a.cb[i], a.cg[i]);
    case key_red_blue:
        red_high = true;
        name = "red-blue ratio";
        return clr_ratio(a.cr[i], a.cb[i]);
    case key_vivid:
        red_high = true;
        name = "relative saturation";
        return a.sat[i];
    // The same measure as key_vivid with the direction turned round: here red is taken as the less
    // saturated of the two.
    case key_pale:
        red_high = false;
        name = "relative saturation";
        return a.sat[i];
    case key_dark:
        red_high = false;
        name = "lightness";
        return a.light[i];
    case key_bright:
        red_high = true;
        name = "lightness";
        return a.light[i];
    case key_chroma:
        red_high = false;
        name = "chroma";
        // The spread between the strongest and the weakest channel: 700, 300, 200 gives 500, and
        // equal channels give 0.
        return std::max({a.cr[i], a.cg[i], a.cb[i]}) - std::min({a.cr[i], a.cg[i], a.cb[i]});
    case key_hue:
        break;
    }
    red_high = false;
    name = "hue";
    return a.hue[i];
}

void point(std::string& o, int x, int y, char cls, int i, const std::string& tip, const char* kind)
{
    // tip is the one string escaped here; kind and cls go into the markup as they stand, so
    // callers must pass plain words and letters.
    o += std::string("<circle class=\"pt\" data-kind=\"") + kind + "\" data-reading=\"" + str(i)
        + "\" data-class=\"" + cls + "\" cx=\"" + str(x) + "\" cy=\"" + str(y) + "\" r=\"4.5\" fill=\""
        + class_fill(cls) + "\"><title>" + esc(tip) + "</title></circle>\n";
}

void line(std::string& o, int x0, int y0, int x1, int y1, const char* cls)
{
    o += std::string("<line class=\"") + cls + "\" x1=\"" + str(x0) + "\" y1=\"" + str(y0) + "\" x2=\""
        + str(x1) + "\" y2=\"" + str(y1) + "\"/>\n";
}

// One class's plot: its 6 * n readings (idx), where it stands, its vertical
// scale and the shown try's method.
struct plot_box {
    // Borrowed from the caller, whose array must outlive the box.
    const int* idx;
    // Readings per colour, not in total: 1 for centres, 4 for corners or edges.
    int n;
    int panel;
    int m; // the shown try's method
    bool by_light; // white is the palest of the brighter half: told by lightness first
    int left, top, bottom, ymax;

    // Hue is clamped to 0..measure_one, so a point can't leave the frame sideways. Multiplying
    // before dividing keeps the integer division from rounding the fraction to 0.
    int x(int hue) const { return left + std::min(std::max(hue, 0), measure_one) * plot_w / measure_one; }
    // SVG's y grows downwards, so the height is taken off bottom: with ymax 2000, a value of 500
    // stands 500 * 200 / 2000 = 50 pixels up. There is no upper clamp, as plot_frame makes ymax at
    // least the largest value plotted.
    int y(int v) const { return bottom - std::max(v, 0) * plot_h / ymax; }
};

// The plot's frame, title and axis labels, scaled to its largest value.
plot_box plot_frame(
    std::string& o, const scan_analysis& a, int panel, const char* title, const int* idx, int n)
{
    const int m = attempt_method(a.shown);
    const bool by_light = method_of(m).white == key_bright;
    const int left = plot_left[panel] + plot_x0, top = plot_top + 24, bottom = top + plot_h;
    // A starting scale that grows only for a larger reading, so plots of ordinary values are drawn
    // alike. It also keeps the divisor in plot_box::y above zero.
    int ymax = by_light ? 1000 : 2000;
    for (int j = 0; j < n_colours * n; j++)
        ymax = std::max(ymax, by_light ? a.light[idx[j]] : a.sat[idx[j]]);
    text(o, plot_left[panel], plot_top + 12, title, "h");
    o += "<rect class=\"frame\" x=\"" + str(left) + "\" y=\"" + str(top) + "\" width=\"" + str(plot_w)
        + "\" height=\"" + str(plot_h) + "\"/>\n";
    text(o, left, bottom + 14, "hue 0", "sm");
    text(o, left + plot_w - 22, bottom + 14, "999", "sm");
    text(o, plot_left[panel], top + 8, str(ymax), "sm");
    text(o, plot_left[panel], bottom, "0", "sm");
    text(o, left + 70, bottom + 14, by_light ? "up: lightness" : "up: relative saturation", "sm");
    return {idx, n, panel, m, by_light, left, top, bottom, ymax};
}

// Cuts: white from the rest, then between hue groups.
void plot_cuts(std::string& o, const scan_analysis& a, const plot_box& p)
{
    const int* idx = p.idx;
    const int n = p.n, left = p.left;
    const bool by_light = p.by_light;
    std::vector<int> ys;
    int w_max = -1, rest_min = 1 << 30;
    for (int j = 0; j < n_colours * n; j++) {
        const int i = idx[j];
        const int v = by_light ? a.light[i] : a.sat[i];
        ys.push_back(v);
        // The classes are the shown try's own. These two extremes serve the saturation cut; the
        // lightness cut works from the sorted values instead.
        if (a.letter[i] == 'w')
            w_max = std::max(w_max, v);
        else
            rest_min = std::min(rest_min, v);
    }
    int y_cut;
    if (by_light) { // white is the palest of the brighter half
        std::sort(ys.rbegin(), ys.rend());
        // In descending order the brighter half is the first 3 * n of the 6 * n values, so for n =
        // 4 the cut lies midway between ys[11] and ys[12]. Sorting loses the match between ys and
        // idx, which nothing below needs.
        y_cut = (ys[3 * n - 1] + ys[3 * n]) / 2;
    } else
        y_cut = (w_max + rest_min) / 2;
    line(o, left, p.y(y_cut), left + plot_w, p.y(y_cut), "cut");
    text(o, left + plot_w - 70, p.y(y_cut) - 3, by_light ? "brighter half" : "white below", "sm");
    const bool ro_by_hue = method_of(p.m).red_orange == key_hue;
    // Groups stand in order of rising hue, and each neighbouring pair gets one line. With R there
    // is no line between red and orange, since the method parts them by another measure, drawn in
    // the strip. White is in no group and doesn't move these cuts.
    const std::string groups = ro_by_hue ? "roygb" : "Rygb"; // R: red and orange together
    for (size_t gi = 0; gi + 1 < groups.size(); gi++) {
        auto in = [&](char gch, char cls) { return gch == 'R' ? cls == 'r' || cls == 'o' : gch == cls; };
        int lo_max = -1, hi_min = 1 << 30;
        for (int j = 0; j < n_colours * n; j++) {
            const int i = idx[j];
            if (in(groups[gi], a.letter[i]))
                lo_max = std::max(lo_max, a.hue[i]);
            if (in(groups[gi + 1], a.letter[i]))
                hi_min = std::min(hi_min, a.hue[i]);
        }
        // Halfway across the gap: a highest hue of 80 below and a lowest of 140 above put the line
        // at 110.
        const int cut = (lo_max + hi_min) / 2;
        line(o, p.x(cut), p.top, p.x(cut), p.bottom, "cut");
    }
}

void plot_points(std::string& o, const scan_analysis& a, const plot_box& p)
{
    for (int j = 0; j < n_colours * p.n; j++) {
        const int i = p.idx[j];
        // The height must use the same measure as plot_cuts, or points and cut lines would not
        // match. The tip gives the readings' values before any clamping to the frame.
        point(o, p.x(a.hue[i]), p.y(p.by_light ? a.light[i] : a.sat[i]), a.letter[i], i,
            name_of(i) + ": hue " + str(a.hue[i]) + ", relative saturation " + str(a.sat[i]) + ", lightness "
                + str(a.light[i]) + ", class " + a.letter[i],
            "plot");
    }
}

// Red and orange on the method's own measure, below the plot.
void red_orange_strip(std::string& o, const scan_analysis& a, const plot_box& p)
{
    const int* idx = p.idx;
    const int n = p.n, left = p.left;
    // Leaves room under the frame for the hue labels and the strip's heading; the value labels
    // follow 20 pixels below the axis.
    const int sy = p.bottom + 46;
    bool red_high = false;
    const char* name = "";
    int lo = 1 << 30, hi = -(1 << 30);
    std::vector<int> vals(6 * n);
    for (int j = 0; j < n_colours * n; j++) {
        // Kept for all readings, so vals and idx share the index j in the loops below; the range
        // takes in red and orange alone.
        vals[j] = red_orange_measure(p.m, a, idx[j], red_high, name);
        if (a.letter[idx[j]] == 'r' || a.letter[idx[j]] == 'o') {
            lo = std::min(lo, vals[j]);
            hi = std::max(hi, vals[j]);
        }
    }
    // Each edge is the reading nearest the other colour, so it starts at the far extreme and the
    // first reading replaces it. This has to follow the loop above, which sets red_high. With red
    // higher, reds 620 and 700 and oranges 480 and 540 give edges 620 and 540, and a cut at 580.
    int red_edge = red_high ? 1 << 30 : -(1 << 30);
    int orange_edge = red_high ? -(1 << 30) : 1 << 30;
    for (int j = 0; j < n_colours * n; j++) {
        const char cls = a.letter[idx[j]];
        if (cls == 'r')
            red_edge = red_high ? std::min(red_edge, vals[j]) : std::max(red_edge, vals[j]);
        if (cls == 'o')
            orange_edge = red_high ? std::max(orange_edge, vals[j]) : std::min(orange_edge, vals[j]);
    }
    text(o, plot_left[p.panel], sy - 16,
        std::string("red | orange by ") + name + (red_high ? " (red higher)" : " (red lower)"), "sm");
    line(o, left, sy, left + plot_w, sy, "axis");
    // Equal values would make sx divide by zero. The widened hi is also what the right-hand label
    // prints.
    if (hi <= lo)
        hi = lo + 1;
    // Maps lo..hi onto the axis with 10 pixels spare at each end: for lo 480 and hi 700, 580 lands
    // at left + 10 + 100 * 290 / 220 = left + 141. The product is 64-bit so that a large measure
    // can't overflow it.
    auto sx = [&](int v) { return left + 10 + int(int64_t(v - lo) * (plot_w - 20) / (hi - lo)); };
    line(o, sx((red_edge + orange_edge) / 2), sy - 9, sx((red_edge + orange_edge) / 2), sy + 9, "cut");
    for (int j = 0; j < n_colours * n; j++) {
        const char cls = a.letter[idx[j]];
        // The circle carries the same reading number as its twin in the plot above; the kind
        // "strip" tells them apart.
        if (cls == 'r' || cls == 'o')
            point(
                o, sx(vals[j]), sy, cls, idx[j], name_of(idx[j]) + ": " + name + " " + str(vals[j]), "strip");
    }
    text(o, left, sy + 20, str(lo), "sm");
    text(o, left + plot_w - 40, sy + 20, str(hi), "sm");
}

// One class of readings (centres, corners or edges): hue across, the white
// measure up, the cuts of the shown try's method; then the red-orange strip.
void plot(std::string& o, const scan_analysis& a, int panel, const char* title, const int* idx, int n)
{
    // The frame comes first because it works out the scale the other steps draw with. SVG paints
    // in document order, so points lie over the cut lines.
    const plot_box p = plot_frame(o, a, panel, title, idx, n);
    plot_cuts(o, a, p);
    plot_points(o, a, p);
    red_orange_strip(o, a, p);
}

} // namespace

void class_plots(std::string& o, const scan_analysis& a)
{
    int centres[6], corners[24], edges[24];
    for (int f = 0; f < n_faces; f++) {
        centres[f] = centre_reading(f);
        for (int j = 0; j < 4; j++) {
            // Around a face, even positions are corners and odd ones edges, which fills four slots
            // of each array per face.
            corners[4 * f + j] = reading_of(f, 2 * j);
            edges[4 * f + j] = reading_of(f, 2 * j + 1);
        }
    }
    // The last argument must match the array: plot reads n_colours * n entries from it.
    plot(o, a, 0, "Centres", centres, 1);
    plot(o, a, 1, "Corner facelets", corners, 4);
    plot(o, a, 2, "Edge facelets", edges, 4);
    text(o, 20, plots_end - 12,
        "Points in their class colours; dashed lines: where try " + str(a.shown) + "'s method ("
            + str(attempt_method(a.shown)) + ") cuts the groups. Hover a facelet or point for its numbers.",
        "sm");
}

} // namespace scanview
