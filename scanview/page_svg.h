// The page's layout and the SVG pieces its parts share (page.cpp and
// page_plots.cpp); internal to tqxscan.
#pragma once

#include <cstdio>
#include <string>

#include "scanview/scan_view.h"

namespace scanview {

// Layout, in page pixels.
constexpr int fs = 24; // facelet
constexpr int face_gap = 4;
constexpr int face_step = 3 * fs + face_gap;
constexpr int net_top = 134;
constexpr int net_left[3] = {20, 410, 800};
constexpr int row2_top = 400;
constexpr int table_left = 650, table_label = 62, cell_h = 32, cell_step = 36;
// The tries' grid: a column per method within the page's right margin (38
// for 12 methods).
constexpr int table_right = page_width - 12;
constexpr int cell_w = (table_right - table_left - table_label) / n_methods;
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

inline std::string esc(const std::string& s)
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

inline std::string hex(const int* rgb)
{
    char buf[32]; // room for any three ints, though channels are 0..255
    snprintf(buf, sizeof buf, "#%02x%02x%02x", rgb[0], rgb[1], rgb[2]);
    return buf;
}

inline std::string str(int v)
{
    return std::to_string(v);
}

inline std::string name_of(int i)
{
    std::string s(1, face_letters[i / 9]);
    return i % 9 == 8 ? s + "c" : s + char('0' + i % 9);
}

inline void text(
    std::string& o, int x, int y, const std::string& s, const char* cls = "t", const char* extra = "")
{
    o += "<text class=\"" + std::string(cls) + "\" x=\"" + str(x) + "\" y=\"" + str(y) + "\"" + extra + ">"
        + esc(s) + "</text>\n";
}

// The three plots (centres, corner and edge facelets) and their legend.
void class_plots(std::string& o, const scan_analysis& a);

} // namespace scanview
