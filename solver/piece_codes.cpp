#include "solver/piece_codes.h"

#include "solver/cube_idx.h"

namespace {

// Where a turn carries each facelet: to[x] is the new place of the facelet
// at x (8 * face + position). The face's own ring moves by two positions per
// quarter turn; the strip of three next to the face on neighbour d (positions
// 2k, 2k+1, 2k+2 where the face is the neighbour's neighbour k) moves to
// neighbour d + q, element by element.
struct facelet_perm {
    uint8_t to[48];
};

constexpr facelet_perm turn_perm(int f, int q)
{
    facelet_perm p {};
    for (int x = 0; x < 48; x++)
        p.to[x] = uint8_t(x);
    for (int k = 0; k < 8; k++)
        p.to[8 * f + k] = uint8_t(8 * f + (k + 2 * q) % 8);
    for (int d = 0; d < 4; d++) {
        int n = nbr_tab[f][d], m = nbr_tab[f][(d + q) % 4];
        int kn = nbr_dir(n, f), km = nbr_dir(m, f);
        for (int j = 0; j < 3; j++)
            p.to[8 * n + (2 * kn + j) % 8] = uint8_t(8 * m + (2 * km + j) % 8);
    }
    return p;
}

constexpr int remap_record(int k)
{
    return face_pair(crm_pairs[k][0], crm_pairs[k][1]);
}

// Slot and face (3 * slot + face) of the corner facelet at x in record r; the
// same for edges (2 * slot + face); -1 for other facelets.
constexpr int corner_place(int r, int x)
{
    for (int u = 0; u < 3 * n_corners; u++)
        if (offs.corner[r][u] == x)
            return u;
    return -1;
}
constexpr int edge_place(int r, int x)
{
    for (int u = 0; u < 2 * n_edges; u++)
        if (offs.edge[r][u] == x)
            return u;
    return -1;
}

// The code of a piece whose reference colour lies at facelet x, in record r.
constexpr uint8_t corner_code_at(int r, int x)
{
    int u = corner_place(r, x);
    return uint8_t(3 * (u / 3) + 2 - u % 3);
}
constexpr uint8_t edge_code_at(int r, int x)
{
    int u = edge_place(r, x);
    return uint8_t(2 * (u / 2) + 1 - u % 2);
}

constexpr int edge_rows = 3 * n_remaps * n_corner_codes; // where the edge rows start in view

constexpr piece_tables make_tables()
{
    piece_tables t {};
    constexpr int id = face_pair(0, 1); // the identity record: F to F, D to D
    const uint8_t* c_id = offs.corner[id];
    const uint8_t* e_id = offs.edge[id];
    // Moves: follow the reference colour's facelet.
    for (int f = 0; f < n_faces; f++)
        for (int tc = 0; tc < n_turn_codes; tc++) {
            facelet_perm p = turn_perm(f, tc + 1);
            int m = move_of_code(f, tc);
            for (int c = 0; c < n_corner_codes; c++)
                t.cmove[m][c] = corner_code_at(id, p.to[c_id[3 * (c / 3) + 2 - c % 3]]);
            for (int c = 0; c < n_edge_codes; c++)
                t.emove[m][c] = edge_code_at(id, p.to[e_id[2 * (c / 2) + 1 - c % 2]]);
        }
    // Views: orientation k's corner i shows colours fwd[plan_cp[i]], which
    // are cube piece q's colours from its colour r on, in the same rotational
    // sense. A cube-frame code puts q's reference colour on its slot's face
    // u0, so colour r lies on face u0 + r, and k's code follows from that
    // facelet.
    for (int k = 0; k < n_remaps; k++) {
        const int rk = remap_record(k);
        const int32_t* fwd = offs.fwd[rk];
        for (int i = 0; i < n_corners; i++) {
            int q = 0, r = 0;
            for (int qq = 0; qq < n_corners; qq++)
                for (int rr = 0; rr < 3; rr++)
                    if (plan_cp[qq][rr] == fwd[plan_cp[i][0]]
                        && plan_cp[qq][(rr + 1) % 3] == fwd[plan_cp[i][1]])
                        q = qq, r = rr;
            t.cref[k][i] = uint16_t((3 * k + r) * n_corner_codes << 4 | q);
        }
        for (int r = 0; r < 3; r++)
            for (int c = 0; c < n_corner_codes; c++) {
                int u0 = 2 - c % 3;
                t.view[(3 * k + r) * n_corner_codes + c]
                    = corner_code_at(rk, c_id[3 * (c / 3) + (u0 + r) % 3]);
            }
        for (int j = 0; j < n_edges; j++) {
            int q = 0, r = 0;
            for (int qq = 0; qq < n_edges; qq++)
                for (int rr = 0; rr < 2; rr++)
                    if (plan_ep[qq][rr] == fwd[plan_ep[j][0]] && plan_ep[qq][1 - rr] == fwd[plan_ep[j][1]])
                        q = qq, r = rr;
            t.eref[k][j] = uint16_t((edge_rows + (2 * k + r) * n_edge_codes) << 4 | q);
        }
        for (int r = 0; r < 2; r++)
            for (int c = 0; c < n_edge_codes; c++) {
                int u0 = 1 - c % 2;
                t.view[edge_rows + (2 * k + r) * n_edge_codes + c]
                    = edge_code_at(rk, e_id[2 * (c / 2) + (u0 + r) % 2]);
            }
    }
    return t;
}

} // namespace

constexpr piece_tables pt = make_tables();

namespace {

// Each row sends the codes of one slot (n codes from n * slot) to the codes
// of one slot, and distinct slots to distinct slots.
constexpr bool permutes_slots(const uint8_t* row, int n, int slots)
{
    unsigned seen = 0;
    for (int s = 0; s < slots; s++) {
        const int to = row[n * s] / n;
        for (int t = 0; t < n; t++)
            if (row[n * s + t] >= n * slots || row[n * s + t] / n != to)
                return false;
        seen |= 1u << to;
    }
    return seen == (1u << slots) - 1;
}
// Every move and every view keeps whole pieces whole: so do the searches'
// pieces, and the stage index needs no check per digit there.
constexpr bool tables_keep_pieces_whole()
{
    for (int m = 0; m < n_move_codes; m++)
        if (!permutes_slots(pt.cmove[m], 3, n_corners) || !permutes_slots(pt.emove[m], 2, n_edges))
            return false;
    for (int r = 0; r < 3 * n_remaps; r++)
        if (!permutes_slots(pt.view + r * n_corner_codes, 3, n_corners))
            return false;
    for (int r = 0; r < 2 * n_remaps; r++)
        if (!permutes_slots(pt.view + edge_rows + r * n_edge_codes, 2, n_edges))
            return false;
    return true;
}
static_assert(tables_keep_pieces_whole(), "a move or a view that does not permute the slots");

} // namespace

void read_pieces(const cube& c, pieces& p)
{
    cube_idx x(c, *crm[identity_crm]);
    for (int i = 0; i < n_corners; i++)
        p.c[i] = uint8_t(x.corner_code[plan_cp[i][0]][plan_cp[i][1]]);
    for (int j = 0; j < n_edges; j++)
        p.e[j] = uint8_t(x.edge_code[plan_ep[j][0]][plan_ep[j][1]]);
}
