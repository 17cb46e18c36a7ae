#include "solver/cube_idx.h"

#include "solver/piece_codes.h"

#include <array>
#include <utility>

namespace {

// The compile-time slot offsets must describe the same geometry as cm.
bool agrees()
{
    for (int k = 0; k < 36; k++) {
        const remap& r = cm.rm[k / n_faces][k % n_faces];
        if (r.fwd[0] < 0)
            continue;
        for (int x = 0; x < n_faces; x++)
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
    return k / n_faces != k % n_faces && opposite(k / n_faces) != k % n_faces;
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
    // A pair of colours on no piece keeps the code no_code: defined, and
    // outside every stage's range, should a cube without all its pieces get
    // past the searches' gate.
    for (int a = 0; a < n_faces; a++)
        for (int b = 0; b < n_faces; b++)
            corner_code[a][b] = edge_code[a][b] = no_code;
    fill_fn f = fills[remap_id(r)];
    CHECK(f != nullptr); // a built orientation
    f(*this);
}

int cube_idx::index(int s) const
{
    CHECK(0 <= s && s < 4);
    // The codes of the pieces by number, as this orientation sees them.
    uint8_t cc[n_corners], ec[n_edges];
    const int32_t* f = r.fwd;
    for (int i = sm.cn[s + 1]; i < sm.cn[s]; i++)
        cc[i] = uint8_t(corner_code[f[sm.cp0[i]]][f[sm.cp1[i]]]);
    for (int j = sm.en[s + 1]; j < sm.en[s]; j++)
        ec[j] = uint8_t(edge_code[f[sm.ep0[j]]][f[sm.ep1[j]]]);
    switch (s) {
    case 0:
        return stage_index<0>(cc, ec);
    case 1:
        return stage_index<1>(cc, ec);
    case 2:
        return stage_index<2>(cc, ec);
    default:
        return stage_index<3>(cc, ec);
    }
}
