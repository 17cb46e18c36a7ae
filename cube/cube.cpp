#include "cube/cube.h"

#include <cstring>

namespace {

// For every face f, the strips of three facelets that a turn of f moves: the
// strip on neighbour d (d = 0..3) is positions 2k, 2k+1, 2k+2 (mod 8) of that
// neighbour, where f is its neighbour k. Stored as offsets into the 48
// facelets, strip[f][3d + j].
struct strip_table {
    uint8_t off[6][12];
    constexpr strip_table()
        : off()
    {
        for (int f = 0; f < 6; f++)
            for (int d = 0; d < 4; d++) {
                int n = nbr_tab[f][d];
                int k = 0;
                while (nbr_tab[n][k] != f)
                    k++;
                for (int j = 0; j < 3; j++)
                    off[f][3 * d + j] = uint8_t(8 * n + (2 * k + j) % 8);
            }
    }
};
constexpr strip_table strips;

// Rotates a face's ring of 8 facelets by q quarter turns clockwise:
// new position k holds old position k - 2q.
inline void turn_ring(uint8_t* ring, int q)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    uint64_t w;
    memcpy(&w, ring, 8);
    int s = 16 * q; // byte k moves to byte k + 2q
    w = (w << s) | (w >> (64 - s));
    memcpy(ring, &w, 8);
#else
    uint8_t old[8];
    memcpy(old, ring, 8);
    for (int k = 0; k < 8; k++)
        ring[k] = old[(k - 2 * q) & 7];
#endif
}

} // namespace

cube::cube()
    : mv_n(0)
    , stop_first(false)
{
    for (int f = 0; f < 6; f++)
        for (int k = 0; k < 8; k++)
            facelet[f][k] = uint8_t(f);
}

void cube::rot(int f, int r)
{
    CHECK_FACE(f);
    int q = r & 3;
    CHECK(q != 0);
    turn_ring(facelet[f], q);
    uint8_t* p = &facelet[0][0];
    const uint8_t* s = strips.off[f];
    if (q == 1) { // neighbour d receives the strip of neighbour d - 1
        for (int j = 0; j < 3; j++) {
            uint8_t t = p[s[9 + j]];
            p[s[9 + j]] = p[s[6 + j]];
            p[s[6 + j]] = p[s[3 + j]];
            p[s[3 + j]] = p[s[j]];
            p[s[j]] = t;
        }
    } else if (q == 3) { // neighbour d receives the strip of neighbour d + 1
        for (int j = 0; j < 3; j++) {
            uint8_t t = p[s[j]];
            p[s[j]] = p[s[3 + j]];
            p[s[3 + j]] = p[s[6 + j]];
            p[s[6 + j]] = p[s[9 + j]];
            p[s[9 + j]] = t;
        }
    } else { // half turn: 0 <-> 2, 1 <-> 3
        for (int j = 0; j < 6; j++) {
            uint8_t t = p[s[j]];
            p[s[j]] = p[s[6 + j]];
            p[s[6 + j]] = t;
        }
    }
}

void cube::add_move(int f, int r)
{
    CHECK_FACE(f);
    CHECK((r & 3) != 0);
    int i = mv_n;
    while (i > 0) {
        int g = mv_f[i - 1];
        if (cm.adj[f][g] == 1)
            break; // an adjacent turn does not commute: append
        i--;
        if (g == f) {
            // ((x + 1) & 3) - 1 maps a turn sum to -1, 0, 1 or 2.
            int t = ((mv_r[i] + r + 1) & 3) - 1;
            if (t != 0) {
                mv_r[i] = t;
            } else {
                int tail = mv_n - i - 1;
                memmove(&mv_f[i], &mv_f[i + 1], sizeof(mv_f[0]) * tail);
                memmove(&mv_r[i], &mv_r[i + 1], sizeof(mv_r[0]) * tail);
                mv_n--;
            }
            return;
        }
        // g is opposite f: the turns commute, look further back
    }
    CHECK(mv_n < max_moves);
    mv_f[mv_n] = f;
    mv_r[mv_n] = ((r + 1) & 3) - 1;
    mv_n++;
}

void cube::copy_state(const cube& c)
{
    memcpy(facelet, c.facelet, sizeof(facelet));
    memcpy(clr, c.clr, sizeof(clr));
}

void cube::copy_moves(const cube& c)
{
    CHECK(0 <= c.mv_n && c.mv_n <= max_moves);
    mv_n = c.mv_n;
    memcpy(mv_f, c.mv_f, sizeof(mv_f[0]) * c.mv_n);
    memcpy(mv_r, c.mv_r, sizeof(mv_r[0]) * c.mv_n);
}

bool cube::solved() const
{
    for (int f = 0; f < 6; f++)
        for (int k = 0; k < 8; k++)
            if (facelet[f][k] != f)
                return false;
    return true;
}
