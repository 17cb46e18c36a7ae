// Face-letter notation of turn lists: F D B U R L (faces 0..5), each
// optionally followed by ' (anticlockwise) or 2 (half turn), separated by
// blanks; the form other solvers read and write too.
#pragma once

#include <cstring>

#include "cube/cube.h"

// Turns c by the list in text, left to right, touching neither its move list
// nor its colours; false at the first bad token (c then holds the turns
// before it). Stops at the end of the string or of the line.
inline bool apply_turns(const char* text, cube& c)
{
    static const char faces[] = "FDBURL";
    const auto blank = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\r'; };
    for (const char* p = text; *p && *p != '\n';) {
        if (blank(*p)) {
            p++;
            continue;
        }
        const char* f = strchr(faces, *p);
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
        c.rot(int(f - faces), r);
    }
    return true;
}
