#include "solver/cube_idx.h"

#include <array>
#include <utility>

namespace {

// The plan's piece counts as constants, so that each stage's digit loop is
// unrolled with constant radices (agrees() checks them against sm).
constexpr int plan_cn[6] = {8, 7, 6, 4, 1, 0};
constexpr int plan_en[6] = {12, 9, 6, 4, 1, 0};

// The plan's slots as constants (checked against sm on first use), and the
// geometry of the 24 orientations derived from the neighbour table: the
// rotation carrying F to f0 and D to f1 (its neighbour d) carries B and U to
// their opposites and R to the neighbour of f0 before f1.
constexpr int plan_cp[n_corners][3]
    = {{0, 5, 3}, {0, 4, 1}, {0, 3, 4}, {0, 1, 5}, {2, 5, 1}, {2, 4, 3}, {2, 3, 5}, {2, 1, 4}};
constexpr int plan_ep[n_edges][2]
    = {{0, 5}, {0, 4}, {0, 3}, {0, 1}, {5, 1}, {4, 3}, {3, 5}, {2, 5}, {2, 3}, {1, 4}, {2, 4}, {2, 1}};

constexpr int nbr_dir(int f, int g)
{
    for (int d = 0; d < 4; d++)
        if (nbr_tab[f][d] == g)
            return d;
    return -1;
}

// For each remap record k = 6 * f0 + f1 of cm: the facelet offsets (8 * face +
// position) of each corner slot's three facelets and each edge slot's two,
// seen through the rotation. Unbuilt records stay zero and are never used.
struct slot_offsets {
    int32_t fwd[36][6];
    uint8_t corner[36][n_corners * 3];
    uint8_t edge[36][n_edges * 2];
};

constexpr slot_offsets make_offsets()
{
    slot_offsets t {};
    for (int f0 = 0; f0 < 6; f0++)
        for (int d = 0; d < 4; d++) {
            int f1 = nbr_tab[f0][d], k = 6 * f0 + f1;
            int r = nbr_tab[f0][(d + 3) % 4];
            int fwd[6] = {f0, f1, opposite(f0), opposite(f1), r, opposite(r)};
            for (int x = 0; x < 6; x++)
                t.fwd[k][x] = fwd[x];
            for (int i = 0; i < n_corners; i++)
                for (int m = 0; m < 3; m++) {
                    int g = fwd[plan_cp[i][m]], h = fwd[plan_cp[i][(m + 1) % 3]];
                    t.corner[k][3 * i + m] = uint8_t(8 * g + (2 * nbr_dir(g, h) + 2) % 8);
                }
            for (int j = 0; j < n_edges; j++)
                for (int m = 0; m < 2; m++) {
                    int g = fwd[plan_ep[j][m]], h = fwd[plan_ep[j][1 - m]];
                    t.edge[k][2 * j + m] = uint8_t(8 * g + 2 * nbr_dir(g, h) + 1);
                }
        }
    return t;
}

constexpr slot_offsets offs = make_offsets();

// The constants must describe the same plan and geometry as sm and cm.
bool agrees()
{
    for (int s = 0; s < 6; s++) {
        CHECK(sm.cn[s] == plan_cn[s]);
        CHECK(sm.en[s] == plan_en[s]);
    }
    for (int i = 0; i < n_corners; i++) {
        CHECK(sm.cp0[i] == plan_cp[i][0]);
        CHECK(sm.cp1[i] == plan_cp[i][1]);
        CHECK(sm.cp2[i] == plan_cp[i][2]);
    }
    for (int j = 0; j < n_edges; j++) {
        CHECK(sm.ep0[j] == plan_ep[j][0]);
        CHECK(sm.ep1[j] == plan_ep[j][1]);
    }
    for (int k = 0; k < 36; k++) {
        const remap& r = cm.rm[k / 6][k % 6];
        if (r.fwd[0] < 0)
            continue;
        for (int x = 0; x < 6; x++)
            CHECK(r.fwd[x] == offs.fwd[k][x]);
    }
    return true;
}

int remap_id(const remap& r)
{
    int k = int(&r - &cm.rm[0][0]);
    CHECK(0 <= k && k < 36);
    return k;
}

// One constructor body per orientation, so that every facelet offset is a
// constant of the code.
template <int K> void fill(cube_idx& x)
{
    const uint8_t* p = &x.c.facelet[0][0];
#pragma GCC unroll 8
    for (int i = 0; i < n_corners; i++) {
        int a = p[offs.corner[K][3 * i]], b = p[offs.corner[K][3 * i + 1]], d = p[offs.corner[K][3 * i + 2]];
        x.corner_code[a][b] = 3 * i + 2;
        x.corner_code[b][d] = 3 * i + 1;
        x.corner_code[d][a] = 3 * i;
    }
#pragma GCC unroll 12
    for (int j = 0; j < n_edges; j++) {
        int u = p[offs.edge[K][2 * j]], v = p[offs.edge[K][2 * j + 1]];
        x.edge_code[u][v] = 2 * j + 1;
        x.edge_code[v][u] = 2 * j;
    }
}

// Only the 24 built orientations get a body (about 1 KB of code each).
using fill_fn = void (*)(cube_idx&);
constexpr bool built(int k)
{
    return k / 6 != k % 6 && opposite(k / 6) != k % 6;
}
template <int K> constexpr fill_fn fill_of()
{
    if constexpr (built(K))
        return fill<K>;
    else
        return nullptr;
}
template <int... K> constexpr std::array<fill_fn, 36> fills_of(std::integer_sequence<int, K...>)
{
    return {{fill_of<K>()...}};
}
constexpr std::array<fill_fn, 36> fills = fills_of(std::make_integer_sequence<int, 36>());

} // namespace

