// The page of one scan: a single SVG on a fixed-width page, so that every
// facelet sits at a known place. Elements carry their facts as data-*
// attributes (reading, colour painted, class, place on the page) for the
// people and the tests that read the page rather than look at it.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "scanview/page_svg.h"

namespace scanview {

namespace {

// Black or white, whichever reads better on a fill.
const char* ink(const int* rgb)
{
    // The weights sum to 1000, so the result runs from 0 to 255000 and the threshold stands for a
    // brightness of 140 out of 255. The yellow #f5d27a gives 73255 + 123270 + 13908 = 210433 and
    // so black; the green #2e7d32 gives 92829 and so white.
    return rgb[0] * 299 + rgb[1] * 587 + rgb[2] * 114 > 140000 ? "#000" : "#fff";
}

// Splits a colour written as a hash sign and six hex digits into its channels. The three-digit
// short form does not work here: #fff would be read as 0x000fff and give 0, 15, 255.
void fill_of(const char* hexcol, int* rgb)
{
    // Starts at 0 so that a text without hex digits, which sscanf leaves unread, comes out black
    // rather than undefined.
    unsigned v = 0;
    sscanf(hexcol + 1, "%x", &v);
    // For #f5d27a the three shifts give 245, 210 and 122. The top channel has no mask, so it stays
    // within 255 only while the text holds at most six digits.
    rgb[0] = int(v >> 16);
    rgb[1] = int(v >> 8 & 255);
    rgb[2] = int(v & 255);
}

// Top-left corner of reading i's facelet in the net at left.
void facelet_xy(int left, int i, int& x, int& y)
{
    // Readings are numbered 9 * face + position, so reading 23 is position 5 of face 2.
    const int f = i / readings_per_face, k = i % readings_per_face;
    // cell_pos gives the position shown at a row and column; the opposite is needed here, so all
    // nine cells are searched. When no cell matches, x and y keep the caller's values, which is
    // why the callers set them to 0 first.
    for (int row = 0; row < 3; row++)
        for (int col = 0; col < 3; col++)
            if (cell_pos[row][col] == k) {
                // Two steps add up: face_step moves from face to face within the unfolded net, fs
                // from facelet to facelet within the face.
                x = left + face_col[f] * face_step + col * fs;
                y = net_top + face_row[f] * face_step + row * fs;
            }
}

// One facelet of a net: a square, its facts, and a tooltip.
void facelet(std::string& o, const char* net, int i, int left, const int* rgb, const std::string& data,
    const std::string& tip)
{
    // The id is the net's name and the reading's index, so each net needs a name of its own to
    // keep ids unique on the page. The data text is inserted as it stands: it must begin with a
    // blank and hold finished attributes. The tip, in contrast, is escaped here.
    int x = 0, y = 0;
    facelet_xy(left, i, x, y);
    o += "<rect class=\"fc\" id=\"" + std::string(net) + "-" + str(i) + "\" data-name=\"" + name_of(i)
        + "\" data-fill=\"" + hex(rgb) + "\" data-px=\"" + str(x + fs / 2) + "\" data-py=\"" + str(y + fs / 2)
        + "\"" + data + " x=\"" + str(x) + "\" y=\"" + str(y) + "\" width=\"" + str(fs) + "\" height=\""
        + str(fs) + "\" fill=\"" + hex(rgb) + "\"><title>" + esc(tip) + "</title></rect>\n";
}

// A centre's face letter, in the corner of its facelet at x, y.
void face_label(std::string& o, int x, int y, const int* rgb, int i)
{
    // SVG places text by its baseline, so y + 8 puts the top of an 8px letter near the upper edge
    // of the square. The index i serves only to pick the face's letter.
    o += "<text class=\"fl\" x=\"" + str(x + 2) + "\" y=\"" + str(y + 8) + "\" fill=\"" + ink(rgb) + "\">"
        + face_letters[i / readings_per_face] + "</text>\n";
}

// Reading i in the net of what the sensor saw.
void raw_facelet(std::string& o, const scan_analysis& a, int i)
{
    // Only the painted colour is scaled, by raw_paint; data-rgb and the tooltip keep the numbers
    // as the sensor gave them.
    int rgb[3];
    raw_paint(a, i, rgb);
    const int* v = a.raw + 3 * i;
    facelet(o, "raw", i, net_left[0], rgb,
        " data-reading=\"" + str(i) + "\" data-rgb=\"" + str(v[0]) + "," + str(v[1]) + "," + str(v[2]) + "\"",
        name_of(i) + ": raw " + str(v[0]) + ", " + str(v[1]) + ", " + str(v[2]));
    if (i % readings_per_face == centre_pos) {
        int x = 0, y = 0;
        facelet_xy(net_left[0], i, x, y);
        face_label(o, x, y, rgb, i);
    }
}

// Reading i calibrated and classed by the shown try (acc), framed where the
// next valid try classes it otherwise.
void cal_facelet(std::string& o, const scan_analysis& a, int i, const try_result& acc, const try_result* next)
{
    // The letter printed and recorded as data-class is a.letter, the class before the piece check,
    // while the frame compares the letters of two tries. Where the shown try was repaired, its own
    // letter is not the printed one; cube_facelet marks those places.
    int rgb[3];
    cal_paint(a, i, rgb);
    const char cls = a.letter[i];
    // Without a second valid try next is null, and the test stops there: nothing is framed and no
    // data-next-class is written.
    const bool differs = next && acc.letter[i] != next->letter[i];
    facelet(o, "cal", i, net_left[1], rgb,
        " data-rgb=\"" + str(a.cr[i]) + "," + str(a.cg[i]) + "," + str(a.cb[i]) + "\" data-class=\"" + cls
            + "\" data-differs=\"" + (differs ? "1" : "0") + "\""
            + (differs ? std::string(" data-next-class=\"") + next->letter[i] + "\"" : ""),
        name_of(i) + ": calibrated " + str(a.cr[i]) + ", " + str(a.cg[i]) + ", " + str(a.cb[i]) + "; hue "
            + str(a.hue[i]) + ", relative saturation " + str(a.sat[i]) + ", lightness " + str(a.light[i])
            + "; class " + cls);
    // The class letter goes to the bottom left, which leaves the top right corner free for the
    // next try's box.
    int x = 0, y = 0;
    facelet_xy(net_left[1], i, x, y);
    o += std::string("<text class=\"lb\" x=\"") + str(x + 2) + "\" y=\"" + str(y + fs - 2) + "\" fill=\""
        + ink(rgb) + "\">" + cls + "</text>\n";
    // The frame is inset by 2 on each side, so its 2.5 wide stroke stays inside its own square.
    // Facelets drawn later paint over what came before and would otherwise cut into it.
    if (differs) {
        // A black frame inside a white one shows on every fill; the
        // next try's class sits in a white box at the top right.
        o += "<rect class=\"mark\" x=\"" + str(x + 2) + "\" y=\"" + str(y + 2) + "\" width=\"" + str(fs - 4)
            + "\" height=\"" + str(fs - 4) + "\"/>\n";
        o += "<rect class=\"nxb\" x=\"" + str(x + fs - 10) + "\" y=\"" + str(y)
            + "\" width=\"10\" height=\"10\"/>\n";
        // The style anchors this text at its end, so x is the letter's right edge, 2 inside the
        // box's right side.
        o += std::string("<text class=\"nx\" x=\"") + str(x + fs - 2) + "\" y=\"" + str(y + 8) + "\">"
            + next->letter[i] + "</text>\n";
    }
}

// Reading i in the cube the shown try (acc) became, ringed where the piece
// check repaired it.
void cube_facelet(std::string& o, const scan_analysis& a, int i, const try_result& acc)
{
    // The fill is the flat colour of the class, not of the reading, so facelets of one class look
    // alike in this net whatever the light was.
    int rgb[3];
    const char now = acc.letter[i];
    fill_of(class_fill(now), rgb);
    // a.letter is the class before the piece check and acc.letter the one after it, so a
    // difference means a repair. Centres are left out, so they are neither ringed nor counted as
    // repaired.
    const bool repaired = i % readings_per_face != centre_pos && now != a.letter[i];
    // The std::string wrapper is needed: adding a char to a bare literal would move the pointer
    // instead of appending the letter.
    facelet(o, "cube", i, net_left[2], rgb,
        std::string(" data-class=\"") + now + "\" data-repaired=\"" + (repaired ? "1" : "0") + "\"",
        name_of(i) + ": " + now + (repaired ? std::string(" (repaired from ") + a.letter[i] + ")" : ""));
    int x = 0, y = 0;
    facelet_xy(net_left[2], i, x, y);
    if (repaired)
        o += "<circle class=\"rep\" cx=\"" + str(x + fs / 2) + "\" cy=\"" + str(y + fs / 2)
            + "\" r=\"8\"/>\n";
    if (i % readings_per_face == centre_pos)
        face_label(o, x, y, rgb, i);
}

// The three nets of the scan: raw, calibrated and classed, the cube.
void nets(std::string& o, const scan_analysis& a)
{
    // A negative next_valid means that there is no second valid try; cal_facelet takes the null
    // pointer for that. The index a.shown gets no such test and must name a try even when none is
    // valid.
    const try_result* next = a.next_valid >= 0 ? &a.tries[a.next_valid] : nullptr;
    const try_result& acc = a.tries[a.shown];
    text(o, net_left[0], net_top - 10, "What the sensor saw", "h");
    text(o, net_left[1], net_top - 10, "Try " + str(a.shown) + "'s calibration and classes", "h");
    // A confirmed scan is solved as the piece cube (drawn at the foot of
    // the page), not as the cube of the try shown here.
    text(o, net_left[2], net_top - 10,
        a.verdict.confirmed ? "Try " + str(a.shown) + "'s cube (the daemon takes the piece cube)"
                            : std::string("The cube it became"),
        "h");
    // Each call draws its square first and its letters and marks after it, because SVG paints in
    // document order and a later square would hide them.
    for (int i = 0; i < n_readings; i++) {
        raw_facelet(o, a, i);
        cal_facelet(o, a, i, acc, next);
        cube_facelet(o, a, i, acc);
    }
    // An unfolded net is three faces high, so this is 14 below its lowest row.
    const int legend_y = net_top + 3 * face_step + 14;
    text(o, net_left[0], legend_y,
        "scaled to the largest red " + str(a.maxima.r) + ", green " + str(a.maxima.g) + ", blue "
            + str(a.maxima.b));
    // Several tries share one calibration, so the gains are looked up through attempt_cal and not
    // by the try's own number.
    const rgb_t& cal = a.cal[attempt_cal(a.shown)];
    const std::string gains = "gains [" + str(cal.r) + "," + str(cal.g) + "," + str(cal.b) + "]; ";
    if (next)
        text(o, net_left[1], legend_y,
            gains
                + (a.differs
                        ? "framed: unlike next valid try " + str(a.next_valid) + " (" + str(a.differs) + ")"
                        : "next valid try " + str(a.next_valid) + " agrees everywhere"));
    else
        text(o, net_left[1], legend_y, gains + "no second valid try");
    text(o, net_left[2], legend_y, "ringed: corner facelets the piece check repaired");
}

// Lines of at most `width` characters, broken at spaces.
std::vector<std::string> wrapped(const std::string& s, size_t width)
{
    // Begins with one empty line, so v.back() is valid from the start and an empty text still
    // gives one line. The caller relies on that when it subtracts 1 from the number of lines.
    std::vector<std::string> v(1);
    size_t from = 0;
    while (from < s.size()) {
        size_t to = s.find(' ', from);
        if (to == std::string::npos)
            to = s.size();
        // Two blanks in a row give an empty word, which still adds its joining blank, so inner
        // spacing survives within a line; blanks at the start of a line are dropped.
        const std::string word = s.substr(from, to - from);
        // The 1 is the joining blank. At width 10, "solve the cube" fills "solve the" to 9 and
        // then needs 9 + 1 + 4 = 14, so "cube" starts a new line. A word longer than the width is
        // not split: it gets a line of its own, and the test for an empty line keeps a blank line
        // from appearing before it.
        if (!v.back().empty() && v.back().size() + 1 + word.size() > width)
            v.emplace_back();
        v.back() += (v.back().empty() ? "" : " ") + word;
        // After the last word to equals s.size(), so from goes one past the end and the loop
        // stops.
        from = to + 1;
    }
    return v;
}

// Lists the problems one below the other within max_problem_lines text lines, counting wrapped
// lines and not problems, and closes with a count of the rest when they do not fit.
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
        // Unless this is the last problem, one line is held back for the closing count. With a
        // limit of 10 and 8 lines used, a two-line problem is printed if it is the last (8 + 2 =
        // 10) but not if others follow (8 + 2 + 1 = 11).
        if (n + int(lines.size()) + (last ? 0 : 1) > max_problem_lines) {
            // The current problem has not been printed, so it belongs to the rest: with 7 problems
            // and a stop at p = 4, the text says 3 more.
            text(o, 20, y, "... and " + str(int(a.problems.size() - p)) + " more", "t");
            break;
        }
        // The kind goes into the attribute unescaped and so must be a plain word; the problem's
        // text passes through esc.
        o += "<text class=\"t pr\" data-kind=\"" + a.problems[p].kind + "\" x=\"20\" y=\"" + str(y) + "\">";
        // The first tspan continues at the text element's own place; the others return to x = 20
        // and go down 16, since SVG does not break lines itself.
        for (size_t l = 0; l < lines.size(); l++)
            o += (l ? "<tspan x=\"20\" dy=\"16\">" : "<tspan>") + esc(lines[l]) + "</tspan>";
        o += "</text>\n";
        // 18 for the first line and 16 for each wrapped one, so a three-line problem moves y by
        // 50. The 16 must match the dy of the tspans above.
        y += 18 + 16 * int(lines.size() - 1);
        n += int(lines.size());
    }
}

