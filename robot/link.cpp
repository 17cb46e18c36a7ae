/*
 * Exchanges integers with the solver through two text files and converts between those integers,
 * move lists and face-letter notation. A command is sent by writing an even code over the command
 * file, which is then polled until it holds an odd value. Text read back goes through
 * parse_values, and the move list and cube report readers check counts and ranges before callers
 * index with the numbers. Nothing is remembered between calls, so the caller keeps the order: data
 * file first, then send_command, then the result.
 */
#include "robot/link.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "cube/face_map.h"
#include "cube/notation.h"
#include "cube/read_int.h"

namespace robot_link {

std::string path(const std::string& dir, const char* file)
{
    return dir.empty() ? std::string(file) : dir + "/" + file;
}

bool write_file(const std::string& file, const std::string& bytes)
{
    FILE* f = fopen(file.c_str(), "w");
    if (!f)
        return false;
    const bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first so the file is closed even after a short write. Its result counts too,
    // because buffered bytes may fail to reach the file only at that point.
    return fclose(f) == 0 && ok;
}

bool read_file(const std::string& file, std::string& bytes)
{
    FILE* f = fopen(file.c_str(), "r");
    if (!f)
        return false;
    bytes.clear();
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;)
        bytes.append(buf, n);
    fclose(f);
    return true;
}

std::vector<int> parse_values(const std::string& text)
{
    std::vector<int> values;
    FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    if (text.empty() || !f)
        return values;
    for (int v; read_int(f, v);)
        values.push_back(v);
    fclose(f);
    return values;
}

bool parse_moves(const std::string& text, std::vector<move>& moves, std::string& why)
{
    moves.clear();
    const size_t bad = read_turns(text.data(), text.size(), [&moves](int face, int turn) {
        moves.push_back({face, turn});
    });
    // The result is an index into text, equal to its size when everything was read. The message
    // counts from 1, so index 2 is reported as 3.
    if (bad == text.size())
        return true;
    why = std::string("not a face letter (F D B U R L): '") + text[bad] + "' at " + std::to_string(bad + 1);
    return false;
}

std::string format_moves(const std::vector<move>& moves)
{
    std::string s;
    for (const move& m : moves) {
        if (!s.empty())
            s += ' ';
        s += name_of_move(m.face, m.turn).text;
    }
    return s;
}

std::string pattern_data(const std::vector<move>& moves)
{
    // A single clockwise R turn gives "1\r4\r1\r", and an empty list gives just "0\r".
    std::string s = std::to_string(moves.size()) + "\r";
    for (const move& m : moves)
        s += std::to_string(m.face) + "\r" + std::to_string(m.turn) + "\r";
    return s;
}

void apply_moves(cube& c, const std::vector<move>& moves)
{
    for (const move& m : moves)
        c.rot(m.face, m.turn);
}

cube cube_of(const std::vector<move>& moves)
{
    cube c;
    for (int f = 0; f < n_faces; f++)
        c.clr[f] = face_letters[f];
    apply_moves(c, moves);
    return c;
}

void tilt(cube& c, int face_colour[n_faces])
{
    const remap& r = cm.get_remap(tilt_from, tilt_to);
    cube t = c;
    remap_copy(t, c, r);
    c.copy_state(t);
    // The new colours are gathered in a second array because writing them straight into
    // face_colour would overwrite entries that later faces still have to read.
    int fc[n_faces];
    for (int f = 0; f < n_faces; f++)
        fc[f] = face_colour[r.fmap(f)];
    for (int f = 0; f < n_faces; f++)
        face_colour[f] = fc[f];
}

uint32_t rescan_seed(uint32_t seed, int k)
{
    // Unsigned arithmetic wraps at 32 bits, and since the multiplier is odd, different k give
    // different seeds. Seed 1 with k = 1 gives 0x9e3779ba.
    return seed + uint32_t(k) * 0x9e3779b9u;
}

std::vector<move> random_moves(uint32_t seed)
{
    constexpr int n = 40;
    // xorshift32, seeded away from the zero state.
    uint32_t s = seed * 2654435761u + 0x6d2b79f5u;
    // Zero maps to itself under the shifts below, so every draw would be face 0 and the loop would
    // never get past its first move.
    if (s == 0)
        s = 1;
    auto next = [&s] {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    };
    std::vector<move> moves;
    int last = -1;
    while (int(moves.size()) < n) {
        const int face = int(next() % n_faces);
        // A repeated face costs one draw and no turn draw. Changing the number or order of draws
        // changes the cube that every seed stands for.
        if (face == last)
            continue;
        constexpr int turns[3] = {1, 2, -1};
        moves.push_back({face, turns[next() % 3]});
        last = face;
    }
    return moves;
}

