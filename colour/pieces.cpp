// The piece reading: features, the colour model and its refits, the two
// assignments, the solvability checks, the nearest solvable cube and the
// confidence.
#include "colour/pieces.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "colour/colour.h"

namespace {

constexpr int nbr_dir(int f, int g)
{
    for (int d = 0; d < 4; d++)
        if (nbr_tab[f][d] == g)
            return d;
    return -1;
}
constexpr int edge_index(int f, int g)
{
    return reading_of(f, 2 * nbr_dir(f, g) + 1);
}
constexpr int corner_index(int f, int g)
{
    return reading_of(f, (2 * nbr_dir(f, g) + 2) % n_positions);
}

constexpr piece_geometry make_geometry()
{
    piece_geometry m {};
    int e = 0, c = 0;
    // The eight edges and the eight corners of D and U, the reference face
    // first; then the four edges of F and B with R and L.
    for (int a = 1; a <= 3; a += 2)
        for (int d = 0; d < 4; d++) {
            const int f1 = nbr_tab[a][d], f2 = nbr_tab[a][(d + 1) % 4];
            m.edge_at[e][0] = uint8_t(edge_index(a, f1));
            m.edge_at[e][1] = uint8_t(edge_index(f1, a));
            e++;
            // The corner of a, f1 and the neighbour after f1, clockwise.
            m.corner_at[c][0] = uint8_t(corner_index(a, f1));
            m.corner_at[c][1] = uint8_t(corner_index(f1, f2));
            m.corner_at[c][2] = uint8_t(corner_index(f2, a));
            c++;
        }
    for (int a = 0; a <= 2; a += 2)
        for (int f1 = 4; f1 <= 5; f1++) {
            m.edge_at[e][0] = uint8_t(edge_index(a, f1));
            m.edge_at[e][1] = uint8_t(edge_index(f1, a));
            e++;
        }
    return m;
}

constexpr piece_geometry geometry = make_geometry();

// The colours a place shows, to the piece and orientation: an edge's two as
// 2 * piece + flip, a corner's three as 3 * piece + twist; -1 for no piece.
struct piece_lookup {
    int8_t edge[n_faces][n_faces];
    int8_t corner[n_faces][n_faces][n_faces];
    constexpr piece_lookup()
        : edge()
        , corner()
    {
        for (int x = 0; x < n_colours; x++)
            for (int y = 0; y < n_colours; y++) {
                edge[x][y] = -1;
                for (int z = 0; z < n_colours; z++)
                    corner[x][y][z] = -1;
            }
        for (int p = 0; p < piece_edges; p++) {
            const int a = geometry.edge_at[p][0] / 9, b = geometry.edge_at[p][1] / 9;
            edge[a][b] = int8_t(2 * p);
            edge[b][a] = int8_t(2 * p + 1);
        }
        for (int p = 0; p < piece_corners; p++) {
            int col[3] = {};
            for (int j = 0; j < 3; j++)
                col[j] = geometry.corner_at[p][j] / 9;
            // Twist t: facelet j shows colour (j - t) mod 3 of the piece.
            for (int t = 0; t < 3; t++)
                corner[col[(3 - t) % 3]][col[(4 - t) % 3]][col[(5 - t) % 3]] = int8_t(3 * p + t);
        }
    }
};
constexpr piece_lookup lookup;

int face_of(int i)
{
    return i / 9;
}

// Feature scales and the spread assumed before the first refit: about what
// a worn sensor gives, so the centres alone make a fair first model.
constexpr int chroma_one = 4096;
constexpr int max_channel = 1 << 18; // keeps chroma_one * channel in 31 bits
constexpr int n_features = 3; // r/s, g/s, log-lightness
constexpr int64_t var_prior[n_features] = {120 * 120, 120 * 120, 40 * 40};
constexpr int64_t var_floor = 64;
// A cost no assignment takes while another is open: above any 12 real costs.
constexpr int forbidden = 1 << 22;
static_assert(piece_edges * 2 * piece_facelet_cap < forbidden, "a forbidden pairing must lose");

// 256 * log2(x), truncated; 0 for x = 0. The integer part from the top bit,
// eight fraction bits by squaring the mantissa (Q16, in [1, 2)).
int log2_256(uint32_t x)
{
    if (x == 0)
        return 0;
    const int top = 31 - __builtin_clz(x);
    uint64_t m = top >= 16 ? x >> (top - 16) : uint64_t(x) << (16 - top);
    int out = top << 8;
    for (int bit = 128; bit; bit >>= 1) {
        m = (m * m) >> 16;
        if (m >= (uint64_t(2) << 16)) {
            m >>= 1;
            out |= bit;
        }
    }
    return out;
}

// 0 for a centre, 1 for an edge facelet, 2 for a corner facelet.
int place_class(int i)
{
    const int k = i % 9;
    return k == 8 ? 0 : k % 2 ? 1 : 2;
}

int clamp_channel(int v)
{
    return std::min(std::max(v, 0), max_channel);
}

struct model {
    int x[n_readings][n_features]; // features of each reading
    int mean[n_colours][n_features]; // of each colour
    int64_t w[n_features]; // piece_var_cost / variance, Q16
};

void set_weights(model& m, const int64_t* var)
{
    for (int k = 0; k < n_features; k++)
        m.w[k] = std::max<int64_t>(1, (int64_t(piece_var_cost) << 16) / std::max(var[k], var_floor));
}

void features(model& m, const int* red, const int* green, const int* blue)
{
    int sum[3] = {}, count[3] = {};
    for (int i = 0; i < n_readings; i++) {
        const int r0 = clamp_channel(red[i]), g0 = clamp_channel(green[i]), b0 = clamp_channel(blue[i]);
        const int s = r0 + g0 + b0;
        m.x[i][0] = s ? r0 * chroma_one / s : chroma_one / 3;
        m.x[i][1] = s ? g0 * chroma_one / s : chroma_one / 3;
        m.x[i][2] = log2_256(uint32_t(s) + 1);
        const int cls = place_class(i);
        sum[cls] += m.x[i][2];
        count[cls]++;
    }
    for (int i = 0; i < n_readings; i++) {
        const int cls = place_class(i);
        m.x[i][2] -= sum[cls] / count[cls];
    }
    for (int c = 0; c < n_colours; c++)
        for (int k = 0; k < n_features; k++)
            m.mean[c][k] = m.x[centre_reading(c)][k];
    set_weights(m, var_prior);
}

// Refits the anchors and the pooled spread from a colouring of all 54
// readings (every colour nine times).
void refit(model& m, const uint8_t* colour)
{
    int64_t sum[n_colours][n_features] = {};
    for (int i = 0; i < n_readings; i++)
        for (int k = 0; k < n_features; k++)
            sum[colour[i]][k] += m.x[i][k];
    for (int c = 0; c < n_colours; c++)
        for (int k = 0; k < n_features; k++)
            m.mean[c][k] = int(sum[c][k] / 9);
    int64_t var[n_features] = {};
    for (int i = 0; i < n_readings; i++)
        for (int k = 0; k < n_features; k++) {
            const int64_t d = m.x[i][k] - m.mean[colour[i]][k];
            var[k] += d * d;
        }
    for (int k = 0; k < n_features; k++)
        var[k] /= n_readings - n_colours;
    set_weights(m, var);
}

void distances(const model& m, int (&dist)[n_readings][n_faces])
{
    for (int i = 0; i < n_readings; i++)
        for (int c = 0; c < n_colours; c++) {
            int64_t d = 0;
            for (int k = 0; k < n_features; k++) {
                const int64_t dx = m.x[i][k] - m.mean[c][k];
                d += (dx * dx * m.w[k]) >> 16;
            }
            dist[i][c] = int(std::min<int64_t>(d, piece_facelet_cap));
        }
}

// Minimum-cost perfect matching of an n x n matrix (n <= 12, row-major in a,
// entries 0..forbidden): row q gets column col[q]; returns the total. The
// shortest-augmenting-path form with row and column potentials; potentials
// stay within n * forbidden, so 32 bits hold every value.
constexpr int max_n = piece_edges;
int assign(const int* a, int n, int8_t* col)
{
    int u[max_n + 1] = {}, v[max_n + 1] = {}, p[max_n + 1] = {}, way[max_n + 1] = {};
    for (int i = 1; i <= n; i++) {
        p[0] = i;
        int j0 = 0;
        int minv[max_n + 1];
        bool used[max_n + 1];
        for (int j = 0; j <= n; j++) {
            minv[j] = INT_MAX;
            used[j] = false;
        }
        do {
            used[j0] = true;
            const int i0 = p[j0];
            int delta = INT_MAX, j1 = 0;
            for (int j = 1; j <= n; j++) {
                if (used[j])
                    continue;
                const int cur = a[(i0 - 1) * n + j - 1] - u[i0] - v[j];
                if (cur < minv[j]) {
                    minv[j] = cur;
                    way[j] = j0;
                }
                if (minv[j] < delta) {
                    delta = minv[j];
                    j1 = j;
                }
            }
            CHECK(j1 > 0); // some column is always open
            for (int j = 0; j <= n; j++)
                if (used[j]) {
                    u[p[j]] += delta;
                    v[j] -= delta;
                } else {
                    minv[j] -= delta;
                }
            j0 = j1;
        } while (p[j0] != 0);
        do {
            const int j1 = way[j0];
            p[j0] = p[j1];
            j0 = j1;
        } while (j0);
    }
    int total = 0;
    for (int j = 1; j <= n; j++) {
        col[p[j] - 1] = int8_t(j - 1);
        total += a[(p[j] - 1) * n + j - 1];
    }
    return total;
}

int parity(const int8_t* perm, int n)
{
    bool seen[max_n] = {};
    int cycles = 0;
    for (int i = 0; i < n; i++) {
        if (seen[i])
            continue;
        cycles++;
        for (int j = i; !seen[j]; j = perm[j])
            seen[j] = true;
    }
    return (n - cycles) & 1;
}

// Place-by-piece costs in every orientation, and the best orientation's.
struct piece_costs {
    int edge[piece_edges][piece_edges][2];
    int corner[piece_corners][piece_corners][3];
    int edge_best[piece_edges * piece_edges];
    int corner_best[piece_corners * piece_corners];
};

void place_costs(piece_costs& pc, const int (&dist)[n_readings][n_faces])
{
    for (int q = 0; q < piece_edges; q++)
        for (int p = 0; p < piece_edges; p++) {
            const uint8_t* at = geometry.edge_at[q];
            const int a = face_of(geometry.edge_at[p][0]), b = face_of(geometry.edge_at[p][1]);
            pc.edge[q][p][0] = dist[at[0]][a] + dist[at[1]][b];
            pc.edge[q][p][1] = dist[at[0]][b] + dist[at[1]][a];
            pc.edge_best[q * piece_edges + p] = std::min(pc.edge[q][p][0], pc.edge[q][p][1]);
        }
    for (int q = 0; q < piece_corners; q++)
        for (int p = 0; p < piece_corners; p++) {
            const uint8_t* at = geometry.corner_at[q];
            int col[3] = {};
            for (int j = 0; j < 3; j++)
                col[j] = face_of(geometry.corner_at[p][j]);
            int best = INT_MAX;
            for (int t = 0; t < 3; t++) {
                int s = 0;
                for (int j = 0; j < 3; j++)
                    s += dist[at[j]][col[(j - t + 3) % 3]];
                pc.corner[q][p][t] = s;
                best = std::min(best, s);
            }
            pc.corner_best[q * piece_corners + p] = best;
        }
}

// Each place's piece in its cheapest orientation; the total.
int best_orientations(const piece_costs& pc, piece_perm& pp)
{
    int total = 0;
    for (int q = 0; q < piece_edges; q++) {
        const int* e = pc.edge[q][pp.edge[q]];
        pp.flip[q] = int8_t(e[1] < e[0]);
        total += e[pp.flip[q]];
    }
    for (int q = 0; q < piece_corners; q++) {
        const int* c = pc.corner[q][pp.corner[q]];
        int t = 0;
        for (int k = 1; k < 3; k++)
            if (c[k] < c[t])
                t = k;
        pp.twist[q] = int8_t(t);
        total += c[t];
    }
    return total;
}

// The cheapest orientations with an even flip and a twist sum of 0 mod 3
// for the permutation in pp; the total.
int solvable_orientations(const piece_costs& pc, piece_perm& pp)
{
    // Edges: the cheapest flips; when odd, flip back the one that costs least.
    int total = 0, flips = 0, cheapest = -1, delta = INT_MAX;
    for (int q = 0; q < piece_edges; q++) {
        const int* e = pc.edge[q][pp.edge[q]];
        const int o = e[1] < e[0];
        pp.flip[q] = int8_t(o);
        flips += o;
        total += e[o];
        if (e[1 - o] - e[o] < delta) {
            delta = e[1 - o] - e[o];
            cheapest = q;
        }
    }
    if (flips & 1) {
        pp.flip[cheapest] ^= 1;
        total += delta;
    }
    // Corners: the cheapest twists by their sum mod 3, place by place.
    int best[piece_corners + 1][3];
    int8_t choice[piece_corners][3];
    best[0][0] = 0;
    best[0][1] = best[0][2] = INT_MAX;
    for (int q = 0; q < piece_corners; q++) {
        const int* c = pc.corner[q][pp.corner[q]];
        for (int s = 0; s < 3; s++) {
            best[q + 1][s] = INT_MAX;
            for (int t = 0; t < 3; t++) {
                const int from = best[q][(s - t + 3) % 3];
                if (from != INT_MAX && from + c[t] < best[q + 1][s]) {
                    best[q + 1][s] = from + c[t];
                    choice[q][s] = int8_t(t);
                }
            }
        }
    }
    total += best[piece_corners][0];
    for (int q = piece_corners - 1, s = 0; q >= 0; q--) {
        pp.twist[q] = choice[q][s];
        s = (s - pp.twist[q] + 3) % 3;
    }
    return total;
}

// The cheapest solvable cube near the assignment in pp: its orientations
// refitted and, with the parities apart, also the cheapest exchange of two
// edges or two corners.
int nearest_solvable(const piece_costs& pc, piece_perm& pp)
{
    piece_perm best = pp;
    int best_cost = solvable_orientations(pc, best);
    if (parity(pp.edge, piece_edges) == parity(pp.corner, piece_corners)) {
        pp = best;
        return best_cost;
    }
    best_cost = INT_MAX;
    for (int kind = 0; kind < 2; kind++) {
        const int n = kind == 0 ? piece_edges : piece_corners;
        for (int x = 0; x < n; x++)
            for (int y = x + 1; y < n; y++) {
                piece_perm t = pp;
                int8_t* tp = kind == 0 ? t.edge : t.corner;
                std::swap(tp[x], tp[y]);
                const int cost = solvable_orientations(pc, t);
                if (cost < best_cost) {
                    best_cost = cost;
                    best = t;
                }
            }
    }
    pp = best;
    return best_cost;
}

// The least rise in cost over total when each pairing of the assignment
// `chosen` over the n * n costs `best` is forbidden in turn.
int forbid_each(const int* best, int n, const int8_t* chosen, int total)
{
    int gap = INT_MAX;
    int a[piece_edges * piece_edges];
    int8_t col[piece_edges];
    memcpy(a, best, sizeof(int) * size_t(n * n));
    for (int q = 0; q < n; q++) {
        int& cell = a[q * n + chosen[q]];
        const int keep = cell;
        cell = forbidden;
        gap = std::min(gap, assign(a, n, col) - total);
        cell = keep;
    }
    return gap;
}

// The cost gap to the next-best whole cube: each chosen pairing forbidden in
// turn (the assignment solved again without it), each piece flipped or
// twisted in place.
int confidence(const piece_costs& pc, const piece_perm& pp, int edge_total, int corner_total)
{
    int gap = std::min(forbid_each(pc.edge_best, piece_edges, pp.edge, edge_total),
        forbid_each(pc.corner_best, piece_corners, pp.corner, corner_total));
    for (int q = 0; q < piece_edges; q++) {
        const int* e = pc.edge[q][pp.edge[q]];
        gap = std::min(gap, e[1 - pp.flip[q]] - e[pp.flip[q]]);
    }
    for (int q = 0; q < piece_corners; q++) {
        const int* c = pc.corner[q][pp.corner[q]];
        for (int t = 0; t < 3; t++)
            if (t != pp.twist[q])
                gap = std::min(gap, c[t] - c[pp.twist[q]]);
    }
    return std::max(gap, 0);
}

bool same(const uint8_t (&x)[n_faces][n_positions], const uint8_t (&y)[n_faces][n_positions])
{
    return memcmp(x, y, sizeof x) == 0;
}

} // namespace

