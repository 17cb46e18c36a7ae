// The cube: the colour state of a 3x3x3 cube plus a list of recorded turns.
//
// facelet[f][k] holds a colour index 0..5 at position k (0..7) of face f; a
// colour is the number of the face whose centre shows it, so centres are not
// stored and a cube is solved when every facelet of face f holds f.
// clr[c] is the display letter of colour c (set by the colour classification).
// The move list holds mv_n (0..100) turns: faces in mv_f, turns in mv_r as
// 1 (clockwise quarter turn seen from outside), 2 (half) or -1 (anticlockwise).
// The list never holds two consecutive turns of one face, nor a face on both
// sides of a run of turns of its opposite face. On the cube that receives a
// whole-cube solve, mv_n = max_int means "no solution yet".
// A cube is a plain value: copy it freely.
//
// Naming key. The system's short names, once (the headers give details):
//   F D B U R L   faces 0..5 (n_faces); cube/face_map.h has the neighbours
//   fmap, rmap    a whole-cube rotation (remap): reference face to cube face,
//                 and back; cube/remap.h
//   cm, crm       the geometry (cube_map) and its 24 rotations in 8 groups of
//                 3 (crm_entry); cube/cube_map.h
//   clr           colour: clr[c] is colour c's letter
//   mv            move: mv_n moves, faces mv_f, turns mv_r (1, 2, -1);
//                 a move code is 3 * face + turn code (cube/move_code.h)
//   sm            the stage plan (solve_map): per stage its slots; cn / en
//                 corner / edge slot counts, sz the number of stage states,
//                 cp0..cp2 / ep0, ep1 a slot's faces; solver/solve_map.h
//   cube_idx      a stage's state as one index 0..sz-1; solver/cube_idx.h
//   mt, mtb, mtd  the packed move tables of stages 1..3: views (mtab), record
//                 widths, data; solver/mtab.h
//   bt, btab      the breadth table of the last five stage-0 moves;
//                 solver/btab.h. banalyse fills it, bsolve reads it
//   sc_*          the current scan's per-reading measures in colour/colour.h:
//                 sc_r/g/b calibrated channels, sc_h hue, sc_s chroma, sc_l
//                 lightness, sc_sl saturation, sc_clr the colour given
//   clr_ord, clr_map, clr_chr  the classification's sort order, colour to
//                 face, face to letter (colour/colour.h)
//   f, g, h       faces; r, t turns; k, m move codes or crm entries; d depth
#pragma once

#include <cstdint>
#include <limits>

#include "cube/cube_map.h"
#include "cube/move_code.h"

struct remap;

struct cube {
    static constexpr int max_moves = 100;
    static constexpr int32_t no_solution = std::numeric_limits<int32_t>::max();

    uint8_t facelet[n_faces][n_positions];
    char clr[n_faces];
    int32_t mv_n;
    int32_t mv_f[max_moves];
    int32_t mv_r[max_moves];
    int32_t deadline; // processor-clock time at which a timed solve may stop
    bool stop_first; // stop the whole-cube search at the first solution

    // Solved facelets, empty move list; clr and deadline are left unset.
    cube();

    // Facelet accessors; f0 and f1 must be adjacent faces.
    int edge(int f0, int f1) const { return facelet[f0][cm.edge(f0, f1)]; }
    void set_edge(int f0, int f1, int c) { facelet[f0][cm.edge(f0, f1)] = uint8_t(c); }
    int corner(int f0, int f1) const { return facelet[f0][cm.corner(f0, f1)]; }
    void set_corner(int f0, int f1, int c) { facelet[f0][cm.corner(f0, f1)] = uint8_t(c); }

    // Turns face f by r & 3 quarter turns clockwise (r & 3 must not be 0).
    // Changes the facelets only, never the move list.
    void rot(int f, int r);
    // Records a turn of face f by r, merging it with an earlier turn of f
    // across turns of the opposite face; a turn that cancels is removed.
    // Never touches the facelets.
    void add_move(int f, int r);

    void copy_state(const cube& c); // facelet and clr
    void copy_moves(const cube& c); // mv_n and the first mv_n moves
    bool solved() const; // every facelet of face f holds f

    // Text rendering on standard output (cube/render.cpp).
    void display_line(int f, int row) const; // one row of a face, 5 characters, no line end
    void display() const; // the cube as a 9-line net
    void display_moves(const char* s) const; // s, then the move list in face-letter notation