bool read_move_list(const std::string& text, std::vector<move>& moves, std::string& why)
{
    moves.clear();
    const std::vector<int> v = parse_values(text);
    if (v.empty()) {
        why = "no move count";
        return false;
    }
    const int n = v[0];
    if (n < 0 || n > cube::max_moves) {
        why = "move count " + std::to_string(n) + " outside 0..100";
        return false;
    }
    // The count was bounded first, so this product stays small. Two moves need exactly 7 values;
    // extra ones are refused as well.
    if (v.size() != size_t(1 + move_values * n)) {
        why = std::to_string(v.size()) + " values for " + std::to_string(n) + " moves";
        return false;
    }
    for (int i = 0; i < n; i++) {
        const int face = v[1 + move_values * i], turn = v[2 + move_values * i];
        if (face < 0 || face >= n_faces || !(turn == 1 || turn == 2 || turn == -1)) {
            why = "move " + std::to_string(i + 1) + ": face " + std::to_string(face) + " turn "
                + std::to_string(turn);
            return false;
        }
        moves.push_back({face, turn});
    }
    // A second pass, since next_dir depends on later moves. For R 1, L 1, F -1 the R looks past
    // the opposite face L to F and wants -1, L also wants -1, and F, being last, wants 0. A half
    // turn counts as positive.
    for (int i = 0; i < n; i++) {
        int want = 0;
        for (int j = i + 1; j < n && want == 0; j++)
            if (cm.adjacent(moves[i].face, moves[j].face))
                want = moves[j].turn > 0 ? 1 : -1;
        if (v[3 + move_values * i] != want) {
            why = "move " + std::to_string(i + 1) + ": next_dir " + std::to_string(v[3 + move_values * i])
                + ", its list gives " + std::to_string(want);
            return false;
        }
    }
    return true;
}

bool read_cube_report(const std::string& text, cube_report& report, std::string& why)
{
    constexpr int max_letter_code = 127; // a letter code is 7-bit ASCII, never 0
    const std::vector<int> v = parse_values(text);
    // The size is tested first, so v[0] is read only when it exists.
    if (v.size() != size_t(cube_report_values) || v[0] != 0) {
        why = "not a cube report: " + std::to_string(v.size()) + " values"
            + (v.empty() ? "" : ", the first " + std::to_string(v[0]));
        return false;
    }
    for (int f = 0; f < n_faces; f++) {
        if (v[1 + f] < 1 || v[1 + f] > max_letter_code) {
            why = "letter code " + std::to_string(v[1 + f]);
            return false;
        }
        report.letters[f] = char(v[1 + f]);
    }
    for (int f = 0; f < n_faces; f++)
        for (int k = 0; k < n_positions; k++) {
            // The facelets follow the leading 0 and six letters: face 0 starts at index 7, and the
            // last facelet of face 5 is index 54.
            const int c = v[1 + n_faces + n_positions * f + k];
            if (c < 0 || c >= n_faces) {
                why = "facelet value " + std::to_string(c);
                return false;
            }
            report.facelet[f][k] = c;
        }
    return true;
}

bool write_command(const std::string& dir, int code)
{
    return write_file(path(dir, cmd_fname), std::to_string(code) + "\r");
}

int read_command(const std::string& dir)
{
    std::string text;
    if (!read_file(path(dir, cmd_fname), text))
        return 0;
    const std::vector<int> v = parse_values(text);
    return v.empty() ? 0 : v[0];
}

int wait_response(const std::string& dir, int timeout_ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        // An empty read is the solver's write caught between truncation and
        // value; the next poll sees the value.
        const int v = read_command(dir);
        // The bit test also accepts negative odd values. Reading before checking the deadline
        // gives at least one read even with a timeout of 0, and catches a response that arrived
        // during the last sleep.
        if (v & 1)
            return v;
        if (std::chrono::steady_clock::now() >= end)
            return no_response;
        std::this_thread::sleep_for(std::chrono::milliseconds(response_poll_ms));
    }
}

int send_command(const std::string& dir, int code, int timeout_ms)
{
    // Writing the even code also replaces the odd response left from the previous exchange, which
    // the first poll would otherwise return as the answer.
    if (!write_command(dir, code))
        return no_response;
    return wait_response(dir, timeout_ms);
}

} // namespace robot_link
