// The piece reading: its piece maps against the cube model, its checks
// against the solver, known answers from the sensor model, whole-cube
// rotations, unsolvable readings and absurd ones.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>

#include "colour/pieces.h"
#include "host/commands.h"
#include "robot/sensor.h"
#include "scan_util.h"

namespace {

constexpr int F = 0, D = 1, B = 2, U = 3, R = 4, L = 5;

bool same(const uint8_t (&x)[6][8], const uint8_t (&y)[6][8])
{
    return memcmp(x, y, sizeof x) == 0;
}

// The raw readings of one scan.
struct readings {
    int r[54], g[54], b[54];
};

readings of_scan(const sensor_scan& s)
{
    readings v;
    for (int i = 0; i < 54; i++) {
        v.r[i] = s.raw[3 * i];
        v.g[i] = s.raw[3 * i + 1];
        v.b[i] = s.raw[3 * i + 2];
    }
    return v;
}

readings sensor(const cube& c, uint32_t seed, int noise)
{
    sensor_opts o;
    o.noise = noise;
    sensor_scan s;
    sensor_read(c, seed, o, s);
    return of_scan(s);
}

piece_read read(const readings& v)
{
    piece_read p;
    read_by_pieces(p, v.r, v.g, v.b);
    return p;
}

void swap_readings(readings& v, int i, int j)
{
    std::swap(v.r[i], v.r[j]);
    std::swap(v.g[i], v.g[j]);
    std::swap(v.b[i], v.b[j]);
}

cube lettered(cube c)
{
    memcpy(c.clr, "rbogwy", 6);
    return c;
}

bool reference_face(int f, bool edge_without_ud)
{
    return edge_without_ud ? f == F || f == B : f == U || f == D;
}

TEST(PieceGeometry, PlacesAreTheCubeModelsPieces)
{
    int seen[54] = {};
    for (int q = 0; q < piece_edges; q++) {
        const int a = pg.edge_at[q][0] / 9, b = pg.edge_at[q][1] / 9;
        ASSERT_TRUE(cm.adjacent(a, b)) << q;
        EXPECT_EQ(pg.edge_at[q][0] % 9, cm.edge(a, b));
        EXPECT_EQ(pg.edge_at[q][1] % 9, cm.edge(b, a));
        const bool ud = a == U || a == D || b == U || b == D;
        EXPECT_TRUE(reference_face(a, !ud)) << q;
        seen[pg.edge_at[q][0]]++;
        seen[pg.edge_at[q][1]]++;
    }
    for (int q = 0; q < piece_corners; q++) {
        const int a = pg.corner_at[q][0] / 9, b = pg.corner_at[q][1] / 9, c = pg.corner_at[q][2] / 9;
        ASSERT_TRUE(cm.adjacent(a, b)) << q;
        EXPECT_EQ(c, cm.get_remap(a, b).fmap(5)) << q; // clockwise order
        EXPECT_EQ(pg.corner_at[q][0] % 9, cm.corner(a, b));
        EXPECT_EQ(pg.corner_at[q][1] % 9, cm.corner(b, c));
        EXPECT_EQ(pg.corner_at[q][2] % 9, cm.corner(c, a));
        EXPECT_TRUE(reference_face(a, false)) << q;
        for (int j = 0; j < 3; j++)
            seen[pg.corner_at[q][j]]++;
    }
    for (int i = 0; i < 54; i++)
        EXPECT_EQ(seen[i], i % 9 == 8 ? 0 : 1) << i;
}

// Every face turn carries each place's facelets onto one place's facelets
// together, a corner's in the same rotational order: the places are pieces
// of the turn model itself.
TEST(PieceGeometry, TurnsMovePlacesWhole)
{
    for (int f = 0; f < 6; f++) {
        cube c;
        for (int i = 0; i < 48; i++)
            c.facelet[i / 8][i % 8] = uint8_t(i); // each facelet labelled
        c.rot(f, 1);
        int where[48]; // label -> reading index after the turn
        for (int i = 0; i < 48; i++)
            where[c.facelet[i / 8][i % 8]] = 9 * (i / 8) + i % 8;
        auto label = [](int reading) { return 8 * (reading / 9) + reading % 9; };
        for (int q = 0; q < piece_edges; q++) {
            const int x = where[label(pg.edge_at[q][0])], y = where[label(pg.edge_at[q][1])];
            int found = 0;
            for (int t = 0; t < piece_edges; t++)
                found += (pg.edge_at[t][0] == x && pg.edge_at[t][1] == y)
                    || (pg.edge_at[t][0] == y && pg.edge_at[t][1] == x);
            EXPECT_EQ(found, 1) << "face " << f << " edge " << q;
        }
        for (int q = 0; q < piece_corners; q++) {
            int to[3];
            for (int j = 0; j < 3; j++)
                to[j] = where[label(pg.corner_at[q][j])];
            int found = 0;
            for (int t = 0; t < piece_corners; t++)
                for (int s = 0; s < 3; s++)
                    found += pg.corner_at[t][s] == to[0] && pg.corner_at[t][(s + 1) % 3] == to[1]
                        && pg.corner_at[t][(s + 2) % 3] == to[2];
            EXPECT_EQ(found, 1) << "face " << f << " corner " << q;
        }
    }
}

TEST(PiecePerm, ReachableCubesRoundTripAndPassTheChecks)
{
    cube solved;
    piece_perm p;
    ASSERT_TRUE(pieces_of(solved.facelet, p));
    for (int q = 0; q < piece_edges; q++)
        EXPECT_TRUE(p.edge[q] == q && p.flip[q] == 0) << q;
    for (int q = 0; q < piece_corners; q++)
        EXPECT_TRUE(p.corner[q] == q && p.twist[q] == 0) << q;
    for (uint32_t seed = 0; seed < 300; seed++) {
        cube c = random_cube(seed);
        if (seed < 18) { // single quarter and half turns from solved
            c = cube();
            c.rot(int(seed % 6), 1 + int(seed / 6));
        }
        ASSERT_TRUE(pieces_of(c.facelet, p)) << seed;
        const piece_checks k = check_pieces(p);
        EXPECT_TRUE(k.flip && k.twist && k.parity) << seed;
        uint8_t back[6][8];
        facelets_of(p, back);
        EXPECT_TRUE(same(back, c.facelet)) << seed;
    }
}

// The three checks against the solver, on cubes made of random pieces in
// random orientations, and each check on its own fault.
TEST(PiecePerm, ChecksAgreeWithTheSolver)
{
    std::mt19937 rng(7);
    int solvable = 0;
    for (int n = 0; n < 120; n++) {
        piece_perm p;
        for (int q = 0; q < piece_edges; q++) {
            p.edge[q] = int8_t(q);
            p.flip[q] = int8_t(rng() % 2);
        }
        for (int q = 0; q < piece_corners; q++) {
            p.corner[q] = int8_t(q);
            p.twist[q] = int8_t(rng() % 3);
        }
        std::shuffle(p.edge, p.edge + piece_edges, rng);
        std::shuffle(p.corner, p.corner + piece_corners, rng);
        cube c;
        facelets_of(p, c.facelet);
        piece_perm back;
        ASSERT_TRUE(pieces_of(c.facelet, back));
        EXPECT_EQ(memcmp(&back, &p, sizeof p), 0);
        const bool ok = check_pieces(p).all();
        solvable += ok;
        EXPECT_EQ(ok, c.valid_positions() == 1) << n;
    }
    EXPECT_GT(solvable, 3); // about one in twelve
    EXPECT_LT(solvable, 30);

    cube flip;
    flip.set_edge(F, U, U);
    flip.set_edge(U, F, F);
    cube twist;
    twist.set_corner(U, R, F);
    twist.set_corner(R, F, U);
    twist.set_corner(F, U, R);
    cube swap; // edges F-U and F-R exchanged
    swap.set_edge(F, U, F);
    swap.set_edge(U, F, R);
    swap.set_edge(F, R, F);
    swap.set_edge(R, F, U);
    const struct {
        const cube* c;
        piece_checks want;
    } faults[] = {{&flip, {false, true, true}}, {&twist, {true, false, true}}, {&swap, {true, true, false}}};
    for (auto& t : faults) {
        piece_perm p;
        ASSERT_TRUE(pieces_of(t.c->facelet, p));
        const piece_checks k = check_pieces(p);
        EXPECT_EQ(k.flip, t.want.flip);
        EXPECT_EQ(k.twist, t.want.twist);
        EXPECT_EQ(k.parity, t.want.parity);
    }
}

TEST(PiecePerm, RejectsWhatIsNoSetOfPieces)
{
    piece_perm p;
    cube same_colours; // both facelets of edge F-U show F
    same_colours.set_edge(U, F, F);
    EXPECT_FALSE(pieces_of(same_colours.facelet, p));
    cube twice; // edge F-U also where F-R is
    twice.set_edge(F, R, F);
    twice.set_edge(R, F, U);
    EXPECT_FALSE(pieces_of(twice.facelet, p));
    cube mirror; // corner U-R-F with two colours exchanged
    mirror.set_corner(R, F, F);
    mirror.set_corner(F, U, R);
    EXPECT_FALSE(pieces_of(mirror.facelet, p));
    cube out_of_range;
    out_of_range.facelet[2][3] = 6;
    EXPECT_FALSE(pieces_of(out_of_range.facelet, p));
    out_of_range.facelet[2][3] = 255;
    EXPECT_FALSE(pieces_of(out_of_range.facelet, p));
}

cube superflip()
{
    piece_perm p;
    cube c;
    EXPECT_TRUE(pieces_of(c.facelet, p));
    for (int q = 0; q < piece_edges; q++)
        p.flip[q] = 1;
    facelets_of(p, c.facelet);
    return c;
}

// Scrambled cubes read by the sensor model with little noise come back
// exactly, solvable and confident; the cost of a cube under the model is
// its own cost.
TEST(ReadPieces, KnownCubes)
{
    cube turned;
    for (int f = 0; f < 6; f++)
        turned.rot(f, f % 3 + 1);
    const cube table[] = {cube(), turned, superflip(), random_cube(1), random_cube(2), random_cube(3),
        random_cube(4), random_cube(5)};
    for (int noise = 0; noise <= 2; noise++)
        for (uint32_t n = 0; n < sizeof table / sizeof table[0]; n++)
            for (uint32_t seed = 1; seed <= 5; seed++) {
                const cube& c = table[n];
                const piece_read p = read(sensor(c, 1000 * n + seed, noise));
                SCOPED_TRACE(testing::Message() << "noise " << noise << " cube " << n << " seed " << seed);
                EXPECT_TRUE(same(p.facelet, c.facelet));
                EXPECT_TRUE(p.solvable());
                EXPECT_TRUE(same(p.fixed, c.facelet));
                EXPECT_EQ(p.fixed_cost, p.cost);
                EXPECT_GE(p.gap, 100); // confident
                EXPECT_EQ(piece_cost(p, c), p.cost);
                EXPECT_GE(p.rounds, 2); // refitted at least once
                EXPECT_LE(p.rounds, piece_max_rounds);
            }
    // The ideal readings of the classification's tests, through the globals.
    const cube c = random_cube(9);
    load_readings(c);
    piece_read p;
    read_by_pieces(p);
    EXPECT_TRUE(same(p.facelet, c.facelet));
    EXPECT_GE(p.gap, 100);
}

// Every other cube with each piece once costs at least the gap more: the
// gap bounds them all, not only the alternatives it was taken from.
TEST(ReadPieces, OtherCubesCostAtLeastTheGapMore)
{
    const cube c = random_cube(11);
    const piece_read p = read(sensor(c, 11, 3));
    ASSERT_TRUE(same(p.facelet, c.facelet));
    piece_perm pp;
    ASSERT_TRUE(pieces_of(c.facelet, pp));
    for (int f = 0; f < 6; f++)
        for (int t = 1; t <= 3; t++) {
            cube other = c;
            other.rot(f, t);
            EXPECT_GE(piece_cost(p, other), p.cost + p.gap) << f << " " << t;
        }
    std::mt19937 rng(3);
    int least = INT_MAX;
    for (int n = 0; n < 2000; n++) {
        piece_perm o = pp;
        const int x = int(rng() % piece_edges), y = int(rng() % piece_edges);
        std::swap(o.edge[x], o.edge[y]);
        const int cx = int(rng() % piece_corners), cy = int(rng() % piece_corners);
        std::swap(o.corner[cx], o.corner[cy]);
        o.flip[rng() % piece_edges] ^= int8_t(rng() % 2);
        o.twist[rng() % piece_corners] = int8_t(rng() % 3);
        uint8_t f[6][8];
        facelets_of(o, f);
        if (same(f, c.facelet))
            continue;
        least = std::min(least, piece_cost(p, f));
    }
    EXPECT_GE(least, p.cost + p.gap);
    cube wrong = c;
    wrong.facelet[0][1] = uint8_t((c.facelet[0][1] + 1) % 6);
    EXPECT_GT(piece_cost(p, wrong), p.cost);
    wrong.facelet[0][1] = 6;
    EXPECT_EQ(piece_cost(p, wrong), p.cost - p.dist[1][c.facelet[0][1]] + piece_facelet_cap);
}

// The readings of a cube turned as a whole, as a robot that holds it another
// way would take them: face f shows what face fmap(f) showed.
readings rotated(const readings& v, const remap& rm)
{
    readings t = v;
    for (int f = 0; f < 6; f++) {
        const int sf = rm.fmap(f);
        auto move = [&](int to, int from) {
            t.r[9 * f + to] = v.r[9 * sf + from];
            t.g[9 * f + to] = v.g[9 * sf + from];
            t.b[9 * f + to] = v.b[9 * sf + from];
        };
        move(8, 8);
        for (int h = 0; h < 6; h++)
            if (cm.adjacent(f, h)) {
                move(cm.edge(f, h), cm.edge(sf, rm.fmap(h)));
                move(cm.corner(f, h), cm.corner(sf, rm.fmap(h)));
            }
    }
    return t;
}

TEST(ReadPieces, EveryRotationGivesTheRotatedCube)
{
    for (uint32_t seed = 1; seed <= 4; seed++) {
        const cube c = lettered(random_cube(100 + seed));
        const readings v = sensor(c, seed, 3);
        const piece_read p = read(v);
        ASSERT_TRUE(same(p.facelet, c.facelet)) << seed;
        for (int k = 0; k < n_remaps; k++) {
            cube want;
            remap_copy(want, c, *crm[k]);
            const piece_read q = read(rotated(v, *crm[k]));
            SCOPED_TRACE(testing::Message() << "seed " << seed << " rotation " << k);
            EXPECT_TRUE(same(q.facelet, want.facelet));
            // The same model, its colours renamed: the same costs.
            EXPECT_EQ(q.cost, p.cost);
            EXPECT_EQ(q.gap, p.gap);
            EXPECT_TRUE(q.solvable());
        }
    }
}

// Readings that no cube gives: one edge read the wrong way round, one corner
// twisted in place, two edges exchanged. The piece cube reports the fault;
// the repaired cube is solvable, costs what the model says, and is no dearer
// than the cube that was scanned.
TEST(ReadPieces, UnsolvableReadings)
{
    const cube c = random_cube(21);
    const readings v = sensor(c, 21, 1);
    readings flip = v;
    swap_readings(flip, pg.edge_at[3][0], pg.edge_at[3][1]);
    readings twist = v;
    swap_readings(twist, pg.corner_at[5][0], pg.corner_at[5][1]);
    swap_readings(twist, pg.corner_at[5][1], pg.corner_at[5][2]);
    readings swap = v;
    swap_readings(swap, pg.edge_at[2][0], pg.edge_at[9][0]);
    swap_readings(swap, pg.edge_at[2][1], pg.edge_at[9][1]);
    const struct {
        const readings* v;
        piece_checks want;
    } cases[] = {{&flip, {false, true, true}}, {&twist, {true, false, true}}, {&swap, {true, true, false}}};
    for (auto& t : cases) {
        const piece_read p = read(*t.v);
        EXPECT_EQ(p.checks.flip, t.want.flip);
        EXPECT_EQ(p.checks.twist, t.want.twist);
        EXPECT_EQ(p.checks.parity, t.want.parity);
        EXPECT_FALSE(p.solvable());
        EXPECT_FALSE(same(p.facelet, c.facelet)); // the cube as read
        piece_perm fp;
        ASSERT_TRUE(pieces_of(p.fixed, fp));
        EXPECT_TRUE(check_pieces(fp).all());
        EXPECT_EQ(piece_cost(p, p.fixed), p.fixed_cost);
        EXPECT_GT(p.fixed_cost, p.cost);
        EXPECT_LE(p.fixed_cost, piece_cost(p, c.facelet));
    }
    // One flipped edge: the cheapest solvable cube flips exactly one edge of
    // the piece cube, the one that costs least to flip.
    const piece_read p = read(flip);
    piece_perm pp;
    ASSERT_TRUE(pieces_of(p.facelet, pp));
    int cheapest = INT_MAX;
    for (int q = 0; q < piece_edges; q++) {
        piece_perm t = pp;
        t.flip[q] ^= 1;
        uint8_t f[6][8];
        facelets_of(t, f);
        cheapest = std::min(cheapest, piece_cost(p, f));
    }
    EXPECT_EQ(p.fixed_cost, cheapest);
}

// Readings that fit two cubes equally well have no confidence, whichever
// alternative it is: an edge whose two facelets read alike (either way
// round), two edges or two corners that read alike (either in the other's
// place). The piece cube is still a set of pieces.
TEST(ReadPieces, AmbiguousReadingsAreNotConfident)
{
    const cube c = random_cube(31);
    const readings v = sensor(c, 31, 1);
    ASSERT_GE(read(v).gap, 100);
    auto alike = [](readings& w, int i, int j) {
        w.r[i] = w.r[j] = (w.r[i] + w.r[j]) / 2;
        w.g[i] = w.g[j] = (w.g[i] + w.g[j]) / 2;
        w.b[i] = w.b[j] = (w.b[i] + w.b[j]) / 2;
    };
    readings flip = v, edges = v, corners = v;
    alike(flip, pg.edge_at[0][0], pg.edge_at[0][1]);
    for (int j = 0; j < 2; j++)
        alike(edges, pg.edge_at[1][j], pg.edge_at[10][j]);
    for (int j = 0; j < 3; j++)
        alike(corners, pg.corner_at[2][j], pg.corner_at[7][j]);
    for (const readings* w : {&flip, &edges, &corners}) {
        const piece_read p = read(*w);
        EXPECT_EQ(p.gap, 0);
        piece_perm pp;
        EXPECT_TRUE(pieces_of(p.facelet, pp));
    }
}

// Absurd readings: never a crash or undefined behaviour (the sanitizer
// build runs this too), always a set of pieces, a repaired cube that is
// solvable, costs in range; readings that tell nothing apart have no
// confidence.
TEST(ReadPieces, AbsurdReadings)
{
    std::vector<readings> cases;
    readings zero {};
    cases.push_back(zero);
    readings v;
    for (int i = 0; i < 54; i++)
        v.r[i] = v.g[i] = v.b[i] = INT_MAX;
    cases.push_back(v);
    for (int i = 0; i < 54; i++)
        v.r[i] = v.g[i] = v.b[i] = INT_MIN;
    cases.push_back(v);
    for (int i = 0; i < 54; i++) {
        v.r[i] = i % 2 ? INT_MAX : INT_MIN;
        v.g[i] = -i;
        v.b[i] = i * 40000000;
    }
    cases.push_back(v);
    std::mt19937 rng(5);
    for (int n = 0; n < 200; n++) {
        for (int i = 0; i < 54; i++) {
            v.r[i] = int(rng());
            v.g[i] = n % 2 ? int(rng()) : int(rng() % 3);
            v.b[i] = n % 3 ? int(rng() % 1024) : int(rng());
        }
        cases.push_back(v);
    }
    for (size_t n = 0; n < cases.size(); n++) {
        const piece_read p = read(cases[n]);
        SCOPED_TRACE(n);
        piece_perm pp;
        EXPECT_TRUE(pieces_of(p.facelet, pp));
        ASSERT_TRUE(pieces_of(p.fixed, pp));
        EXPECT_TRUE(check_pieces(pp).all());
        EXPECT_GE(p.cost, 0);
        EXPECT_LE(p.cost, p.fixed_cost);
        EXPECT_LE(p.fixed_cost, 48 * piece_facelet_cap);
        EXPECT_GE(p.gap, 0);
        EXPECT_EQ(piece_cost(p, p.facelet), p.cost);
        if (n < 3) { // all readings alike
            EXPECT_EQ(p.gap, 0);
        }
    }
}

} // namespace
