// Face-letter notation of turn lists: F D B U R L (faces 0..5), each
// optionally followed by ' (anticlockwise) or 2 (half turn), separated by
// blanks; the form other solvers read and write too. The log and the
// stand-in robot write move lists in it.
#pragma once

#include <cstring>

#include "cube/cube.h"

// Turns c by the list in text, left to right, touching neither its move list
// nor its colours; false at the first bad token (c then holds the turns
// before it). Stops at the end of the string or of the line.
inline bool apply_turns(const char* text, cube& c)
{
    const auto blank = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\r'; };
    for (const char* p = text; *p && *p != '\n';) {
        if (blank(*p)) {
            p++;
            continue;
        }
        const char* f = strchr(face_letters, *p);
        if (!f)
            return false;
        p++;
        int r = 1;
        if (*p == '\'') {
            r = -1;
            p++;
        } else if (*p == '2') {
            r = 2;
            p++;
        }
        if (*p && *p != '\n' && !blank(*p))
            return false;
        c.rot(int(f - face_letters), r);
    }
    return true;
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