// positions is tested first because a solvable try has its pieces too and would otherwise show as
// unsolvable. tries_legend repeats these three colours, so a change here has to be made there as
// well.
const char* try_fill(const try_result& t)
{
    return t.positions ? "#8fd19e" : t.pieces ? "#f5d27a" : "#e6e6e6";
}

// Try t's cell in the table whose rows start at top: its facts, a tooltip,
// its fill and marks.
void try_cell(std::string& o, const scan_analysis& a, int t, int top)
{
    const try_result& tr = a.tries[t];
    // Tries fill the table row by row: try n_methods is the first cell of row 1.
    const int row = t / n_methods, col = t % n_methods;
    const int x = table_left + table_label + col * cell_w, y = top + 20 + row * cell_step;
    // With no first or next valid try the indexes are negative and match no t, so the role stays
    // empty.
    std::string role = t == a.first_valid ? "first" : t == a.next_valid ? "next" : "";
    std::string agrees;
    int diff = 0;
    // agrees has three states: empty when there is nothing to compare with or this try lacks
    // pieces, "1" for the same cube, "0" for another. The first valid try compares equal to
    // itself.
    if (a.first_valid >= 0 && tr.pieces) {
        for (int i = 0; i < n_readings; i++)
            diff += tr.face[i] != a.tries[a.first_valid].face[i];
        agrees = diff ? "0" : "1";
    }
    o += "<g class=\"try\" id=\"try-" + str(t) + "\" data-cal=\"" + str(attempt_cal(t)) + "\" data-method=\""
        + str(attempt_method(t)) + "\" data-pieces=\"" + (tr.pieces ? "1" : "0") + "\" data-positions=\""
        + (tr.positions ? "1" : "0") + "\" data-repairs=\"" + str(tr.repairs) + "\" data-role=\"" + role
        + "\" data-agrees=\"" + agrees + "\" data-score=\"" + str(tr.score) + "\" data-support=\""
        + str(tr.support) + "\" data-fill=\"" + try_fill(tr) + "\" data-px=\"" + str(x + cell_w / 2)
        + "\" data-py=\"" + str(y + cell_h - 6) + "\">";
    // A diff of 0 can also mean that no comparison was made, so agrees.empty() is tested before
    // diff, both here and for the mark below.
    o += "<title>try " + str(t) + ": calibration " + str(attempt_cal(t)) + ", method "
        + str(attempt_method(t)) + (tr.pieces ? ", all pieces" : ", pieces missing")
        + (tr.positions ? ", solvable" : "") + (tr.repairs ? ", " + str(tr.repairs) + " corner repairs" : "")
        + (agrees.empty() ? ""
                : diff    ? ", " + str(diff) + " facelets unlike the first valid try"
                          : ", the first valid try's cube")
        + (tr.score ? ", score " + str(tr.score) : "")
        + (tr.support
                ? ", its cube given by " + str(tr.cube_tries) + " valid tries, support " + str(tr.support)
                : "")
        + "</title>";
    // The cell is drawn 3 narrower than its column step, which leaves a gap between neighbours.
    // The outline of the first and next valid try comes from the classes acc and nxt in the style
    // sheet.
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
    // The first valid try reads "acc" when the scan is taken and "1st" when it was refused.
    // Another try with all its pieces gets "=", or the not-equal sign and a count, such as 4 for
    // four facelets unlike. That sign is written as UTF-8 bytes and relies on the charset that
    // page_head declares.
    std::string mark = role == "first" ? (a.refused ? "1st" : "acc")
        : !agrees.empty()              ? (diff ? "\xe2\x89\xa0" + str(diff) : "=")
                                       : "";
    // The star needs both a repair and a complete set of pieces; repairs that did not complete the
    // set show only in the tooltip.
    if (tr.repairs && tr.pieces)
        mark += "*";
    if (tr.score)
        o += "<text class=\"sm\" text-anchor=\"end\" x=\"" + str(x + cell_w - 6) + "\" y=\"" + str(y + 27)
            + "\">+" + str(tr.score) + "</text>";
    o += "<text class=\"sm\" x=\"" + str(x + 3) + "\" y=\"" + str(y + 27) + "\">" + esc(mark)
        + "</text></g>\n";
}

