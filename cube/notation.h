// Face-letter notation of one turn, as the log and the stand-in robot write
// move lists: the face's letter (F D B U R L), then "2" for a half turn or "'"
// for an anticlockwise quarter turn, nothing for a clockwise one.
#pragma once

#include "cube/check.h"
#include "cube/face_map.h"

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
