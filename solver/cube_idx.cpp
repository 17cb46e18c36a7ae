#include "solver/cube_idx.h"

namespace {

// The plan's piece counts as constants, so that each stage's digit loop is
// unrolled with constant radices; slot_offsets checks them against sm.
constexpr int plan_cn[6] = {8, 7, 6, 4, 1, 0};
constexpr int plan_en[6] = {12, 9, 6, 4, 1, 0};

// For each of the 36 remap records of cm, where every slot's facelets lie:
// the offsets (8 * face + position) of each corner slot's three facelets and
// each edge slot's two, with the slot's faces mapped through the remap. Built
// on first use, after cm and sm exist; unbuilt remaps are never used.
struct slot_offsets {
    uint8_t corner[36][n_corners][3];
    uint8_t edge[36][n_edges][2];

    slot_offsets()
    {
        for (int s = 0; s < 6; s++) {
            CHECK(sm.cn[s] == plan_cn[s]);
            CHECK(sm.en[s] == plan_en[s]);
        }
        for (int k = 0; k < 36; k++) {
            const remap& r = cm.rm[k / 6][k % 6];
            if (r.fwd[0] < 0)
                continue;
            for (int i = 0; i < n_corners; i++) {
                int g[3] = {r.fwd[sm.cp0[i]], r.fwd[sm.cp1[i]], r.fwd[sm.cp2[i]]};
                for (int m = 0; m < 3; m++)
                    corner[k][i][m] = uint8_t(8 * g[m] + cm.corner(g[m], g[(m + 1) % 3]));
            }
            for (int j = 0; j < n_edges; j++) {
                int g0 = r.fwd[sm.ep0[j]], g1 = r.fwd[sm.ep1[j]];
                edge[k][j][0] = uint8_t(8 * g0 + cm.edge(g0, g1));
                edge[k][j][1] = uint8_t(8 * g1 + cm.edge(g1, g0));
            }
        }
    }
};

const slot_offsets& offsets()
{
    static const slot_offsets t;
    return t;
}

int remap_id(const remap& r)
{
    int k = int(&r - &cm.rm[0][0]);
    CHECK(0 <= k && k < 36);
    return k;
}

} // namespace

cube_idx::cube_idx(const cube& cb, const remap& rm)
    : c(cb)
    , r(rm)
{
    const slot_offsets& t = offsets();
    int k = remap_id(r);
    const uint8_t* p = &c.facelet[0][0];
    for (int i = 0; i < n_corners; i++) {
        const uint8_t* o = t.corner[k][i];
        int a = p[o[0]], b = p[o[1]], d = p[o[2]];
        corner_code[a][b] = 3 * i + 2;
        corner_code[b][d] = 3 * i + 1;
        corner_code[d][a] = 3 * i;
    }
    for (int j = 0; j < n_edges; j++) {
        const uint8_t* o = t.edge[k][j];
        int x = p[o[0]], y = p[o[1]];
        edge_code[x][y] = 2 * j + 1;
        edge_code[y][x] = 2 * j;
    }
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
