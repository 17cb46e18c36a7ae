// The piece reading of a scan: a second opinion beside the tries that reads
// whole pieces instead of ranking facelets one at a time.
//
// Each reading becomes three fixed-point features: chromaticity r/s and g/s
// (s = r + g + b, 4096 = 1.0) and log-lightness (256 per doubling of s) less
// the mean of its place class (centres, edge facelets, corner facelets), which
// takes out the brightness that depends on where a facelet sits. The six
// centres give a first anchor for each colour (colour f = face f's centre);
// then the 12 edge places get the 12 edge pieces and the 8 corner places the
// 8 corner pieces, each piece in its best orientation, by a minimum-cost
// assignment over summed colour distances; the anchors are refitted from that
// cube (mean of the nine facelets of each colour, spread pooled over the six)
// and the assignment repeated until the cube stops changing. Every piece is
// present exactly once by construction; flips, twists and the permutation
// parity are checked apart.
//
// Integer arithmetic only (the brick has no floating-point unit), no
// allocation. Any int readings are accepted: absurd ones (negative, huge,
// all zero) only give a high cost or a low confidence.
#pragma once

#include <cstdint>

#include "cube/cube.h"
#include "cube/readings.h" // the readings' order

// The cost of a squared pooled standard deviation in one feature; a facelet's
// distance to a colour sums its three features and is capped at
// piece_facelet_cap, so a cube's cost stays below 48 * 2^16.
constexpr int piece_var_cost = 8;
constexpr int piece_facelet_cap = 1 << 16;

constexpr int piece_edges = n_edges; // 12
constexpr int piece_corners = n_corners; // 8

// Where the pieces sit, as reading indexes 9 * face + position. An edge
// place's first facelet is on its reference face (U or D, else F or B); a
// corner place's three run clockwise (seen from outside) from its facelet on
// U or D. Piece j is the one that belongs in place j: its colours are the
// faces of place j's facelets, in the same order. Built from the neighbour
// table at compile time.
struct piece_geometry {
    uint8_t edge_at[piece_edges][2];
    uint8_t corner_at[piece_corners][3];
};
extern const piece_geometry pg;

// A cube as pieces: place q holds edge piece edge[q] with flip[q] (1: its
// first colour on the place's second facelet) and corner piece corner[q]
// with twist[q] (the facelet, 0..2, that shows the piece's first colour).
struct piece_perm {
    int8_t edge[piece_edges], flip[piece_edges];
    int8_t corner[piece_corners], twist[piece_corners];
};

// The pieces of a cube's facelets; false when some place shows colours that
// are no piece in any orientation, or a piece appears twice (p is then
// partly filled). Facelet values outside 0..5 are no piece.
bool pieces_of(const uint8_t (&facelet)[n_faces][n_positions], piece_perm& p);
// The facelets of a piece_perm whose entries are in range (0..11 and 0..1,
// 0..7 and 0..2).
void facelets_of(const piece_perm& p, uint8_t (&facelet)[n_faces][n_positions]);

// Whether turns can reach a cube with every piece once: an even number of
// flipped edges, twists summing to 0 mod 3, the edge and corner permutations
// of the same parity.
struct piece_checks {
    bool flip, twist, parity;
    bool all() const { return flip && twist && parity; }
};
piece_checks check_pieces(const piece_perm& p);

// A scan read by pieces. Costs are in units of 1 / piece_var_cost squared
// standard deviation, summed over the 48 non-centre facelets.
struct piece_read {
    // The piece cube: the minimum-cost assignment, colour f = face f's centre
    // (the `cube` convention), and its cost.
    uint8_t facelet[n_faces][n_positions];
    int cost;
    piece_checks checks; // of the piece cube
    // The cheapest solvable cube found near it (orientations refitted, for a
    // parity fault also one pair of pieces exchanged); the piece cube itself
    // when that is solvable.
    uint8_t fixed[n_faces][n_positions];
    int fixed_cost;
    // Confidence: the cost gap (>= 0) from the piece cube to the next-best
    // whole cube, over every cube that forbids one chosen pairing of a piece
    // with a place and every cube with one piece flipped or twisted. So
    // every other cube with each piece once costs at least cost + gap.
    int gap;
    int rounds; // assignments made, 1..piece_max_rounds
    // The model the piece cube was read with: distance of each reading to
    // each colour (centres included, though no cost counts them).
    int dist[n_readings][n_faces];

    bool solvable() const { return checks.all(); }
};
constexpr int piece_max_rounds = 5;

// Reads the 54 readings (indexes 9 * face + position, centre at 8) by pieces.
void read_by_pieces(piece_read& p, const int* red, const int* green, const int* blue);
// The same on the raw readings of the current scan (r, g, b of colour.h).
void read_by_pieces(piece_read& p);

// The cost of any cube's facelets under the model of p; a facelet outside
// 0..5 costs piece_facelet_cap. For the piece cube this is p.cost.
int piece_cost(const piece_read& p, const uint8_t (&facelet)[n_faces][n_positions]);
inline int piece_cost(const piece_read& p, const cube& c)
{
    return piece_cost(p, c.facelet);
}
