// Face geometry and the 24 whole-cube rotations.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "cube/cube_map.h"

namespace {

// Turns a face letter into its index by its place in face_letters, the order F D B U R L used by
// the tables below.
int face_of(char c)
{
    return int(std::string(face_letters).find(c));
}

TEST(Geometry, NeighboursAndPositions)
{
    // Each row lists a face's neighbours clockwise from direction 0. The neighbour in direction d
    // borders edge position 2d + 1: for F, D is direction 2 and so position 5.
    const char* nbrs[6] = {"URDL", "FRBL", "DRUL", "BRFL", "FUBD", "FDBU"};
    // edge_pos and corner_pos by face, columns F D B U R L.
    const int edge_pos[6][6] = {{-1, 5, -1, 1, 3, 7}, {1, -1, 5, -1, 3, 7}, {-1, 1, -1, 5, 3, 7},
        {5, -1, 1, -1, 3, 7}, {1, 7, 5, 3, -1, -1}, {1, 3, 5, 7, -1, -1}};
    // The corner named by a neighbour is the one just clockwise of their shared edge, (edge + 1) &
    // 7. On F, L has edge 7 and so corner 0. A face has no entry for itself or its opposite, hence
    // -1.
    const int corner_pos[6][6] = {{-1, 6, -1, 2, 4, 0}, {2, -1, 6, -1, 4, 0}, {-1, 2, -1, 6, 4, 0},
        {6, -1, 2, -1, 4, 0}, {2, 0, 6, 4, -1, -1}, {2, 4, 6, 0, -1, -1}};
    for (int f = 0; f < 6; f++) {
        EXPECT_EQ(cm.fm[f].face, f);
        for (int d = 0; d < 4; d++)
            EXPECT_EQ(cm.dir(f, d), face_of(nbrs[f][d])) << f << " " << d;
        for (int g = 0; g < 6; g++) {
            EXPECT_EQ(cm.edge(f, g), edge_pos[f][g]) << f << " " << g;
            EXPECT_EQ(cm.corner(f, g), corner_pos[f][g]) << f << " " << g;
        }
    }
    EXPECT_EQ(cm.edge(0, 2), -1);
    EXPECT_EQ(cm.corner(4, 5), -1);
}

TEST(Geometry, Adjacency)
{
    for (int f = 0; f < 6; f++)
        for (int g = 0; g < 6; g++) {
            // The table holds 0 for the face itself, 1 for a neighbour and 2 for the opposite
            // face, and adjacent() is true for 1 alone.
            int want = f == g ? 0 : g == opposite(f) ? 2 : 1;
            EXPECT_EQ(cm.adj[f][g], want);
            EXPECT_EQ(cm.adjacent(f, g), want == 1);
        }
    EXPECT_EQ(opposite(0), 2);
    EXPECT_EQ(opposite(1), 3);
    EXPECT_EQ(opposite(4), 5);
}

TEST(Geometry, RelativeDirection)
{
    for (int a = 0; a < 6; a++)
        for (int k = 0; k < 4; k++) {
            // Only neighbours of a are used as f, because the relative direction is defined just
            // for adjacent faces. Step 0 from f is a itself, step 2 its opposite, and steps wrap
            // modulo 4, so 5 equals 1 and -1 equals 3.
            int f = cm.dir(a, k);
            EXPECT_EQ(cm.fm[a].dir(f, 0), a);
            EXPECT_EQ(cm.fm[a].dir(f, 2), opposite(a));
            EXPECT_EQ(cm.fm[a].dir(f, 5), cm.fm[a].dir(f, 1));
            EXPECT_EQ(cm.fm[a].dir(f, -1), cm.fm[a].dir(f, 3));
        }
    // Standing on D facing F, a quarter turn clockwise looks at R.
    EXPECT_EQ(cm.fm[0].dir(1, 1), 4);
}

TEST(GeometryDeath, BadArguments)
{
    EXPECT_DEATH(cm.dir(6, 0), "0 <= \\(f\\)");
    EXPECT_DEATH(cm.dir(0, 4), "0 <= d && d < 4");
    // B is opposite F, so F is not among its four neighbours and there is no direction to start
    // from.
    EXPECT_DEATH(cm.fm[0].dir(2, 1), "k < 4");
    // No rotation can send F and D, which are neighbours, to the opposite faces F and B. That
    // entry keeps its -1 values, so the check on fwd[0] fails.
    EXPECT_DEATH(cm.get_remap(0, 2), "fwd\\[0\\] == f0");
}

// One expected rotation. Character x of fmap is the face that face x goes to, and rmap is the
// inverse. In row FR, D goes to R, so rmap has D at index 4, the place of R. The last field is the
// rotation's index in crm.
struct rotation_row {
    const char* pair;
    const char* fmap;
    const char* rmap;
    int crm_entry;
};

// All 24 rotations: F to pair[0], D to pair[1].
const rotation_row rotations[24] = {
    {"FU", "FUBDLR", "FUBDLR", 16},
    {"FR", "FRBLUD", "FLBRDU", 0},
    {"FD", "FDBURL", "FDBURL", 10},
    {"FL", "FLBRDU", "FRBLUD", 12},
    {"DF", "DFUBLR", "DFUBLR", 19},
    {"DR", "DRULFB", "RFLBDU", 3},
    {"DB", "DBUFRL", "UFDBRL", 1},
    {"DL", "DLURBF", "LFRBUD", 15},
    {"BD", "BDFULR", "BDFULR", 22},
    {"BR", "BRFLDU", "BRFLDU", 6},
    {"BU", "BUFDRL", "BUFDRL", 4},
    {"BL", "BLFRUD", "BLFRUD", 18},
    {"UB", "UBDFLR", "UBDFLR", 13},
    {"UR", "URDLBF", "LBRFDU", 9},
    {"UF", "UFDBRL", "DBUFRL", 7},
    {"UL", "ULDRFB", "RBLFUD", 21},
    {"RF", "RFLBDU", "DRULFB", 23},
    {"RU", "RULDFB", "RULDFB", 20},
    {"RB", "RBLFUD", "ULDRFB", 17},
    {"RD", "RDLUBF", "LDRUFB", 14},
    {"LF", "LFRBUD", "DLURBF", 5},
    {"LD", "LDRUFB", "RDLUBF", 8},
    {"LB", "LBRFDU", "URDLBF", 11},
    {"LU", "LURDBF", "LURDBF", 2},
};

TEST(Geometry, TheTwentyFourRotations)
{
    for (const rotation_row& row : rotations) {
        int f0 = face_of(row.pair[0]), f1 = face_of(row.pair[1]);
        const remap& r = cm.get_remap(f0, f1);
        for (int x = 0; x < 6; x++) {
            EXPECT_EQ(r.fmap(x), face_of(row.fmap[x])) << row.pair << " x=" << x;
            EXPECT_EQ(r.rmap(x), face_of(row.rmap[x])) << row.pair << " x=" << x;
        }
        // Addresses are compared, not contents: crm must point at the very object get_remap
        // returns.
        EXPECT_EQ(crm[row.crm_entry], &r) << row.pair;
    }
    // The 12 pairs that are not adjacent stay unbuilt.
    for (int f0 = 0; f0 < 6; f0++)
        for (int f1 = 0; f1 < 6; f1++)
            if (!cm.adjacent(f0, f1))
                for (int x = 0; x < 6; x++) {
                    // These pairs are the six of a face with itself and the six of opposite faces.
                    // The -1 marks them as unusable, which the check in get_remap depends on.
                    EXPECT_EQ(cm.rm[f0][f1].fwd[x], -1);
                    EXPECT_EQ(cm.rm[f0][f1].rev[x], -1);
                }
}

TEST(Geometry, RotationsAreProperAndDistinct)
{
    std::set<std::string> seen;
    for (int k = 0; k < n_remaps; k++) {
        const remap& r = *crm[k];
        std::string key;
        for (int x = 0; x < 6; x++) {
            EXPECT_EQ(r.rmap(r.fmap(x)), x);
            // Opposite faces must stay opposite, but a mirror image would pass this too. The
            // clockwise check below rules that out.
            EXPECT_EQ(r.fmap(opposite(x)), opposite(r.fmap(x)));
            key += char('0' + r.fmap(x));
            // A proper rotation keeps every face's neighbours in clockwise order.
            int y = r.fmap(x);
            // Finds the direction on y where the image of x's first neighbour lies; the other
            // three must then follow with the same offset. If it were not a neighbour of y, shift
            // would reach 4 and cm.dir would assert, so the loop cannot run on.
            int shift = 0;
            while (cm.dir(y, shift) != r.fmap(cm.dir(x, 0)))
                shift++;
            for (int d = 0; d < 4; d++)
                EXPECT_EQ(cm.dir(y, (d + shift) & 3), r.fmap(cm.dir(x, d))) << k;
        }
        seen.insert(key);
    }
    // Each key spells out a whole face map, so 24 different keys mean that no rotation is listed
    // twice.
    EXPECT_EQ(seen.size(), 24u);
    for (int x = 0; x < 6; x++) {
        EXPECT_EQ(crm[10]->fmap(x), x);
        EXPECT_EQ(cm.get_remap(0, 1).fmap(x), x);
    }
}

TEST(Geometry, GroupsTurnAboutTheUFLCorner)
{
    // c carries F->L, L->U, U->F, D->B, B->R, R->D.
    const int c[6] = {5, 2, 4, 0, 1, 3};
    // crm is ordered in groups of three. The first of each sends F to face g & 3 and D to R for
    // groups 0 to 3 or to L for the rest, so group 5 starts with F to D and D to L.
    for (int g = 0; g < n_groups; g++) {
        const remap& base = *crm[3 * g];
        EXPECT_EQ(base.fmap(0), g & 3);
        EXPECT_EQ(base.fmap(1), g < 4 ? 4 : 5);
        for (int m = 1; m < 3; m++)
            for (int x = 0; x < 6; x++) {
                // The corner turn c is applied before the base map, once for m = 1 and twice for m
                // = 2. In group 0, c takes F to L and the base takes L to D, so crm[1] sends F to
                // D. The reverse order would give other rotations.
                int y = m == 1 ? c[x] : c[c[x]];
                EXPECT_EQ(crm[3 * g + m]->fmap(x), base.fmap(y)) << g << " " << m;
            }
    }
}

} // namespace