// The table's key, below its rows.
void tries_legend(std::string& o, int top)
{
    // Leaves room for five rows of cells. tries draws n_calibrations + 1 rows, so a change in
    // their number must be carried over here by hand.
    const int ly = top + 20 + 5 * cell_step;
    // The same colours as in try_fill, which the key has to match.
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

// Draws the table of tries from the outside in: the heading, the column and row labels, the cells,
// and last the key beneath them.
void tries(std::string& o, const scan_analysis& a)
{
    text(o, table_left, row2_top + 16, "The " + str(n_attempts) + " tries", "h");
    // Labels, cells and key are all placed from this one value, and the row labels and try_cell
    // both add 20 for the line of column labels, so these offsets have to change together.
    const int top = row2_top + 28;
    for (int m = 0; m < n_methods; m++)
        text(o, table_left + table_label + m * cell_w + 4, top + 12, "m" + str(m), "sm");
    // Runs one past the calibrations on purpose: the last row holds the tries that go back to
    // calibration 0.
    for (int row = 0; row <= n_calibrations; row++)
        text(o, table_left, top + 20 + row * cell_step + 22,
            row < n_calibrations ? "cal " + str(row) : "cal 0 again", "sm");
    for (int t = 0; t < n_attempts; t++)
        try_cell(o, a, t, top);
    tries_legend(o, top);
}

// The document's head: its title and the page's one style sheet.
void page_head(std::string& o, const std::string& title)
{
    // The title is escaped because it contains the file's name. The classes in the style sheet are
    // the ones the drawing functions write into their elements, so a class renamed here has to be
    // renamed there too.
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

// Why the tries do not vouch for the first valid try's cube, in a clause.
const char* doubt_reason(scan_verdict::doubt_kind d)
{
    // The last text is the fallback for every kind not named before it, including one that means
    // no doubt, so this may be asked only about a doubtful scan. Both calls in verdict_block sit
    // in branches that require doubtful.
    return d == scan_verdict::doubt_alone  ? "no second try holds"
        : d == scan_verdict::doubt_differ  ? "the first two valid tries give different cubes"
        : d == scan_verdict::doubt_support ? "another cube has as much support"
                                           : "every try giving its cube was repaired";
}

// The verdict in its colour, the scan's name, the summary, the daemon's rule
// for the scan, the log's own words and the shown cube with the
// calibrations.
void verdict_block(std::string& o, const scan_source& s, const scan_analysis& a, const std::string& title)
{
    // no_colours is a text that is empty when the six colours were found, so its first character
    // serves as the flag.
    const bool blind = a.verdict.no_colours[0] != 0;
    const bool ok = a.first_valid >= 0 && !blind;
    const bool doubtful = a.refused;
    const bool confirmed = a.verdict.confirmed;
    // confirmed is tested before !ok because the piece reading can confirm a scan in which no try
    // is valid; in the other order such a scan would show red.
    const char* badge = confirmed ? "#2e7d32" : !ok ? "#c62828" : doubtful ? "#e09000" : "#2e7d32";
    // The first case that holds names the scan. A veto comes before doubt and names the try that
    // the piece reading judged, not the first valid one.
    const std::string verdict = blind ? "NO SIX COLOURS"
        : confirmed                   ? "PIECE CUBE CONFIRMED"
        : !ok                         ? "NO VALID TRY"
        : a.verdict.vetoed            ? "TRY " + str(a.verdict.piece.tried) + ": VETOED"
                                      : "TRY " + str(a.first_valid) + (doubtful ? ": DOUBTFUL" : " ACCEPTED");
    o += std::string("<rect id=\"verdict\" x=\"20\" y=\"14\" width=\"270\" height=\"44\" rx=\"6\" fill=\"")
        + badge + "\"/>\n";
    text(o, 32, 42, verdict, "big");
    text(o, 306, 28, "Scan: " + title, "h");
    const std::string line = summary(a);
    // The cube part is left out of the visible line, since the cube is printed at the foot of this
    // block; data-summary keeps the whole line. If the mark is not found, cut is npos and substr
    // keeps everything.
    const size_t cut = line.find("; cube ");
    // An SVG text does not wrap: a summary longer than the page is broken
    // after a colon or comma into lines of its own, which push the lines
    // below down; the break keeps its blank, so the text reads as one line.
    std::string shown = line.substr(0, cut);
    o += "<text id=\"summary\" class=\"t\" data-summary=\"" + esc(line) + "\" x=\"306\" y=\"48\">";
    // The height added by broken lines. Every line below the summary adds it to its y, so they
    // move down together.
    int down = 0;
    constexpr size_t width = 140; // characters that fit beside the badge
    while (shown.size() > width) {
        // Looks backwards from the width for a colon or comma and cuts just after it. A 200
        // character summary whose last comma in reach is at 120 gives a line of 121 and leaves 79.
        // Without such a place it cuts at the width itself, so at is never 0 and the loop always
        // gets shorter text.
        size_t at = shown.find_last_of(":,", width);
        at = at == std::string::npos || at == 0 ? width : at + 1;
        // dy counts from the line before, so the first piece takes 0 and each further one 18.
        o += "<tspan x=\"306\" dy=\"" + str(down ? 18 : 0) + "\">" + esc(shown.substr(0, at)) + "</tspan>";
        shown.erase(0, at);
        down += 18;
    }
    o += down ? "<tspan x=\"306\" dy=\"18\">" + esc(shown) + "</tspan></text>\n" : esc(shown) + "</text>\n";
    std::string log_words;
    if (!s.answer.empty())
        log_words = "the daemon answered \"" + s.answer + "\"";
    // The "; " is added only when the daemon's answer is already there, so either part can stand
    // alone.
    if (!s.verdict_line.empty())
        log_words += (log_words.empty() ? "" : "; ") + std::string("the log says \"") + s.verdict_line + "\"";
    std::string rule;
    // The order of the cases matters, as the first that holds gives the text. No colours outranks
    // everything, a confirmed piece cube comes before the lack of a valid try, and a veto before
    // mere doubt. The final else is thus reached only by a scan that is taken at once.
    if (blind)
        rule = "the readings show no six colours: the daemon answers 7 (scan error) to every scan of them";
    else if (confirmed)
        rule = "the tries refuse it; the piece reading confirms its cube (confidence "
            + str(a.verdict.piece.gap) + ", at least " + str(piece_rule.confirm) + "; worst facelet "
            + str(a.verdict.piece.misfit) + ", at most " + str(piece_rule.fit)
            + "): the daemon solves the piece cube";
    else if (!ok && a.third.no_colours[0])
        rule = "the daemon answers 7 (scan error); the third scan in a row shows no six colours";
    else if (!ok)
        rule = a.first_pieces >= 0 ? "the third scan in a row takes try " + str(a.first_pieces)
                + ", the first with all pieces; earlier ones answer 7"
                                   : "the daemon answers 7 (scan error)";
    else if (a.verdict.vetoed)
        rule = "the piece reading contradicts the cube the tries take: the daemon answers 7 until the third "
               "scan in a row, "
            + third_scan(a);
    else if (doubtful && (a.third.taken < 0 || a.third.piece.supported >= 0))
        rule = std::string(doubt_reason(a.verdict.doubt))
            + ": the daemon answers 7 until the third scan in a row, " + third_scan(a);
    else if (doubtful)
        rule = std::string(doubt_reason(a.verdict.doubt))
            + ": the daemon answers 7 until the third scan in a row, which takes try " + str(a.third.taken)
            + ", the cube with the most support";
    else
        rule = "the first two valid tries give the cube with the most support, not by repairs alone: the "
               "daemon "
               "solves it";
    text(o, 306, 66 + down, rule);
    // 147 characters and three dots make 150 again, so the log's words stay on one line.
    if (log_words.size() > 150)
        log_words = log_words.substr(0, 147) + "...";
    if (!log_words.empty())
        text(o, 306, 84 + down, log_words);
    // Without log words this line moves up into their place, from 102 to 84.
    text(o, 306, (log_words.empty() ? 84 : 102) + down,
        "cube " + cube_letters(a.shown_cube) + "; calibrations [" + str(a.cal[0].r) + "," + str(a.cal[0].g)
            + "," + str(a.cal[0].b) + "] [" + str(a.cal[1].r) + "," + str(a.cal[1].g) + "," + str(a.cal[1].b)
            + "] [" + str(a.cal[2].r) + "," + str(a.cal[2].g) + "," + str(a.cal[2].b) + "] ["
            + str(a.cal[3].r) + "," + str(a.cal[3].g) + "," + str(a.cal[3].b) + "]",
        "sm");
}

// The piece cube as a small net, painted with the classes of the centres,
// ringed where it differs from the cube shown above; the facelets that
// differ.
int piece_net(std::string& o, const scan_analysis& a)
{
    const piece_read& p = a.pieces;
    int differ = 0;
    for (int i = 0; i < n_readings; i++) {
        const int f = i / readings_per_face, k = i % readings_per_face;
        // p.facelet holds face numbers, not class letters. The centre is not looked up, because a
        // centre always shows its own face, and for the same reason it can never count as
        // differing.
        const int face = k == 8 ? f : p.facelet[f][k];
        const bool differs = k != 8 && p.facelet[f][k] != a.shown_cube.facelet[f][k];
        // A bool adds 0 or 1, so this counts the ringed facelets.
        differ += differs;
        // Painted as the cube shown above paints the colour of that centre.
        int rgb[3];
        fill_of(class_fill(a.shown_cube.clr[face]), rgb);
        int x = 0, y = 0;
        // The same search as in facelet_xy, but with the smaller steps of this net and its own
        // origin.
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
    // Returned so that the number in the text beside the net is the number of rings in it.
    return differ;
}

// What the third scan in a row makes of the piece reading.
std::string third_by_pieces(const scan_analysis& a)
{
    // Reads a.third, the verdict for a third scan in a row, and not a.verdict, which holds for the
    // scans before it. The two can differ for the same readings.
    const scan_verdict& t = a.third;
    std::string third = "the third scan in a row: ";
    // Veto and completion are tested before taken, so a try's number is reported as the result
    // only when neither applies. A supported index of 0 or more means that the chosen try was
    // preferred to the one with the most support, and both costs are then shown.
    if (t.vetoed)
        third += "vetoed (try " + str(t.piece.tried) + ", cost " + str(t.piece.tried_cost)
            + "): 5, the robot stops";
    else if (t.completed)
        third += std::string("no try valid, the piece cube taken in place of ")
            + (t.first_pieces >= 0 ? "the try whose pieces cannot be solved (completed)"
                                   : "the vote (completed)");
    else if (t.taken >= 0 && t.piece.supported >= 0)
        third += "try " + str(t.taken) + " (cost " + str(t.piece.tried_cost) + ") over try "
            + str(t.piece.supported) + " with the most support (cost " + str(t.piece.supported_cost) + ")";
    else if (t.taken >= 0)
        third += "try " + str(t.taken) + ", cost " + str(t.piece.tried_cost)
            + (t.piece.confident ? ", the cheapest valid cube" : "");
    else
        third += "no valid try; the piece cube would complete it only when confident and when every facelet "
                 "fits";
    return third;
}

// The piece reading's lines beside its net (differ: the facelets unlike
// the cube shown above).
std::vector<std::string> piece_lines(const scan_analysis& a, int differ)
{
    const piece_read& p = a.pieces;
    const scan_verdict& v = a.verdict;
    // The result is five lines in a fixed order; only the third has alternative forms, for a cube
    // taken by the tries, a confirmed piece cube, or neither.
    std::vector<std::string> lines;
    // Each failed check adds its words with a blank in front, and a comma from the second on, so "
    // a flipped edge, two pieces exchanged" loses just its first character below. solvable() must
    // be false only when one of these checks failed, because substr(1) of an empty string throws.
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
    // The veto is judged by the margin and not by the cost alone: a tried cube of cost 120 beside
    // a piece cube of 90 is shown as 30 over.
    if (v.piece.tried >= 0 || v.vetoed)
        lines.push_back("the cube the tries take before the third scan, try " + str(v.piece.tried) + ": cost "
            + str(v.piece.tried_cost) + ", " + str(v.piece.tried_cost - p.cost)
            + " over the piece cube; veto (" + str(piece_rule.doubt) + " over, from a confidence of "
            + str(piece_rule.veto) + "): " + (v.vetoed ? "FIRED, the daemon answers 7" : "not fired"));
    else if (v.confirmed)
        lines.push_back(
            "the tries take no cube before the third scan; the piece reading confirms its own (from "
            + str(piece_rule.confirm) + ")");
    else
        lines.push_back(
            "the tries take no cube before the third scan: nothing to veto, nothing to confirm (from "
            + str(piece_rule.confirm) + ")");
    lines.push_back(third_by_pieces(a));
    lines.push_back("worst facelet: " + str(v.piece.misfit)
        + " over the colour it reads nearest (the piece cube is taken only up to " + str(piece_rule.fit)
        + "); ringed: facelets unlike the cube shown above");
    return lines;
}

// The piece reading: its net, its cost beside that of the cube shown above,
// its confidence, and what the daemon makes of it.
void piece_band(std::string& o, const scan_analysis& a)
{
    text(o, 20, piece_top + 16, "The piece reading: whole pieces, a second opinion", "h");
    // The net is drawn first because it yields the count of differing facelets that the text
    // needs.
    const int differ = piece_net(o, a);
    const std::vector<std::string> lines = piece_lines(a, differ);
    // The lines are 18 apart and are not wrapped, so a longer wording in piece_lines has to fit to
    // the right of the net as it is.
    for (size_t l = 0; l < lines.size(); l++)
        text(o, piece_text, piece_top + 42 + 18 * int(l), lines[l]);
}

} // namespace

// Scales each channel by that channel's largest value in the scan, so the brightest reading
// reaches 255: a red of 165 under a maximum of 330 becomes 127, rounded down. The maxima must not
// be 0, as they are divisors. The product is taken in 64 bits so that it cannot overflow before
// the division.
void raw_paint(const scan_analysis& a, int i, int rgb[3])
{
    const int mx[3] = {a.maxima.r, a.maxima.g, a.maxima.b};
    for (int ch = 0; ch < 3; ch++)
        rgb[ch] = std::min(std::max(int(int64_t(a.raw[3 * i + ch]) * 255 / mx[ch]), 0), 255);
}

// Here measure_one, not the scan's maximum, stands for full brightness in all three channels. Half
// of it paints as 127, and anything above it or below 0 is clamped.
void cal_paint(const scan_analysis& a, int i, int rgb[3])
{
    const int v[3] = {a.cr[i], a.cg[i], a.cb[i]};
    for (int ch = 0; ch < 3; ch++)
        rgb[ch] = std::min(std::max(int(int64_t(v[ch]) * 255 / measure_one), 0), 255);
}

// Builds the document as one string to which every part appends its markup. The analysis is only
// read, so the same input gives the same page.
std::string page(const scan_source& s, const scan_analysis& a)
{
    std::string title = s.file;
    if (s.scan_no)
        title += ", scan " + str(s.scan_no) + " (line " + str(s.line) + ")";
    std::string o;
    page_head(o, title);
    // The outcome is repeated on the body as attributes, with flags as 0 or 1 and a missing try as
    // its negative index, so a test can read it without searching the drawing.
    o += "<body data-first-valid=\"" + str(a.first_valid) + "\" data-next-valid=\"" + str(a.next_valid)
        + "\" data-refused=\"" + (a.refused ? "1" : "0") + "\" data-shown=\"" + str(a.shown)
        + "\" data-differs=\"" + str(a.differs) + "\" data-vetoed=\"" + (a.verdict.vetoed ? "1" : "0")
        + "\" data-third-vetoed=\"" + (a.third.vetoed ? "1" : "0") + "\" data-piece-filled=\""
        + (a.third.completed ? "1" : "0") + "\" data-piece-cost=\"" + str(a.pieces.cost)
        + "\" data-piece-gap=\"" + str(a.pieces.gap) + "\" data-piece-confident=\""
        + (a.verdict.piece.confident ? "1" : "0") + "\" data-shown-cost=\"" + str(a.shown_cost)
        + "\" data-tried-cost=\"" + str(a.verdict.piece.tried_cost) + "\" data-decided=\""
        + decided_name(decider_of(a.verdict)) + "\" data-third-decided=\"" + decided_name(decider_of(a.third))
        + "\" data-page-width=\"" + str(page_width) + "\" data-page-height=\"" + str(page_height) + "\">\n";
    // The viewBox has the same size as the drawing, so one unit is one CSS pixel. With the margins
    // set to 0 in the style sheet, the data-px and data-py of the elements are therefore places on
    // the page itself.
    o += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + str(page_width) + "\" height=\""
        + str(page_height) + "\" viewBox=\"0 0 " + str(page_width) + " " + str(page_height) + "\">\n";
    // Later parts would paint over earlier ones where they overlap. The problems and the tries
    // share the band that starts at row2_top, side by side, so the problems' wrap width must keep
    // them left of the table.
    verdict_block(o, s, a, title);
    nets(o, a);
    problems(o, a);
    tries(o, a);
    class_plots(o, a);
    piece_band(o, a);
    // Closes the svg and body opened here and the html element opened in page_head.
    o += "</svg>\n</body>\n</html>\n";
    return o;
}

} // namespace scanview