const piece_geometry pg = geometry;

bool pieces_of(const uint8_t (&facelet)[n_faces][n_positions], piece_perm& p)
{
    auto at = [&facelet](int i) { return facelet[i / 9][i % 9]; };
    bool edge_seen[piece_edges] = {}, corner_seen[piece_corners] = {};
    for (int q = 0; q < piece_edges; q++) {
        const int x = at(geometry.edge_at[q][0]), y = at(geometry.edge_at[q][1]);
        const int code = x < n_colours && y < n_colours ? lookup.edge[x][y] : -1;
        if (code < 0 || edge_seen[code / 2])
            return false;
        edge_seen[code / 2] = true;
        p.edge[q] = int8_t(code / 2);
        p.flip[q] = int8_t(code % 2);
    }
    for (int q = 0; q < piece_corners; q++) {
        const int x = at(geometry.corner_at[q][0]), y = at(geometry.corner_at[q][1]),
                  z = at(geometry.corner_at[q][2]);
        const int code = x < n_colours && y < n_colours && z < n_colours ? lookup.corner[x][y][z] : -1;
        if (code < 0 || corner_seen[code / 3])
            return false;
        corner_seen[code / 3] = true;
        p.corner[q] = int8_t(code / 3);
        p.twist[q] = int8_t(code % 3);
    }
    return true;
}

