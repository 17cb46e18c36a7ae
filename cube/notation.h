// Face-letter notation of turn lists: F D B U R L (faces 0..5), each
// optionally followed by ' (anticlockwise) or 2 (half turn), with or without
// white space between turns ("R U2 R'" or "RU2R'"); the form other solvers
// read and write too. The log and the stand-in robot write move lists in it,
// with blanks; the state files and the stand-in robot's arguments are read
// with the one reader below.
#pragma once

#include <cctype>
#include <cstddef>
#include <cstring>

#include "cube/cube.h"

// Reads the turn list in text[0..n), left to right, calling each(face, turn)
// (turn 1, 2 or -1) for every turn as it is read. Returns n when the whole
// text is turns and white space, else the index of the first character that
// is neither (a suffix with no face letter before it included): the turns
// before it have been handed to each.
template <class Each> inline size_t read_turns(const char* text, size_t n, Each each)
{
    for (size_t i = 0; i < n; i++) {
        const char ch = text[i];
        if (isspace(uint8_t(ch)))
            continue;
        const char* f = ch ? strchr(face_letters, ch) : nullptr;
        if (!f)
            return i;
        int r = 1;
        if (i + 1 < n && (text[i + 1] == '\'' || text[i + 1] == '2'))
            r = text[++i] == '2' ? 2 : -1;
        each(int(f - face_letters), r);
    }
    return n;
}

// Turns c by the list in text up to the end of the string or of the line,
// touching neither its move list nor its colours; false at the first
// character that is not notation (c then holds the turns before it).
inline bool apply_turns(const char* text, cube& c)
{
    const size_t n = strcspn(text, "\n");
    return read_turns(text, n, [&c](int face, int turn) { c.rot(face, turn); }) == n;
}

// One turn as written: the face's letter, then "2" for a half turn or "'"
// for an anticlockwise quarter turn, nothing for a clockwise one.
struct move_name {
    char text[3]; // letter, suffix or NUL, NUL
};

// face 0..5, turn 1, 2, -2 or -1; anything else is a programming error.
inline move_name name_of_move(int face, int turn)
{
    CHECK_FACE(face);
    move_name m = {{face_letters[face], '\0', '\0'}};
    switch (turn) {
    case 1:
        break;
    case 2:
    case -2:
        m.text[1] = '2';
        break;
    case -1:
        m.text[1] = '\'';
        break;
    default:
        CHECK(!"turn is 1, 2, -2 or -1");
    }
    return m;
}
