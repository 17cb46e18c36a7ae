// The page of one scan: a single SVG on a fixed-width page, so that every
// facelet sits at a known place. Elements carry their facts as data-*
// attributes (reading, colour painted, class, place on the page) for the
// people and the tests that read the page rather than look at it.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "scanview/scan_view.h"

namespace scanview {

namespace {

// Layout, in page pixels.
constexpr int fs = 24; // facelet
constexpr int face_gap = 4;
constexpr int face_step = 3 * fs + face_gap;
constexpr int net_top = 134;
constexpr int net_left[3] = {20, 410, 800};
constexpr int row2_top = 400;
constexpr int table_left = 650, table_label = 62, cell_w = 38, cell_h = 32, cell_step = 36;
constexpr int plot_top = 680;
constexpr int plot_left[3] = {20, 410, 800};
constexpr int plot_x0 = 40, plot_w = 310, plot_h = 200;
constexpr int plots_end = 1010; // the bottom of the plots' band
constexpr int piece_top = plots_end, piece_fs = 12, piece_step = 3 * piece_fs + 3, piece_text = 200;
constexpr int page_height = piece_top + 28 + 3 * piece_step + 18;
constexpr int max_problem_lines = 11;

// Net places of the faces (column, row in faces), as the log draws the net:
// R above D, the ring F D B U, L below D.
constexpr int face_col[6] = {0, 1, 2, 3, 1, 1};
constexpr int face_row[6] = {1, 1, 1, 1, 0, 2};
// Position shown at row, column of a face: neighbour 1 on top, 0 on the left.
constexpr int cell_pos[3][3] = {{2, 3, 4}, {1, 8, 5}, {0, 7, 6}};

std::string esc(const std::string& s)
{
    std::string o;
    for (char ch : s)
        switch (ch) {
        case '&':
            o += "&amp;";
            break;
        case '<':
            o += "&lt;";
            break;
        case '>':
            o += "&gt;";
            break;
        case '"':
            o += "&quot;";
            break;
        default:
            o += ch;
        }
    return o;
}

std::string hex(const int* rgb)
{
    char buf[32]; // room for any three ints, though channels are 0..255
    snprintf(buf, sizeof buf, "#%02x%02x%02x", rgb[0], rgb[1], rgb[2]);
    return buf;
}

std::string str(int v)
{
    return std::to_string(v);
}

std::string name_of(int i)
{
    std::string s(1, face_letters[i / 9]);
    return i % 9 == 8 ? s + "c" : s + char('0' + i % 9);
}

// Black or white, whichever reads better on a fill.
const char* ink(const int* rgb)
{
    return rgb[0] * 299 + rgb[1] * 587 + rgb[2] * 114 > 140000 ? "#000" : "#fff";
}

void fill_of(const char* hexcol, int* rgb)
{
    unsigned v = 0;
    sscanf(hexcol + 1, "%x", &v);
    rgb[0] = int(v >> 16);
    rgb[1] = int(v >> 8 & 255);
    rgb[2] = int(v & 255);
}

// Top-left corner of reading i's facelet in the net at left.
void facelet_xy(int left, int i, int& x, int& y)
{
    const int f = i / 9, k = i % 9;
    for (int row = 0; row < 3; row++)
        for (int col = 0; col < 3; col++)
            if (cell_pos[row][col] == k) {
                x = left + face_col[f] * face_step + col * fs;
                y = net_top + face_row[f] * face_step + row * fs;
            }
}

void text(std::string& o, int x, int y, const std::string& s, const char* cls = "t", const char* extra = "")
{
    o += "<text class=\"" + std::string(cls) + "\" x=\"" + str(x) + "\" y=\"" + str(y) + "\"" + extra + ">"
        + esc(s) + "</text>\n";
}

// One facelet of a net: a square, its facts, and a tooltip.
void facelet(std::string& o, const char* net, int i, int left, const int* rgb, const std::string& data,
    const std::string& tip)
{
    int x = 0, y = 0;
    facelet_xy(left, i, x, y);
    o += "<rect class=\"fc\" id=\"" + std::string(net) + "-" + str(i) + "\" data-name=\"" + name_of(i)
        + "\" data-fill=\"" + hex(rgb) + "\" data-px=\"" + str(x + fs / 2) + "\" data-py=\"" + str(y + fs / 2)
        + "\"" + data + " x=\"" + str(x) + "\" y=\"" + str(y) + "\" width=\"" + str(fs) + "\" height=\""
        + str(fs) + "\" fill=\"" + hex(rgb) + "\"><title>" + esc(tip) + "</title></rect>\n";
}

void nets(std::string& o, const scan_source& s, const scan_analysis& a)
{
    const try_result* next = a.next_valid >= 0 ? &a.tries[a.next_valid] : nullptr;
    const try_result& acc = a.tries[a.shown];
    text(o, net_left[0], net_top - 10, "What the sensor saw", "h");
    text(o, net_left[1], net_top - 10, "Try " + str(a.shown) + "'s calibration and classes", "h");
    text(o, net_left[2], net_top - 10, "The cube it became", "h");
    (void)s;
    for (int i = 0; i < n_readings; i++) {
        int rgb[3];
        raw_paint(a, i, rgb);
        const int* v = a.raw + 3 * i;
        facelet(o, "raw", i, net_left[0], rgb,
            " data-reading=\"" + str(i) + "\" data-rgb=\"" + str(v[0]) + "," + str(v[1]) + "," + str(v[2])
                + "\"",
            name_of(i) + ": raw " + str(v[0]) + ", " + str(v[1]) + ", " + str(v[2]));
        if (i % 9 == 8) {
            int x = 0, y = 0;
            facelet_xy(net_left[0], i, x, y);
            o += "<text class=\"fl\" x=\"" + str(x + 2) + "\" y=\"" + str(y + 8) + "\" fill=\"" + ink(rgb)
                + "\">" + face_letters[i / 9] + "</text>\n";
        }

        cal_paint(a, i, rgb);
        const char cls = a.letter[i];
        const bool differs = next && acc.letter[i] != next->letter[i];
        facelet(o, "cal", i, net_left[1], rgb,
            " data-rgb=\"" + str(a.cr[i]) + "," + str(a.cg[i]) + "," + str(a.cb[i]) + "\" data-class=\"" + cls
                + "\" data-differs=\"" + (differs ? "1" : "0") + "\""
                + (differs ? std::string(" data-next-class=\"") + next->letter[i] + "\"" : ""),
            name_of(i) + ": calibrated " + str(a.cr[i]) + ", " + str(a.cg[i]) + ", " + str(a.cb[i]) + "; hue "
                + str(a.hue[i]) + ", relative saturation " + str(a.sat[i]) + ", lightness " + str(a.light[i])
                + "; class " + cls);
        int x = 0, y = 0;
        facelet_xy(net_left[1], i, x, y);
        o += std::string("<text class=\"lb\" x=\"") + str(x + 2) + "\" y=\"" + str(y + fs - 2) + "\" fill=\""
            + ink(rgb) + "\">" + cls + "</text>\n";
        if (differs) {
            // A black frame inside a white one shows on every fill; the
            // next try's class sits in a white box at the top right.
            o += "<rect class=\"mark\" x=\"" + str(x + 2) + "\" y=\"" + str(y + 2) + "\" width=\""
                + str(fs - 4) + "\" height=\"" + str(fs - 4) + "\"/>\n";
            o += "<rect class=\"nxb\" x=\"" + str(x + fs - 10) + "\" y=\"" + str(y)
                + "\" width=\"10\" height=\"10\"/>\n";
            o += std::string("<text class=\"nx\" x=\"") + str(x + fs - 2) + "\" y=\"" + str(y + 8) + "\">"
                + next->letter[i] + "</text>\n";
        }

        const char now = acc.letter[i];
        fill_of(class_fill(now), rgb);
        const bool repaired = i % 9 != 8 && now != a.letter[i];
        facelet(o, "cube", i, net_left[2], rgb,
            std::string(" data-class=\"") + now + "\" data-repaired=\"" + (repaired ? "1" : "0") + "\"",
            name_of(i) + ": " + now + (repaired ? std::string(" (repaired from ") + a.letter[i] + ")" : ""));
        facelet_xy(net_left[2], i, x, y);
        if (repaired)
            o += "<circle class=\"rep\" cx=\"" + str(x + fs / 2) + "\" cy=\"" + str(y + fs / 2)
                + "\" r=\"8\"/>\n";
        if (i % 9 == 8)
            o += "<text class=\"fl\" x=\"" + str(x + 2) + "\" y=\"" + str(y + 8) + "\" fill=\"" + ink(rgb)
                + "\">" + face_letters[i / 9] + "</text>\n";
    }
    const int legend_y = net_top + 3 * face_step + 14;
    text(o, net_left[0], legend_y,
        "scaled to the largest red " + str(a.maxima.r) + ", green " + str(a.maxima.g) + ", blue "
            + str(a.maxima.b));
    const rgb_t& cal = a.cal[attempt_cal(a.shown)];
    if (next)
        text(o, net_left[1], legend_y,
            "gains [" + str(cal.r) + "," + str(cal.g) + "," + str(cal.b) + "]; "
                + (a.differs
                        ? "framed: unlike next valid try " + str(a.next_valid) + " (" + str(a.differs) + ")"
                        : "next valid try " + str(a.next_valid) + " agrees everywhere"));
    else
        text(o, net_left[1], legend_y,
            "gains [" + str(cal.r) + "," + str(cal.g) + "," + str(cal.b) + "]; no second valid try");
    text(o, net_left[2], legend_y, "ringed: corner facelets the piece check repaired");
}

// Lines of at most `width` characters, broken at spaces.
std::vector<std::string> wrapped(const std::string& s, size_t width)
{
    std::vector<std::string> v(1);
    size_t from = 0;
    while (from < s.size()) {
        size_t to = s.find(' ', from);
        if (to == std::string::npos)
            to = s.size();
        const std::string word = s.substr(from, to - from);
        if (!v.back().empty() && v.back().size() + 1 + word.size() > width)
            v.emplace_back();
        v.back() += (v.back().empty() ? "" : " ") + word;
        from = to + 1;
    }
    return v;
}

void problems(std::string& o, const scan_analysis& a)
{
    text(o, 20, row2_top + 16, "Problems found", "h");
    int y = row2_top + 38;
    if (a.problems.empty())
        text(o, 20, y, "none: every piece is there once and the arrangement can be solved", "t ok");
    int n = 0; // lines used
    for (size_t p = 0; p < a.problems.size(); p++) {
        const std::vector<std::string> lines = wrapped(a.problems[p].text, 105);
        const bool last = p + 1 == a.problems.size();
        if (n + int(lines.size()) + (last ? 0 : 1) > max_problem_lines) {
            text(o, 20, y, "... and " + str(int(a.problems.size() - p)) + " more", "t");
            break;
        }
        o += "<text class=\"t pr\" data-kind=\"" + a.problems[p].kind + "\" x=\"20\" y=\"" + str(y) + "\">";
        for (size_t l = 0; l < lines.size(); l++)
            o += (l ? "<tspan x=\"20\" dy=\"16\">" : "<tspan>") + esc(lines[l]) + "</tspan>";
        o += "</text>\n";
        y += 18 + 16 * int(lines.size() - 1);
        n += int(lines.size());
    }
}

const char* try_fill(const try_result& t)
{
    return t.positions ? "#8fd19e" : t.pieces ? "#f5d27a" : "#e6e6e6";
}

void tries(std::string& o, const scan_analysis& a)
{
    text(o, table_left, row2_top + 16, "The 49 tries", "h");
    const int top = row2_top + 28;
    for (int m = 0; m < n_methods; m++)
        text(o, table_left + table_label + m * cell_w + 4, top + 12, "m" + str(m), "sm");
    for (int row = 0; row < 5; row++)
        text(o, table_left, top + 20 + row * cell_step + 22, row < 4 ? "cal " + str(row) : "cal 0 again",
            "sm");
    for (int t = 0; t < n_attempts; t++) {
        const try_result& tr = a.tries[t];
        const int row = t / n_methods, col = t % n_methods;
        const int x = table_left + table_label + col * cell_w, y = top + 20 + row * cell_step;
        std::string role = t == a.first_valid ? "first" : t == a.next_valid ? "next" : "";
        std::string agrees;
        int diff = 0;
        if (a.first_valid >= 0 && tr.pieces) {
            for (int i = 0; i < n_readings; i++)
                diff += tr.face[i] != a.tries[a.first_valid].face[i];
            agrees = diff ? "0" : "1";
        }
        o += "<g class=\"try\" id=\"try-" + str(t) + "\" data-cal=\"" + str(attempt_cal(t))
            + "\" data-method=\"" + str(attempt_method(t)) + "\" data-pieces=\"" + (tr.pieces ? "1" : "0")
            + "\" data-positions=\"" + (tr.positions ? "1" : "0") + "\" data-repairs=\"" + str(tr.repairs)
            + "\" data-role=\"" + role + "\" data-agrees=\"" + agrees + "\" data-score=\"" + str(tr.score)
            + "\" data-support=\"" + str(tr.support) + "\" data-fill=\"" + try_fill(tr) + "\" data-px=\""
            + str(x + cell_w / 2) + "\" data-py=\"" + str(y + cell_h - 6) + "\">";
        o += "<title>try " + str(t) + ": calibration " + str(attempt_cal(t)) + ", method "
            + str(attempt_method(t)) + (tr.pieces ? ", all pieces" : ", pieces missing")
            + (tr.positions ? ", solvable" : "")
            + (tr.repairs ? ", " + str(tr.repairs) + " corner repairs" : "")
            + (agrees.empty() ? ""
                    : diff    ? ", " + str(diff) + " facelets unlike the first valid try"
                              : ", the first valid try's cube")
            + (tr.score ? ", score " + str(tr.score) : "")
            + (tr.support
                    ? ", its cube given by " + str(tr.cube_tries) + " valid tries, support " + str(tr.support)
                    : "")
            + "</title>";
        o += "<rect x=\"" + str(x) + "\" y=\"" + str(y) + "\" width=\"" + str(cell_w - 3) + "\" height=\""
            + str(cell_h) + "\" fill=\"" + try_fill(tr) + "\""
            + (role == "first"       ? " class=\"acc\""
                    : role == "next" ? " class=\"nxt\""
                                     : "")
            + "/>";
        o += "<text class=\"tn\" x=\"" + str(x + 3) + "\" y=\"" + str(y + 13) + "\">" + str(t) + "</text>";
        if (tr.support)
            o += "<text class=\"sm\" text-anchor=\"end\" x=\"" + str(x + cell_w - 6) + "\" y=\"" + str(y + 12)
                + "\">" + str(tr.support) + "</text>";
        std::string mark = role == "first" ? (a.refused ? "1st" : "acc")
            : !agrees.empty()              ? (diff ? "\xe2\x89\xa0" + str(diff) : "=")
                                           : "";
        if (tr.repairs && tr.pieces)
            mark += "*";
        if (tr.score)
            o += "<text class=\"sm\" text-anchor=\"end\" x=\"" + str(x + cell_w - 6) + "\" y=\"" + str(y + 27)
                + "\">+" + str(tr.score) + "</text>";
        o += "<text class=\"sm\" x=\"" + str(x + 3) + "\" y=\"" + str(y + 27) + "\">" + esc(mark)
            + "</text></g>\n";
    }
    const int ly = top + 20 + 5 * cell_step;
    const char* keys[3][2] = {{"#8fd19e", "all pieces, solvable"}, {"#f5d27a", "all pieces, unsolvable"},
        {"#e6e6e6", "pieces missing"}};
    for (int k = 0; k < 3; k++) {
        o += std::string("<rect x=\"") + str(table_left + k * 165) + "\" y=\"" + str(ly)
            + "\" width=\"12\" height=\"12\" fill=\"" + keys[k][0] + "\"/>";
        text(o, table_left + k * 165 + 16, ly + 10, keys[k][1], "sm");
    }
    text(o, table_left, ly + 24,
        "thick frame: first valid, dashed: next valid; = same cube, \xe2\x89\xa0n: n facelets differ; * "
        "repaired",
        "sm");
    text(o, table_left, ly + 36,
        "bottom right: a valid try's score (+2, or +1 when repaired); top right: its cube's support, their "
        "sum",
        "sm");
}

// Red-orange measure of method m (mod 6) on reading i, and whether red is
// the larger end.
int red_orange_measure(int m, const scan_analysis& a, int i, bool& red_high, const char*& name)
{
    switch (m % 6) {
    case 1:
        red_high = true;
        name = "red-green ratio";
        return clr_ratio(a.cr[i], a.cg[i]);
    case 2:
        red_high = true;
        name = "blue-green ratio";
        return clr_ratio(a.cb[i], a.cg[i]);
    case 3:
        red_high = true;
        name = "red-blue ratio";
        return clr_ratio(a.cr[i], a.cb[i]);
    case 4:
        red_high = true;
        name = "relative saturation";
        return a.sat[i];
    case 5:
        red_high = false;
        name = "lightness";
        return a.light[i];
    }
    red_high = false;
    name = "hue";
    return a.hue[i];
}

void point(std::string& o, int x, int y, char cls, int i, const std::string& tip, const char* kind)
{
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
    const int* idx;
    int n;
    int panel;
    int m; // the shown try's method
    bool by_light; // methods 6..11: white is told by lightness
    int left, top, bottom, ymax;

    int x(int hue) const { return left + std::min(std::max(hue, 0), measure_one) * plot_w / measure_one; }
    int y(int v) const { return bottom - std::max(v, 0) * plot_h / ymax; }
};

// The plot's frame, title and axis labels, scaled to its largest value.
plot_box plot_frame(
    std::string& o, const scan_analysis& a, int panel, const char* title, const int* idx, int n)
{
    const int m = attempt_method(a.shown);
    const bool by_light = m >= 6;
    const int left = plot_left[panel] + plot_x0, top = plot_top + 24, bottom = top + plot_h;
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
        if (a.letter[i] == 'w')
            w_max = std::max(w_max, v);
        else
            rest_min = std::min(rest_min, v);
    }
    int y_cut;
    if (by_light) { // white is the palest of the brighter half
        std::sort(ys.rbegin(), ys.rend());
        y_cut = (ys[3 * n - 1] + ys[3 * n]) / 2;
    } else
        y_cut = (w_max + rest_min) / 2;
    line(o, left, p.y(y_cut), left + plot_w, p.y(y_cut), "cut");
    text(o, left + plot_w - 70, p.y(y_cut) - 3, by_light ? "brighter half" : "white below", "sm");
    const bool ro_by_hue = p.m % 6 == 0;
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
        const int cut = (lo_max + hi_min) / 2;
        line(o, p.x(cut), p.top, p.x(cut), p.bottom, "cut");
    }
}

