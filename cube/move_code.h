// Turns and move codes. A turn is 1 (clockwise quarter turn seen from
// outside), 2 (half turn) or -1 (anticlockwise), as cube::rot takes it. A
// move code is one face turn as one number 0..17: 3 * face + turn code, with
// turn code 0 for +1, 1 for a half turn, 2 for -1. The packed move tables,
// the breadth table and the table generator all use this order.
#pragma once

#include <cstdint>

constexpr int n_move_codes = 18;

// Turn code of a turn, from its two low bits: 1 -> 0, 2 and -2 -> 1, -1 -> 2.
constexpr int turn_code(int turn)
{
    return (turn & 3) - 1;
}
// Turn of a turn code (0..2): 0 -> +1, 1 -> 2, 2 -> -1.
constexpr int code_turn(int code)
{
    return ((code + 2) & 3) - 1;
}

constexpr int n_turn_codes = 3; // turn codes 0..2 per face

// The move code of a face and a turn code.
constexpr int move_of_code(int face, int code)
{
    return n_turn_codes * face + code;
}
constexpr int move_code(int face, int turn)
{
    return move_of_code(face, turn_code(turn));
}
constexpr int move_face(int m)
{
    return m / n_turn_codes;
}
constexpr int move_turn_code(int m)
{
    return m % n_turn_codes;
}
constexpr int move_turn(int m)
{
    return code_turn(move_turn_code(m));
}
// The move that undoes move m: the same face, turn code 2 - code.
constexpr int inverse_move(int m)
{
    return move_of_code(move_face(m), 2 - move_turn_code(m));
}

// Any number of clockwise quarter turns as the turn it makes: -1, 1 or 2, or
// 0 when it makes none.
constexpr int reduce_turn(int quarters)
{
    return ((quarters + 1) & 3) - 1;
}

// Face, turn and turn code of every move code, as tables: the searches'
// inner loops look them up instead of dividing.
struct move_split {
    int8_t face[n_move_codes], turn[n_move_codes], code[n_move_codes];
    constexpr move_split()
        : face()
        , turn()
        , code()
    {
        for (int m = 0; m < n_move_codes; m++) {
            face[m] = int8_t(move_face(m));
            turn[m] = int8_t(move_turn(m));
            code[m] = int8_t(move_turn_code(m));
        }
    }
};
inline constexpr move_split move_parts;