void facelets_of(const piece_perm& p, uint8_t (&facelet)[n_faces][n_positions])
{
    auto set = [&facelet](int i, int c) { facelet[i / 9][i % 9] = uint8_t(c); };
    for (int q = 0; q < piece_edges; q++) {
        const uint8_t* piece = geometry.edge_at[p.edge[q]];
        const int o = p.flip[q];
        set(geometry.edge_at[q][0], face_of(piece[o]));
        set(geometry.edge_at[q][1], face_of(piece[1 - o]));
    }
    for (int q = 0; q < piece_corners; q++) {
        const uint8_t* piece = geometry.corner_at[p.corner[q]];
        for (int j = 0; j < 3; j++)
            set(geometry.corner_at[q][j], face_of(piece[(j - p.twist[q] + 3) % 3]));
    }
}

piece_checks check_pieces(const piece_perm& p)
{
    int flips = 0, twists = 0;
    for (int q = 0; q < piece_edges; q++)
        flips += p.flip[q];
    for (int q = 0; q < piece_corners; q++)
        twists += p.twist[q];
    return {flips % 2 == 0, twists % 3 == 0, parity(p.edge, piece_edges) == parity(p.corner, piece_corners)};
}

void read_by_pieces(piece_read& p, const int* red, const int* green, const int* blue)
{
    model m;
    features(m, red, green, blue);
    piece_costs pc;
    piece_perm pp {};
    uint8_t colour[n_readings];
    int edge_total = 0, corner_total = 0;
    p.rounds = 0;
    while (p.rounds < piece_max_rounds) {
        distances(m, p.dist);
        place_costs(pc, p.dist);
        edge_total = assign(pc.edge_best, piece_edges, pp.edge);
        corner_total = assign(pc.corner_best, piece_corners, pp.corner);
        best_orientations(pc, pp);
        uint8_t next[n_faces][n_positions];
        facelets_of(pp, next);
        const bool settled = p.rounds > 0 && same(next, p.facelet);
        memcpy(p.facelet, next, sizeof next);
        p.rounds++;
        if (settled || p.rounds == piece_max_rounds)
            break;
        for (int i = 0; i < n_readings; i++)
            colour[i] = i % 9 == 8 ? uint8_t(i / 9) : next[i / 9][i % 9];
        refit(m, colour);
    }
    p.cost = edge_total + corner_total;
    p.checks = check_pieces(pp);
    p.gap = confidence(pc, pp, edge_total, corner_total);
    piece_perm fixed = pp;
    p.fixed_cost = p.checks.all() ? p.cost : nearest_solvable(pc, fixed);
    facelets_of(fixed, p.fixed);
}

void read_by_pieces(piece_read& p)
{
    read_by_pieces(p, r, g, b);
}

int piece_cost(const piece_read& p, const uint8_t (&facelet)[n_faces][n_positions])
{
    int total = 0;
    for (int f = 0; f < n_faces; f++)
        for (int k = 0; k < 8; k++) {
            const int c = facelet[f][k];
            total += c < n_colours ? p.dist[reading_of(f, k)][c] : piece_facelet_cap;
        }
    return total;
}
