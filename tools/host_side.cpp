/*
 * Talks to a solver through small text files in a shared directory, and converts move sequences to
 * and from text. A command goes out as a decimal number in the command file, and the response is
 * awaited in that same file, told apart by being odd. Commands must therefore be even, and any
 * data file has to be written before the command that refers to it.
 */
#include "tools/host_side.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "cube/face_map.h"
#include "cube/read_int.h"

namespace host_side {

std::string path(const std::string& dir, const char* file)
{
    return dir.empty() ? std::string(file) : dir + "/" + file;
}

// Buffered bytes may reach the file only at fclose, so its result counts too. It is called first
// so that the file is closed even after a short write.
bool write_file(const std::string& file, const std::string& bytes)
{
    FILE* f = fopen(file.c_str(), "w");
    if (!f)
        return false;
    const bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && ok;
}

// A file that cannot be opened gives false and leaves bytes as it was; an empty one gives true and
// no bytes.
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

// On an error, why gives the position counted from 1, and moves keeps what was parsed before it.
bool parse_moves(const std::string& text, std::vector<move>& moves, std::string& why)
{
    moves.clear();
    for (size_t i = 0; i < text.size(); i++) {
        const char c = text[i];
        if (isspace(uint8_t(c)))
            continue;
        const char* p = strchr(face_letters, c);
        // strchr also finds the terminating zero, so a zero character needs its own test.
        if (!p || c == '\0') {
            why = std::string("not a face letter (F D B U R L): '") + c + "' at " + std::to_string(i + 1);
            return false;
        }
        move m {int(p - face_letters), 1};
        if (i + 1 < text.size() && (text[i + 1] == '\'' || text[i + 1] == '2'))
            m.turn = text[++i] == '2' ? 2 : -1;
        moves.push_back(m);
    }
    return true;
}

std::string format_moves(const std::vector<move>& moves)
{
    std::string s;
    for (const move& m : moves) {
        if (!s.empty())
            s += ' ';
        s += face_letters[m.face];
        if (m.turn == 2)
            s += '2';
        else if (m.turn == -1)
            s += '\'';
    }
    return s;
}

// With the faces in the order F D B U R L, "R U'" becomes 2, 4, 1, 3, -1, each followed by a
// carriage return.
std::string pattern_data(const std::vector<move>& moves)
{
    std::string s = std::to_string(moves.size()) + "\r";
    for (const move& m : moves)
        s += std::to_string(m.face) + "\r" + std::to_string(m.turn) + "\r";
    return s;
}

bool write_command(const std::string& dir, int code)
{
    return write_file(path(dir, cmd_file), std::to_string(code) + "\r");
}

// An unreadable file or one without a number gives 0, which is even and so keeps wait_response
// polling.
int read_command(const std::string& dir)
{
    std::string text;
    if (!read_file(path(dir, cmd_file), text))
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
        if (v & 1)
            return v;
        // Checked after the read, so even a timeout of 0 looks once.
        if (std::chrono::steady_clock::now() >= end)
            return no_response;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

int send_command(const std::string& dir, int code, int timeout_ms)
{
    if (!write_command(dir, code))
        return no_response;
    return wait_response(dir, timeout_ms);
}

} // namespace host_side