void plot_points(std::string& o, const scan_analysis& a, const plot_box& p)
{
    for (int j = 0; j < n_colours * p.n; j++) {
        const int i = p.idx[j];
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
    const int sy = p.bottom + 46;
    bool red_high = false;
    const char* name = "";
    int lo = 1 << 30, hi = -(1 << 30);
    std::vector<int> vals(6 * n);
    for (int j = 0; j < n_colours * n; j++) {
        vals[j] = red_orange_measure(p.m, a, idx[j], red_high, name);
        if (a.letter[idx[j]] == 'r' || a.letter[idx[j]] == 'o') {
            lo = std::min(lo, vals[j]);
            hi = std::max(hi, vals[j]);
        }
    }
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
    if (hi <= lo)
        hi = lo + 1;
    auto sx = [&](int v) { return left + 10 + int(int64_t(v - lo) * (plot_w - 20) / (hi - lo)); };
    line(o, sx((red_edge + orange_edge) / 2), sy - 9, sx((red_edge + orange_edge) / 2), sy + 9, "cut");
    for (int j = 0; j < n_colours * n; j++) {
        const char cls = a.letter[idx[j]];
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
    const plot_box p = plot_frame(o, a, panel, title, idx, n);
    plot_cuts(o, a, p);
    plot_points(o, a, p);
    red_orange_strip(o, a, p);
}

// The document's head: its title and the page's one style sheet.
void page_head(std::string& o, const std::string& title)
{
    o += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>"
        + esc("Scan: " + title)
        + "</title>\n<style>\n"
          "html,body{margin:0;padding:0;background:#fff}\n"
          "svg{display:block;overflow:visible}\n"
          "text{font-family:sans-serif;font-size:12px;fill:#222}\n"
          ".h{font-size:13px;font-weight:bold}\n"
          ".big{font-size:17px;font-weight:bold;fill:#fff}\n"
          ".sm{font-size:10px}\n.tn{font-size:11px;font-weight:bold}\n"
          ".fl{font-size:8px}\n.lb{font-size:11px;font-weight:bold}\n"
          ".nx{font-size:9px;font-weight:bold;fill:#000;text-anchor:end}\n"
          ".ok{fill:#2e7d32}\n"
          ".fc{stroke:#333;stroke-width:0.6}\n"
          ".mark{fill:none;stroke:#000;stroke-width:2.5;outline:1px solid #fff}\n"
          ".nxb{fill:#fff;stroke:#000;stroke-width:1}\n"
          ".rep{fill:none;stroke:#000;stroke-width:1.5;stroke-dasharray:3 2}\n"
          ".acc{stroke:#000;stroke-width:3}\n.nxt{stroke:#000;stroke-width:2;stroke-dasharray:4 2}\n"
          ".frame{fill:#fafafa;stroke:#999}\n.axis{stroke:#999}\n"
          ".cut{stroke:#555;stroke-width:1;stroke-dasharray:5 3}\n"
          ".pt{stroke:#333;stroke-width:0.8}\n"
          "</style>\n</head>\n";
}

// The verdict in its colour, the scan's name, the summary, the daemon's rule
// for the scan, the log's own words and the shown cube with the
// calibrations.
void verdict_block(std::string& o, const scan_source& s, const scan_analysis& a, const std::string& title)
{
    const bool ok = a.first_valid >= 0;
    const bool doubtful = a.refused;
    const char* badge = !ok ? "#c62828" : doubtful ? "#e09000" : "#2e7d32";
    const std::string verdict = !ok ? "NO VALID TRY"
        : a.verdict.vetoed          ? "TRY " + str(a.verdict.piece.tried) + ": VETOED"
                                    : "TRY " + str(a.first_valid) + (doubtful ? ": DOUBTFUL" : " ACCEPTED");
    o += std::string("<rect id=\"verdict\" x=\"20\" y=\"14\" width=\"270\" height=\"44\" rx=\"6\" fill=\"")
        + badge + "\"/>\n";
    text(o, 32, 42, verdict, "big");
    text(o, 306, 28, "Scan: " + title, "h");
    const std::string line = summary(a);
    const size_t cut = line.find("; cube ");
    o += "<text id=\"summary\" class=\"t\" data-summary=\"" + esc(line) + "\" x=\"306\" y=\"48\">"
        + esc(line.substr(0, cut)) + "</text>\n";
    std::string log_words;
    if (!s.answer.empty())
        log_words = "the daemon answered \"" + s.answer + "\"";
    if (!s.verdict_line.empty())
        log_words += (log_words.empty() ? "" : "; ") + std::string("the log says \"") + s.verdict_line + "\"";
    std::string rule;
    if (!ok)
        rule = a.first_pieces >= 0 ? "the third scan in a row takes try " + str(a.first_pieces)
                + ", the first with all pieces; earlier ones answer 7"
                                   : "the daemon answers 7 (scan error)";
    else if (a.verdict.vetoed)
        rule = "the piece reading contradicts the cube the tries take: the daemon answers 7 until the third "
               "scan in a row, "
            + third_scan(a);
    else if (doubtful && (a.third.taken < 0 || a.third.piece.supported >= 0))
        rule = std::string(a.verdict.doubt == scan_verdict::doubt_alone ? "no second try holds"
                       : a.verdict.doubt == scan_verdict::doubt_differ
                       ? "the first two valid tries give different cubes"
                       : a.verdict.doubt == scan_verdict::doubt_support
                       ? "another cube has as much support"
                       : "every try giving its cube was repaired")
            + ": the daemon answers 7 until the third scan in a row, " + third_scan(a);
    else if (doubtful)
        rule = std::string(a.verdict.doubt == scan_verdict::doubt_alone ? "no second try holds"
                       : a.verdict.doubt == scan_verdict::doubt_differ
                       ? "the first two valid tries give different cubes"
                       : a.verdict.doubt == scan_verdict::doubt_support
                       ? "another cube has as much support"
                       : "every try giving its cube was repaired")
            + ": the daemon answers 7 until the third scan in a row, which takes try " + str(a.third.taken)
            + ", the cube with the most support";
    else
        rule = "the first two valid tries give the cube with the most support, not by repairs alone: the "
               "daemon "
               "solves it";
    text(o, 306, 66, rule);
    if (log_words.size() > 150)
        log_words = log_words.substr(0, 147) + "...";
    if (!log_words.empty())
        text(o, 306, 84, log_words);
    text(o, 306, log_words.empty() ? 84 : 102,
        "cube " + cube_letters(a.shown_cube) + "; calibrations [" + str(a.cal[0].r) + "," + str(a.cal[0].g)
            + "," + str(a.cal[0].b) + "] [" + str(a.cal[1].r) + "," + str(a.cal[1].g) + "," + str(a.cal[1].b)
            + "] [" + str(a.cal[2].r) + "," + str(a.cal[2].g) + "," + str(a.cal[2].b) + "] ["
            + str(a.cal[3].r) + "," + str(a.cal[3].g) + "," + str(a.cal[3].b) + "]",
        "sm");
}

// The three plots (centres, corner and edge facelets) and their legend.
void class_plots(std::string& o, const scan_analysis& a)
{
    int centres[6], corners[24], edges[24];
    for (int f = 0; f < n_faces; f++) {
        centres[f] = 9 * f + 8;
        for (int j = 0; j < 4; j++) {
            corners[4 * f + j] = 9 * f + 2 * j;
            edges[4 * f + j] = 9 * f + 2 * j + 1;
        }
    }
    plot(o, a, 0, "Centres", centres, 1);
    plot(o, a, 1, "Corner facelets", corners, 4);
    plot(o, a, 2, "Edge facelets", edges, 4);
    text(o, 20, plots_end - 12,
        "Points in their class colours; dashed lines: where try " + str(a.shown) + "'s method ("
            + str(attempt_method(a.shown)) + ") cuts the groups. Hover a facelet or point for its numbers.",
        "sm");
}

// The piece reading: its cube as a small net, painted with the classes of
// the centres, ringed where it differs from the cube shown above; its cost
// beside that cube's, its confidence, and what the daemon makes of it.
void piece_band(std::string& o, const scan_analysis& a)
{
    const piece_read& p = a.pieces;
    const scan_verdict& v = a.verdict;
    text(o, 20, piece_top + 16, "The piece reading: whole pieces, a second opinion", "h");
    int differ = 0;
    for (int i = 0; i < n_readings; i++) {
        const int f = i / 9, k = i % 9;
        const int face = k == 8 ? f : p.facelet[f][k];
        const bool differs = k != 8 && p.facelet[f][k] != a.shown_cube.facelet[f][k];
        differ += differs;
        // Painted as the cube shown above paints the colour of that centre.
        int rgb[3];
        fill_of(class_fill(a.shown_cube.clr[face]), rgb);
        int x = 0, y = 0;
        for (int row = 0; row < 3; row++)
            for (int col = 0; col < 3; col++)
                if (cell_pos[row][col] == k) {
                    x = 20 + face_col[f] * piece_step + col * piece_fs;
                    y = piece_top + 28 + face_row[f] * piece_step + row * piece_fs;
                }
        o += "<rect class=\"fc\" id=\"piece-" + str(i) + "\" data-name=\"" + name_of(i) + "\" data-face=\""
            + face_letters[face] + "\" data-differs=\"" + (differs ? "1" : "0") + "\" data-fill=\"" + hex(rgb)
            + "\" data-px=\"" + str(x + piece_fs / 2) + "\" data-py=\"" + str(y + piece_fs / 2) + "\" x=\""
            + str(x) + "\" y=\"" + str(y) + "\" width=\"" + str(piece_fs) + "\" height=\"" + str(piece_fs)
            + "\" fill=\"" + hex(rgb) + "\"><title>"
            + esc(name_of(i) + ": the colour of the " + face_letters[face] + " centre"
                + (differs ? ", unlike the cube shown above" : ""))
            + "</title></rect>\n";
        if (differs)
            o += "<circle class=\"rep\" cx=\"" + str(x + piece_fs / 2) + "\" cy=\"" + str(y + piece_fs / 2)
                + "\" r=\"4\"/>\n";
    }
    std::vector<std::string> lines;
    std::string checks;
    if (!p.checks.flip)
        checks += " a flipped edge";
    if (!p.checks.twist)
        checks += std::string(checks.empty() ? "" : ",") + " a twisted corner";
    if (!p.checks.parity)
        checks += std::string(checks.empty() ? "" : ",") + " two pieces exchanged";
    lines.push_back("piece cube: cost " + str(p.cost) + "; confidence " + str(p.gap)
        + " (every other whole cube costs at least that much more), trusted from " + str(piece_rule.gap)
        + ": "
        + (!p.solvable()            ? "unsolvable (" + checks.substr(1) + "), not trusted"
                : v.piece.confident ? "confident"
                                    : "not confident"));
    lines.push_back("the cube shown above (try " + str(a.shown) + "): cost " + str(a.shown_cost) + ", "
        + (differ ? str(differ) + " facelet" + (differ > 1 ? "s" : "") + " unlike the piece cube"
                  : "the piece cube itself"));
    if (v.piece.tried >= 0 || v.vetoed)
        lines.push_back("the cube the tries take before the third scan, try " + str(v.piece.tried) + ": cost "
            + str(v.piece.tried_cost) + ", " + str(v.piece.tried_cost - p.cost)
            + " over the piece cube; veto (" + str(piece_rule.margin)
            + " over, from a confident piece cube): "
            + (v.vetoed ? "FIRED, the daemon answers 7" : "not fired"));
    else
        lines.push_back("the tries take no cube before the third scan: nothing to veto");
    const scan_verdict& t = a.third;
    std::string third = "the third scan in a row: ";
    if (t.vetoed)
        third += "vetoed (try " + str(t.piece.tried) + ", cost " + str(t.piece.tried_cost)
            + "): 5, the robot stops";
    else if (t.piece_filled)
        third += "no try valid, the piece cube taken in place of the vote";
    else if (t.taken >= 0 && t.piece.supported >= 0)
        third += "try " + str(t.taken) + " (cost " + str(t.piece.tried_cost) + ") over try "
            + str(t.piece.supported) + " with the most support (cost " + str(t.piece.supported_cost) + ")";
    else if (t.taken >= 0)
        third += "try " + str(t.taken) + ", cost " + str(t.piece.tried_cost)
            + (t.piece.confident ? ", the cheapest valid cube" : "");
    else
        third += "no valid try; the piece cube would fill in only when confident and when every facelet fits";
    lines.push_back(third);
    lines.push_back("worst facelet: " + str(v.piece.misfit)
        + " over the colour it reads nearest (the piece cube " + "fills in only up to " + str(piece_fit)
        + "); ringed: facelets unlike the cube shown above");
    for (size_t l = 0; l < lines.size(); l++)
        text(o, piece_text, piece_top + 42 + 18 * int(l), lines[l]);
}

} // namespace

const char* class_fill(char letter)
{
    switch (letter) {
    case 'r':
        return "#d42a20";
    case 'b':
        return "#1d5ad0";
    case 'o':
        return "#f28a12";
    case 'g':
        return "#1f9c48";
    case 'w':
        return "#f4f4f4";
    case 'y':
        return "#f2e022";
    }
    return "#808080";
}

void raw_paint(const scan_analysis& a, int i, int rgb[3])
{
    const int mx[3] = {a.maxima.r, a.maxima.g, a.maxima.b};
    for (int ch = 0; ch < 3; ch++)
        rgb[ch] = std::min(std::max(int(int64_t(a.raw[3 * i + ch]) * 255 / mx[ch]), 0), 255);
}

void cal_paint(const scan_analysis& a, int i, int rgb[3])
{
    const int v[3] = {a.cr[i], a.cg[i], a.cb[i]};
    for (int ch = 0; ch < 3; ch++)
        rgb[ch] = std::min(std::max(int(int64_t(v[ch]) * 255 / measure_one), 0), 255);
}

std::string page(const scan_source& s, const scan_analysis& a)
{
    std::string title = s.file;
    if (s.scan_no)
        title += ", scan " + str(s.scan_no) + " (line " + str(s.line) + ")";
    std::string o;
    page_head(o, title);
    o += "<body data-first-valid=\"" + str(a.first_valid) + "\" data-next-valid=\"" + str(a.next_valid)
        + "\" data-refused=\"" + (a.refused ? "1" : "0") + "\" data-shown=\"" + str(a.shown)
        + "\" data-differs=\"" + str(a.differs) + "\" data-vetoed=\"" + (a.verdict.vetoed ? "1" : "0")
        + "\" data-third-vetoed=\"" + (a.third.vetoed ? "1" : "0") + "\" data-piece-filled=\""
        + (a.third.piece_filled ? "1" : "0") + "\" data-piece-cost=\"" + str(a.pieces.cost)
        + "\" data-piece-gap=\"" + str(a.pieces.gap) + "\" data-piece-confident=\""
        + (a.verdict.piece.confident ? "1" : "0") + "\" data-shown-cost=\"" + str(a.shown_cost)
        + "\" data-tried-cost=\"" + str(a.verdict.piece.tried_cost) + "\" data-page-width=\""
        + str(page_width) + "\" data-page-height=\"" + str(page_height) + "\">\n";
    o += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + str(page_width) + "\" height=\""
        + str(page_height) + "\" viewBox=\"0 0 " + str(page_width) + " " + str(page_height) + "\">\n";
    verdict_block(o, s, a, title);
    nets(o, s, a);
    problems(o, a);
    tries(o, a);
    class_plots(o, a);
    piece_band(o, a);
    o += "</svg>\n</body>\n</html>\n";
    return o;
}

} // namespace scanview