    // Scramble and validity checks (solver/scramble.cpp, cube/valid_pieces.cpp).
    // scramble: a random reachable state, with the turns that make it from
    // solved as the move list (rand(), seeded by the caller).
    // valid_pieces: 1 when every edge and corner piece is there once, the
    // right way round, else 0. It may repair up to two facelets on the way: a
    // corner that shows red and orange as its mirror image gets the facelet
    // that must be there, so the facelets can change even when it gives 0.
    // valid_positions: 1 when turns can reach the state from solved, else 0;
    // 0 for a cube without every piece, which is never solved.
    // all_pieces: every piece there once, the right way round, as the
    // facelets stand (valid_pieces without its repairs); the searches need it
    // and refuse a cube without it. edges_whole: the same for the edges alone.
    // scramble and valid_positions solve with a budget of 0, so both need the
    // start-up tables, as solve does.
    void scramble();
    int valid_pieces();
    int valid_positions() const;
    bool all_pieces() const;
    bool edges_whole() const;

    // Start-up analysis filling the breadth table (solver/btab.cpp).
    void banalyse(int depth);

    // Searches (solver/search.cpp, solver/stage_search.cpp); they need the
    // start-up tables (prepare_record_tables, then banalyse(5)).
    // Entry point: the move list becomes the best solution found within ms of
    // processor time (0: stop at the first); the facelets stay. A cube
    // without every piece (all_pieces) gets an empty list at once: the
    // searches assume each piece is there once.
    void solve(int ms);
    // Deepening step, on the working cube: the stage-0 sequences that extend
    // its list to d + 1 moves, each block found completed into holder's list.
    // True when the stop rule fired: the whole search is over.
    bool solve(cube& holder, cube& scratch, int d);
    // The step's last depth (1..5) moves, steered by the breadth table, for
    // the orientation groups set in mask; true as for the step.
    bool bsolve(cube& holder, cube& scratch, int depth, unsigned mask);
    // Stage completion: appends the table records of stages s..3 (s >= 1),
    // in the frame of rm; true when the list then holds at most limit moves.
    // Turns the facelets on the way but not by the last stage: a scratch cube.
    bool solve(const remap& rm, int limit, int s);
    bool symmetric() const;
    // Move-order rule of the searches: may face f be turned next? Refused
    // after a turn of f, or after its opposite face when that has the higher
    // number (looking back over a lower-numbered opposite turn).
    bool move_ok(int f) const;
    // The faces move_ok allows, bit f for face f: one look at the last turn,
    // and the general rule only for the face opposite it.
    unsigned faces_ok() const;
};

// dst takes src's state seen through rm: facelet values are translated by
// rmap and the letters move with their faces. dst's move list is untouched.
// The rescans of a tilted cube line up through it.
void remap_copy(cube& dst, const cube& src, const remap& rm);

// Inline: faces_ok asks it at every node of the searches.
inline bool cube::move_ok(int f) const
{
    CHECK_FACE(f);
    for (int i = mv_n - 1; i >= 0; i--) {
        int g = mv_f[i];
        CHECK_FACE(g);
        if (g != f && g != opposite(f))
            return true; // an adjacent face
        if (g == f || g > f)
            return false;
        // the lower-numbered opposite face: look at the turn before it
    }
    return true;
}

inline unsigned cube::faces_ok() const
{
    if (mv_n == 0)
        return all_faces;
    const int a = mv_f[mv_n - 1];
    CHECK_FACE(a);
    const int o = opposite(a);
    // After a turn of a, the adjacent faces are allowed and a is not; its
    // opposite only when it has the higher number and the turn before allows it.
    unsigned ok = all_faces & ~(1u << a) & ~(1u << o);
    if (o > a && move_ok(o))
        ok |= 1u << o;
    return ok;
}

// Inline: the searches record a move at every node and every stage move.
inline void cube::add_move(int f, int r)
{
    CHECK_FACE(f);
    CHECK((r & 3) != 0);
    int i = mv_n;
    while (i > 0) {
        int g = mv_f[i - 1];
        if (g != f && g != opposite(f))
            break; // an adjacent turn does not commute: append
        i--;
        if (g == f) {
            int t = reduce_turn(mv_r[i] + r);
            if (t != 0) {
                mv_r[i] = t;
            } else {
                // The searches remove the last entry; only a merge behind
                // opposite-face turns leaves a tail (of at most one entry).
                mv_n--;
                for (int k = i; k < mv_n; k++) {
                    mv_f[k] = mv_f[k + 1];
                    mv_r[k] = mv_r[k + 1];
                }
            }
            return;
        }
        // g is opposite f: the turns commute, look further back
    }
    CHECK(mv_n < max_moves);
    mv_f[mv_n] = f;
    mv_r[mv_n] = reduce_turn(r);
    mv_n++;
}
