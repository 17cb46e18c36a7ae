// One fuzz input through the cube model's checks and the whole-cube search:
// the state named by the input, through valid_pieces, valid_positions and
// short solves, with what each of them promises checked (fuzz_entry.h).
#include <cstring>

#include "colour/decide.h"
#include "cube/check.h"
#include "cube/cube.h"
#include "fuzz/fuzz_entry.h"

namespace {

constexpr int n_stored = 48; // 6 faces * 8 facelets
constexpr int n_with_centres = 54; // 6 faces * 9 readings, centre last

// A byte as a facelet value: "0".."5" give 0..5, every other byte a value
// above 5, which the checks must refuse without reading a table with it.
uint8_t value_of(uint8_t ch)
{
    return uint8_t(ch - '0');
}

// The state the input names, or false when it names none: fewer than 48
// bytes, or centres that are not six different colours. 48 to 53 bytes are
// the stored facelets, 54 or more the readings with centres (the rest of the
// input plays no part). With centres, a facelet's colour becomes the face
// whose centre shows it, and the letters follow the centres, as a scan
// leaves them.
bool cube_of(const uint8_t* data, size_t size, cube& c)
{
    c = cube();
    if (size < n_stored)
        return false;
    if (size < n_with_centres) {
        memcpy(c.clr, clr_letters, n_colours);
        for (int f = 0; f < n_faces; f++)
            for (int k = 0; k < n_positions; k++)
                c.facelet[f][k] = value_of(data[8 * f + k]);
        return true;
    }
    int face_of[n_faces] = {-1, -1, -1, -1, -1, -1}; // of each colour, by its centre
    for (int f = 0; f < n_faces; f++) {
        const uint8_t v = value_of(data[9 * f + 8]);
        if (v > 5 || face_of[v] >= 0)
            return false;
        face_of[v] = f;
        c.clr[f] = clr_letters[v];
    }
    for (int f = 0; f < n_faces; f++)
        for (int k = 0; k < n_positions; k++) {
            const uint8_t v = value_of(data[9 * f + k]);
            c.facelet[f][k] = v > 5 ? v : uint8_t(face_of[v]);
        }
    return true;
}

bool same_facelets(const cube& a, const cube& b)
{
    return memcmp(a.facelet, b.facelet, sizeof a.facelet) == 0;
}

// Solves c within ms and checks the promises: the facelets stay; a cube
// without every piece gets an empty list; any other gets a list of real
// turns (faces 0..5, turns 1, 2, -1, at most max_moves) that solves it
// exactly when `solvable` says so.
void check_solve(const cube& c, int ms, bool solvable)
{
    cube s = c;
    s.solve(ms);
    CHECK(same_facelets(s, c));
    if (!c.all_pieces()) {
        CHECK(s.mv_n == 0);
        return;
    }
    CHECK(0 <= s.mv_n && s.mv_n <= cube::max_moves);
    cube t = c;
    for (int i = 0; i < s.mv_n; i++) {
        CHECK_FACE(s.mv_f[i]);
        CHECK(s.mv_r[i] == 1 || s.mv_r[i] == 2 || s.mv_r[i] == -1);
        t.rot(s.mv_f[i], s.mv_r[i]);
    }
    CHECK(t.all_pieces()); // turns move pieces, never make or break one
    CHECK(t.solved() == solvable);
}

} // namespace

fuzz_outcome fuzz_cube(const uint8_t* data, size_t size)
{
    static cube c; // out of the stack frame: a cube is 850 bytes
    if (!cube_of(data, size, c))
        return fuzz_unreadable;
    const cube read = c;
    const bool whole = read.all_pieces();
    const bool edges = read.edges_whole();
    CHECK(!whole || edges);

    // The piece check as a scan's try makes it: it may repair up to two
    // corner facelets, and only when a piece is missing; its answer is
    // whether every piece is there after them.
    const int pieces = c.valid_pieces();
    CHECK(pieces == 0 || pieces == 1);
    CHECK(pieces == int(c.all_pieces()));
    int changed = 0;
    for (int f = 0; f < n_faces; f++)
        for (int k = 0; k < n_positions; k++)
            if (c.facelet[f][k] != read.facelet[f][k]) {
                CHECK(k % 2 == 0); // corners only
                changed++;
            }
    CHECK(changed <= 2);
    CHECK(!whole || changed == 0);
    CHECK(c.edges_whole() == edges); // edges are never repaired

    // valid_positions works on a copy; a cube without every piece is never
    // solvable; both the read and the repaired cube, as a scan asks both.
    const cube before = c;
    const int solvable = c.valid_positions();
    CHECK(same_facelets(c, before));
    CHECK(solvable == 0 || solvable == 1);
    CHECK(!solvable || pieces);
    const int read_solvable = changed > 0 ? read.valid_positions() : solvable;
    CHECK(!read_solvable || whole);

    check_solve(c, 0, solvable != 0);
    check_solve(c, 1, solvable != 0);
    if (changed > 0)
        check_solve(read, 0, read_solvable != 0);

    if (!pieces)
        return fuzz_incomplete;
    return solvable ? fuzz_solvable : fuzz_unsolvable;
}
