#include "cube/cube.h"

#include <cstdint>
#include <cstring>

#include "cube/move_code.h"

// Face turns work on a face's 8 facelets as one 64-bit word, position k in
// byte k: every target (the brick's ARM, x86) is little-endian.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "face turns assume a little-endian machine");

namespace {

// The strips of three facelets that a turn of face f moves: neighbour d of f
// is face nbr[f][d], and its strip is positions 2k, 2k+1, 2k+2 (mod 8) of that
// face with k = k[f][d] (f is its neighbour k).
struct strip_faces {
    uint8_t nbr[n_faces][n_nbrs], k[n_faces][n_nbrs];
    constexpr strip_faces()
        : nbr()
        , k()
    {
        for (int f = 0; f < n_faces; f++)
            for (int d = 0; d < n_nbrs; d++) {
                int n = nbr_tab[f][d];
                int j = 0;
                while (nbr_tab[n][j] != f)
                    j++;
                nbr[f][d] = uint8_t(n);
                k[f][d] = uint8_t(j);
            }
    }
};
constexpr strip_faces strip_of;

} // namespace

cube::cube()
    : mv_n(0)
    , stop_first(false)
{
    for (int f = 0; f < n_faces; f++)
        for (int k = 0; k < n_positions; k++)
            facelet[f][k] = uint8_t(f);
}

#if UINTPTR_MAX > 0xFFFFFFFFu
// On 64-bit machines a turn works on whole faces as 64-bit words.
namespace {

constexpr uint64_t rotl64(uint64_t w, int s)
{
    return s == 0 ? w : (w << s) | (w >> (64 - s));
}

// A turn of face F by Q quarter turns on the 48 facelets as six 64-bit
// words (position k of a face in byte k). A strip (positions 2k, 2k+1,
// 2k+2 mod 8) is the low 24 bits of its face's word rotated right by 16k;
// neighbour d receives the old strip of neighbour d - Q. Every face, offset
// and mask is a constant here.
constexpr uint64_t strip_mask = 0xFFFFFF; // a strip's three facelets: bytes 0..2 of a face word

template <int F, int Q> void turn_face(uint8_t (*fl)[8])
{
    constexpr int n0 = strip_of.nbr[F][0], n1 = strip_of.nbr[F][1];
    constexpr int n2 = strip_of.nbr[F][2], n3 = strip_of.nbr[F][3];
    constexpr int s0 = 16 * strip_of.k[F][0], s1 = 16 * strip_of.k[F][1];
    constexpr int s2 = 16 * strip_of.k[F][2], s3 = 16 * strip_of.k[F][3];
    uint64_t w0, w1, w2, w3;
    memcpy(&w0, fl[n0], 8);
    memcpy(&w1, fl[n1], 8);
    memcpy(&w2, fl[n2], 8);
    memcpy(&w3, fl[n3], 8);
    const uint64_t st[4] = {rotl64(w0, (64 - s0) & 63) & strip_mask, rotl64(w1, (64 - s1) & 63) & strip_mask,
        rotl64(w2, (64 - s2) & 63) & strip_mask, rotl64(w3, (64 - s3) & 63) & strip_mask};
    w0 = (w0 & ~rotl64(strip_mask, s0)) | rotl64(st[(0 - Q) & 3], s0);
    w1 = (w1 & ~rotl64(strip_mask, s1)) | rotl64(st[(1 - Q) & 3], s1);
    w2 = (w2 & ~rotl64(strip_mask, s2)) | rotl64(st[(2 - Q) & 3], s2);
    w3 = (w3 & ~rotl64(strip_mask, s3)) | rotl64(st[(3 - Q) & 3], s3);
    memcpy(fl[n0], &w0, 8);
    memcpy(fl[n1], &w1, 8);
    memcpy(fl[n2], &w2, 8);
    memcpy(fl[n3], &w3, 8);
    uint64_t r;
    memcpy(&r, fl[F], 8);
    r = rotl64(r, 16 * Q); // byte k moves to byte k + 2Q
    memcpy(fl[F], &r, 8);
}

using turn_fn = void (*)(uint8_t (*)[8]);
template <int F> struct turns_of {
    static constexpr turn_fn q[3] = {turn_face<F, 1>, turn_face<F, 2>, turn_face<F, 3>};
};
constexpr const turn_fn* turn_tab[n_faces]
    = {turns_of<0>::q, turns_of<1>::q, turns_of<2>::q, turns_of<3>::q, turns_of<4>::q, turns_of<5>::q};

} // namespace
#else
// On 32-bit machines (the brick) 64-bit word arithmetic costs more than it
// saves: a turn moves the strips byte by byte.
namespace {

// For every face f, the strips as offsets into the 48 facelets:
// off[f][3d + j] is facelet j of the strip on neighbour d.
struct strip_table {
    uint8_t off[n_faces][3 * n_nbrs];
    constexpr strip_table()
        : off()
    {
        for (int f = 0; f < n_faces; f++)
            for (int d = 0; d < n_nbrs; d++)
                for (int j = 0; j < 3; j++)
                    off[f][3 * d + j] = uint8_t(8 * strip_of.nbr[f][d] + (2 * strip_of.k[f][d] + j) % 8);
    }
};
constexpr strip_table strips;

} // namespace
#endif

void cube::rot(int f, int r)
{
    CHECK_FACE(f);
    int q = r & 3;
    CHECK(q != 0);
#if UINTPTR_MAX > 0xFFFFFFFFu
    turn_tab[f][q - 1](facelet);
#else
    uint8_t* ring = facelet[f];
    uint64_t w; // new position k holds old position k - 2q
    memcpy(&w, ring, 8);
    w = (w << 16 * q) | (w >> (64 - 16 * q));
    memcpy(ring, &w, 8);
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
        for (int j = 0; j < n_faces; j++) {
            uint8_t t = p[s[j]];
            p[s[j]] = p[s[6 + j]];
            p[s[6 + j]] = t;
        }
    }
#endif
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
    for (int f = 0; f < n_faces; f++)
        for (int k = 0; k < n_positions; k++)
            if (facelet[f][k] != f)
                return false;
    return true;
}

void remap_copy(cube& dst, const cube& src, const remap& rm)
{
    for (int f = 0; f < n_faces; f++) {
        int sf = rm.fmap(f);
        dst.clr[f] = src.clr[sf];
        for (int h = 0; h < n_faces; h++) {
            if (!cm.adjacent(f, h))
                continue;
            int sh = rm.fmap(h);
            dst.set_edge(f, h, rm.rmap(src.edge(sf, sh)));
            dst.set_corner(f, h, rm.rmap(src.corner(sf, sh)));
        }
    }
}
