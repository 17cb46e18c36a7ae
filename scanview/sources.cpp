// Reading scans from scan files and daemon logs: the 162 raw readings of
// each, and what a log says about it.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "cube/read_int.h"
#include "scanview/scan_view.h"

namespace scanview {

namespace {

// A string shorter than the prefix compares unequal, so an empty line matches none of the prefixes
// used here.
bool starts(const std::string& s, const char* prefix)
{
    return s.compare(0, strlen(prefix), prefix) == 0;
}

bool read_lines(const std::string& path, std::vector<std::string>& lines, std::string& why)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = "cannot open the file";
        return false;
    }
    for (std::string l; std::getline(in, l);) {
        // getline has already taken the '\n', but a '\r' from CRLF line ends must go too: the
        // parsers below accept nothing after the last bracket.
        while (!l.empty() && (l.back() == '\r' || l.back() == '\n'))
            l.pop_back();
        lines.push_back(l);
    }
    // The normal end of the file does not set badbit, so this catches read errors alone.
    if (in.bad()) {
        why = "cannot read the file";
        return false;
    }
    return true;
}

// "Face: f [r,g,b]...[r,g,b]": face f's nine readings, as set_colors prints them.
bool parse_face_line(const std::string& l, int f, int* v)
{
    int face = -1, used = 0;
    if (sscanf(l.c_str(), "Face: %d %n", &face, &used) != 1 || face != f || used == 0)
        return false;
    const char* p = l.c_str() + used;
    for (int k = 0; k < 9; k++) {
        int n = 0;
        // %n is not counted in the result, so "[1,2,3" without its bracket still returns 3, with n
        // left at 0. Otherwise n is the length of the group just read.
        if (sscanf(p, "[%d,%d,%d]%n", &v[3 * k], &v[3 * k + 1], &v[3 * k + 2], &n) != 3 || n == 0)
            return false;
        p += n;
    }
    return *p == 0;
}

bool parse_wbal(const std::string& l, rgb_t& cal)
{
    int n = 0;
    // Without the closing bracket n stays 0 and l.c_str()[0] is the 'W', so the line is refused.
    // cal may be partly written even then.
    return sscanf(l.c_str(), "WBAL: [%d,%d,%d]%n", &cal.r, &cal.g, &cal.b, &n) == 3 && l.c_str()[n] == 0;
}

// The six face lines from lines[at]: 162 values. False when any is damaged.
bool parse_block(const std::vector<std::string>& lines, size_t at, int* raw)
{
    if (at + 6 > lines.size())
        return false;
    // Face f fills 27 values from raw[27 * f], so face 2 starts at 54.
    for (int f = 0; f < n_faces; f++)
        if (!parse_face_line(lines[at + f], f, raw + 27 * f))
            return false;
    return true;
}

} // namespace

bool looks_like_scan(const std::string& path)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return false;
    int ch;
    do
        ch = fgetc(f);
    while (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '\f' || ch == '\v');
    fclose(f);
    // An empty file leaves ch at EOF and so passes for a log, as does one that cannot be opened;
    // read_log then gives the reason.
    return (ch >= '0' && ch <= '9') || ch == '-' || ch == '+';
}

bool read_scan_file(const std::string& path, scan_source& s, std::string& why)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) {
        why = "cannot open the file";
        return false;
    }
    s.file = path;
    int n = 0;
    while (n < n_scan_values && read_int(f, s.raw[n]))
        n++;
    // When the count is short, one more character picks the message: after 160 numbers, EOF
    // reports an end after 160, anything else blames number 161.
    const int next = n < n_scan_values ? fgetc(f) : 0;
    fclose(f);
    if (n == n_scan_values)
        return true;
    if (next == EOF)
        why = "a scan holds 162 numbers; this one ends after " + std::to_string(n);
    else
        why = "number " + std::to_string(n + 1) + " of the 162 is not a number that fits an int";
    return false;
}

bool read_log(const std::string& path, std::vector<scan_source>& scans, std::string& why)
{
    std::vector<std::string> lines;
    if (!read_lines(path, lines, why))
        return false;
    int finished = 0; // scan commands finished before the current line
    // The caller's vector may already hold scans, so success is judged by its growth.
    size_t found = scans.size();
    for (size_t i = 0; i < lines.size(); i++) {
        const std::string& l = lines[i];
        if (starts(l, "Scan error?") || starts(l, "Moves: "))
            finished++;
        // Raw readings are the six face lines printed without a calibration,
        // so with no WBAL line before them.
        if (!starts(l, "Face: 0 ") || (i > 0 && starts(lines[i - 1], "WBAL:")))
            continue;
        scan_source s;
        s.file = path;
        s.line = int(i) + 1;
        s.scan_no = finished + 1;
        if (!parse_block(lines, i, s.raw)) {
            why = "the readings at line " + std::to_string(i + 1) + " are incomplete or damaged";
            return false;
        }
        // A calibrated block is a WBAL line and six face lines: for i = 10 the WBAL lines are
        // expected at 16, 23, 30 and 37.
        size_t j = i + 6;
        int n_cal = 0;
        while (n_cal < 4 && j + 7 <= lines.size() && parse_wbal(lines[j], s.log_cal[n_cal])) {
            j += 7;
            n_cal++;
        }
        s.have_log_cal = n_cal == 4;
        // The log's own words before the readings, past the BRIGHT line.
        for (size_t k = i; k-- > 0 && k + 3 > i;)
            if (!starts(lines[k], "BRIGHT:")) {
                // k reaches back to i - 2 at most. The nearest line that is not BRIGHT decides: if
                // it is other output of the daemon, verdict_line stays empty.
                if (!starts(lines[k], "Face: ") && !starts(lines[k], "Valid") && !starts(lines[k], "WBAL:")
                    && !starts(lines[k], "Moves: ") && !starts(lines[k], "Scan error?"))
                    s.verdict_line = lines[k];
                break;
            }
        // Stopping at the next raw block keeps a scan without an answer from taking the following
        // scan's. i does not move, so the outer loop still counts the answer line.
        for (size_t k = i + 6; k < lines.size(); k++) {
            if (starts(lines[k], "Face: 0 ") && !starts(lines[k - 1], "WBAL:"))
                break;
            if (starts(lines[k], "Scan error?") || starts(lines[k], "Solved")
                || starts(lines[k], "Cube error?")) {
                s.answer = lines[k];
                break;
            }
        }
        scans.push_back(s);
        // With the loop's own i++ this lands on the line after the six faces.
        i += 5;
    }
    if (scans.size() == found) {
        why = "no scan with its raw readings in this log (a log holds them for a scan that no try made "
              "valid, a doubtful one and one the piece reading vetoed, not for a scan taken)";
        return false;
    }
    return true;
}

} // namespace scanview