cube_idx::cube_idx(const cube& cb, const remap& rm)
    : c(cb)
    , r(rm)
{
    static const bool checked = agrees();
    (void)checked;
    fill_fn f = fills[remap_id(r)];
    CHECK(f != nullptr); // a built orientation
    f(*this);
}

namespace {

template <int S> int stage_index(const cube_idx& x)
{
    constexpr int chi = plan_cn[S], ehi = plan_en[S];
    constexpr int kc = chi - plan_cn[S + 1], ke = ehi - plan_en[S + 1];
    static_assert(0 <= kc && kc <= 3 && 0 <= ke && ke <= 3, "stage piece counts");
    const int32_t* f = x.r.fwd;
    // Mixed-radix digits: each piece's place among the slots the earlier
    // pieces of the stage left free, times its orientations.
    int n = 0;
    int taken[3];
#pragma GCC unroll 3
    for (int k = 0; k < kc; k++) {
        int i = chi - 1 - k;
        int ii = x.corner_code[f[sm.cp0[i]]][f[sm.cp1[i]]];
#pragma GCC unroll 3
        for (int p = 0; p < k; p++)
            ii -= taken[p] < ii ? 3 : 0;
        taken[k] = ii;
        int cm = 3 * (chi - k);
        CHECK(0 <= ii && ii < cm);
        n = n * cm + ii;
    }
#pragma GCC unroll 3
    for (int k = 0; k < ke; k++) {
        int j = ehi - 1 - k;
        int ii = x.edge_code[f[sm.ep0[j]]][f[sm.ep1[j]]];
#pragma GCC unroll 3
        for (int p = 0; p < k; p++)
            ii -= taken[p] < ii ? 2 : 0;
        taken[k] = ii;
        int em = 2 * (ehi - k);
        CHECK(0 <= ii && ii < em);
        n = n * em + ii;
    }
    if (S == 3)
        n = (n % 2) + 2 * (n / 4); // the parity fixes the place of the last edge digit
    int sz = sm.sz[S];
    int ind = sz - 1 - n;
    CHECK(0 <= ind && ind < sz);
    return ind;
}

} // namespace

int cube_idx::index(int s) const
{
    CHECK(0 <= s && s < 4);
    switch (s) {
    case 0:
        return stage_index<0>(*this);
    case 1:
        return stage_index<1>(*this);
    case 2:
        return stage_index<2>(*this);
    default:
        return stage_index<3>(*this);
    }
}
