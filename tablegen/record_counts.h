// How many records of each length the move tables of stages 1..3 hold: the
// generator refuses to write a table that differs, and the tests count the
// committed tables against the same figures.
#pragma once

// record_counts[s][n]: records of n moves in the table of stage s.
constexpr int max_record_length = 16;
constexpr int record_counts[4][max_record_length + 1] = {
    {},
    {0, 6, 30, 158, 863, 4206, 16056, 36126, 25576, 1650},
    {0, 0, 0, 12, 20, 53, 392, 1437, 4045, 11100, 12699, 2621, 20},
    {0, 3, 0, 0, 0, 0, 16, 88, 200, 394, 1102, 3470, 9807, 20505, 20768, 5630, 224},
};
