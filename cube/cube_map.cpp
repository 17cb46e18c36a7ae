#include "cube/cube_map.h"

int face_map::dir(int f, int d) const
{
    CHECK_FACE(f);
    int k = 0;
    while (k < n_nbrs && nbr[k]->face != f)
        k++;
    CHECK(k < 4); // f must be a neighbour of this face
    const face_map& n = *nbr[k];
    int j = 0;
    while (j < n_nbrs && n.nbr[j]->face != face)
        j++;
    CHECK(j < 4);
    return n.nbr[(j + d) & 3]->face;
}

cube_map::cube_map()
{
    for (int f = 0; f < n_faces; f++) {
        fm[f].face = -1;
        for (int g = 0; g < n_faces; g++) {
            fm[f].edge_pos[g] = -1;
            fm[f].corner_pos[g] = -1;
            for (int x = 0; x < n_faces; x++) {
                rm[f][g].fwd[x] = -1;
                rm[f][g].rev[x] = -1;
            }
        }
    }
    for (int f = 0; f < n_faces; f++) {
        fm[f].face = f;
        for (int d = 0; d < n_nbrs; d++)
            fm[f].nbr[d] = &fm[nbr_tab[f][d]];
    }
    for (int f = 0; f < n_faces; f++)
        for (int d = 0; d < n_nbrs; d++) {
            int n = nbr_tab[f][d];
            fm[f].edge_pos[n] = 2 * d + 1;
            fm[f].corner_pos[n] = (2 * d + 2) % 8;
        }
    for (int i = 0; i < n_faces; i++)
        for (int j = 0; j < n_faces; j++)
            adj[i][j] = adj_opposite;
    for (int i = 0; i < n_faces; i++) {
        adj[i][i] = adj_same;
        for (int k = 0; k < n_nbrs; k++) {
            int n = nbr_tab[i][k];
            adj[i][n] = adj_adjacent;
            // Walk the ring around D starting at F alongside the ring around n
            // starting at i, and at each step the ring around that face: the
            // faces met in step are the images of each other.
            for (int d = 0; d < n_nbrs; d++) {
                int a = fm[0].dir(1, d);
                int b = fm[i].dir(n, d);
                for (int e = 0; e < n_nbrs; e++) {
                    int fr3 = fm[1].dir(a, e);
                    int ff3 = fm[n].dir(b, e);
                    if (i == 0 && n == 1)
                        CHECK(fr3 == ff3); // rm[F][D] is the identity
                    CHECK(rm[i][n].fwd[fr3] == -1 || rm[i][n].fwd[fr3] == ff3);
                    rm[i][n].init_maps(fr3, ff3);
                }
            }
        }
    }
}

remap& cube_map::get_remap(int f0, int f1)
{
    CHECK_FACE(f0);
    CHECK_FACE(f1);
    remap& r = rm[f0][f1];
    CHECK(r.fwd[0] == f0 && r.fwd[1] == f1);
    return r;
}

const remap& cube_map::get_remap(int f0, int f1) const
{
    return const_cast<cube_map*>(this)->get_remap(f0, f1);
}

// Both globals live in this file so that crm is built after cm.
cube_map cm;

namespace {
struct crm_builder {
    crm_builder()
    {
        for (int k = 0; k < n_remaps; k++)
            crm[k] = &cm.get_remap(crm_pairs[k][0], crm_pairs[k][1]);
    }
};
} // namespace

remap* crm[n_remaps];
static crm_builder build_crm;
