#include "fuzz/scan_promises.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "colour/pieces.h"
#include "cube/check.h"
#include "cube/cube_map.h"
#include "host/exchange.h"

namespace {

using facelets = uint8_t[n_faces][n_positions];

bool same(const facelets& a, const facelets& b)
{
    return memcmp(a, b, sizeof(facelets)) == 0;
}

// Try a of the scan in r, g, b classified again, with its repairs, and its
// measures left in place.
cube try_cube(int a)
{
    cube c;
    set_colors(&rgbcal[attempt_cal(a)], false);
    determine_colors(c, attempt_method(a));
    c.valid_pieces();
    return c;
}

// The six colours of try a told apart, seen from the groups alone (no
// sorting): within each class of readings, every pair in neighbouring
// groups is ordered strictly by the measure that splits them (white by
// saturation, among the brighter readings for methods 6..11; red and orange
// together, yellow, green, blue by hue; red and orange by the method's
// measure), but for a lone tie: the pairs that are not all share one reading.
void check_groups_apart(int a)
{
    const int m = attempt_method(a);
    const method_row& row = method_of(m);
    // Hue block by colour number (r b o g w y): red and orange one block.
    static constexpr int block[6] = {0, 3, 0, 2, -1, 1};
    cube c;
    set_colors(&rgbcal[attempt_cal(a)], false);
    determine_colors(c, m);
    int shared[2] = {-1, -1};
    bool any = false;
    for (int cls = 0; cls < 3; cls++) {
        int list[24], n = 0;
        for (int i = 0; i < n_readings; i++)
            if ((i % 9 == 8) == (cls == 0) && (cls == 0 || i % 9 % 2 == cls - 1))
                list[n++] = i;
        int dim_white = INT_MAX;
        for (int j = 0; j < n; j++)
            if (sc_clr[list[j]] == 4)
                dim_white = std::min(dim_white, sc_l[list[j]]);
        for (int j = 0; j < n; j++)
            for (int k = 0; k < n; k++) {
                const int x = list[j], y = list[k], cx = sc_clr[x], cy = sc_clr[y];
                bool split = true;
                if (cx == 4 && cy != 4 && (row.white == key_pale || sc_l[y] >= dim_white))
                    split = sc_sl[x] < sc_sl[y];
                else if (cx != 4 && cy != 4 && block[cx] < block[cy])
                    split = sc_h[x] < sc_h[y];
                else if (cx == 0 && cy == 2)
                    split = compare_clrs(row.red_orange, x, y);
                if (split)
                    continue;
                if (!any) {
                    shared[0] = x;
                    shared[1] = y;
                    any = true;
                    continue;
                }
                for (int& s : shared)
                    if (s != x && s != y)
                        s = -1;
                CHECK(shared[0] >= 0 || shared[1] >= 0);
            }
    }
}

bool in_range()
{
    for (int i = 0; i < n_readings; i++)
        for (int x : {r[i], g[i], b[i]})
            if (x < 0 || x > reading_max)
                return false;
    return true;
}

// What the tries make of a scan, from all 48 of them, in the words of the
// promises: the valid tries and the cube each would take.
struct expectation {
    int first_valid = no_try, second_valid = no_try;
    int first_pieces = no_try; // the first try with valid pieces
    int chosen = no_try; // the try whose cube the tries would take
    // The piece cube vetoes it, or is taken in place of a refused first or
    // second scan, or of a third one with no valid try.
    bool vetoed = false, confirmed = false, completed = false;
};

bool valid_try(const scan_tries& st, int a)
{
    return st.cube_of[a] != scan_tries::no_cube && st.cubes[st.cube_of[a]].positions;
}

// Before the third scan: the first valid try's cube, when the next one gives
// it too, no other cube has as much support and one of its valid tries
// needed no repair.
int vouched_first(const scan_tries& st, int a1, int a2)
{
    if (a1 < 0 || a2 < 0 || st.cube_of[a2] != st.cube_of[a1])
        return no_try;
    const int k = st.cube_of[a1];
    if (st.cubes[k].clean == 0)
        return no_try;
    for (int j = 0; j < st.n_cubes; j++)
        if (j != k && st.cubes[j].support >= st.cubes[k].support)
            return no_try;
    return a1;
}

// From the third scan on: the valid cube of most support, or of least piece
// cost with a confident piece reading; ties go to the one met first.
int chosen_last(const scan_tries& st, const piece_read& p, bool by_cost)
{
    int best = scan_tries::no_cube, best_value = 0;
    for (int k = 0; k < st.n_cubes; k++) {
        if (st.cubes[k].tries == 0)
            continue;
        const int value = by_cost ? -piece_cost(p, st.cubes[k].facelet) : st.cubes[k].support;
        if (best < 0 || value > best_value) {
            best = k;
            best_value = value;
        }
    }
    return best < 0 ? no_try : st.cubes[best].first;
}

// The worst facelet of the piece cube: how much more its colour costs than
// the colour the reading is nearest.
int misfit_of(const piece_read& p)
{
    int worst = 0;
    for (int f = 0; f < n_faces; f++)
        for (int k = 0; k < n_positions; k++) {
            const int* d = p.dist[reading_of(f, k)];
            worst = std::max(worst, d[p.facelet[f][k]] - *std::min_element(d, d + n_faces));
        }
    return worst;
}

expectation expect(const scan_tries& st, const piece_read& p, bool last_try)
{
    expectation e;
    for (int a = 0; a < n_voting; a++) {
        if (e.first_pieces < 0 && st.cube_of[a] != scan_tries::no_cube)
            e.first_pieces = a;
        if (!valid_try(st, a))
            continue;
        if (e.first_valid < 0)
            e.first_valid = a;
        else if (e.second_valid < 0)
            e.second_valid = a;
    }
    const bool confident = p.solvable() && p.gap >= piece_rule.gap;
    const bool fits = misfit_of(p) <= piece_rule.fit;
    e.chosen = last_try ? chosen_last(st, p, confident) : vouched_first(st, e.first_valid, e.second_valid);
    e.completed = last_try && confident && e.first_valid < 0 && fits;
    if (e.chosen >= 0 && p.gap >= piece_rule.veto) {
        const facelets& x = st.cubes[st.cube_of[e.chosen]].facelet;
        e.vetoed = p.solvable() ? !same(x, p.facelet)
                && piece_cost(p, x) - p.cost >= (last_try ? piece_rule.margin : piece_rule.doubt)
                                : last_try && !same(x, p.fixed);
    }
    e.confirmed = !last_try && e.chosen < 0 && p.solvable() && p.gap >= piece_rule.confirm && fits;
    return e;
}

// A cube handed on shows six colours.
void check_colours(const scan_verdict& v, int handed)
{
    CHECK(in_range());
    CHECK(0 <= v.apart && v.apart < n_voting);
    const cube shown = try_cube(v.apart);
    CHECK(same(shown.facelet, try_cube(handed).facelet));
    colour_fault f;
    CHECK(colours_apart(shown, f));
    check_groups_apart(v.apart);
}

} // namespace

namespace {

// Facelets 0..5 and the six letters, whatever the readings.
void check_shape(const cube& c)
{
    for (int face = 0; face < n_faces; face++)
        for (int k = 0; k < n_positions; k++)
            CHECK(c.facelet[face][k] < n_faces);
    char letters[n_faces + 1] = {};
    memcpy(letters, c.clr, n_faces);
    for (const char* l = clr_letters; *l; l++)
        CHECK(strchr(letters, *l) != nullptr);
}

// The cube left by a scan that shows six colours: the one taken, refused
// (A1's, for the report) or vetoed, the piece cube, the first with valid
// pieces on the last try, else try 0's.
void check_left(
    const scan_verdict& v, bool last_try, const cube& c, const expectation& e, const piece_read& p)
{
    int left = 0;
    if (v.taken >= 0)
        left = v.taken;
    else if (v.vetoed)
        left = e.chosen;
    else if (v.refused)
        left = e.first_valid;
    else if (last_try && e.first_pieces >= 0)
        left = e.first_pieces;
    if (v.confirmed || v.completed)
        CHECK(same(c.facelet, p.facelet));
    else
        CHECK(same(c.facelet, try_cube(left).facelet));
    if (v.taken >= 0) {
        CHECK(c.all_pieces());
        CHECK(c.valid_positions() == 1);
    }
}

} // namespace

void check_verdict(const scan_verdict& v, bool last_try, const cube& c)
{
    check_shape(c);
    // No cube at all is none of the fates that hand one on; the report shows
    // the try that tells its colours apart, or try 0's.
    const bool colours = !v.no_colours[0];
    if (!colours) {
        CHECK(v.taken < 0 && !v.vetoed && !v.confirmed && !v.completed);
        CHECK(same(c.facelet, try_cube(v.apart >= 0 ? v.apart : 0).facelet));
    }
    if (!in_range()) {
        CHECK(!colours);
        return;
    }

    static piece_read p;
    read_by_pieces(p);
    static scan_tries st;
    static cube work;
    run_tries(st, work, false, last_try);
    const expectation e = expect(st, p, last_try);
    CHECK(v.first_valid == e.first_valid);
    CHECK(v.first_pieces == e.first_pieces);
    CHECK(v.piece.cost == p.cost);
    CHECK(v.piece.confident == (p.solvable() && p.gap >= piece_rule.gap));

    // One fate for a scan with a valid try: taken, refused (before the third
    // scan), or vetoed; refused only with a valid try.
    CHECK(!v.refused || (!last_try && e.first_valid >= 0));
    CHECK(!v.vetoed || v.refused == !last_try);
    if (!colours)
        return;
    if (e.first_valid >= 0)
        CHECK((v.taken >= 0) + (v.refused && !v.vetoed) + v.vetoed + v.confirmed + v.completed == 1);
    CHECK(!(v.confirmed && v.completed));
    if (v.colours_by_pieces) {
        // The tries' cube put readings within the noise into different
        // colours; the trusted piece cube stands for the scan.
        CHECK(v.confirmed != last_try && v.completed == last_try);
        CHECK(p.solvable() && p.gap >= (last_try ? piece_rule.gap : piece_rule.confirm));
        CHECK(misfit_of(p) <= piece_rule.fit);
        CHECK(v.taken < 0 && !v.vetoed && !v.refused);
        CHECK(same(c.facelet, p.facelet));
        return;
    }
    CHECK(v.vetoed == e.vetoed);
    CHECK(v.taken == (e.vetoed ? no_try : e.chosen));
    CHECK(v.confirmed == e.confirmed);
    CHECK(v.completed == e.completed);
    check_left(v, last_try, c, e, p);
    if (v.confirmed || v.completed)
        return; // the piece cube, no try handed on

    const int handed = v.taken >= 0 ? v.taken : !last_try ? no_try : e.first_pieces >= 0 ? e.first_pieces : 0;
    if (handed >= 0)
        check_colours(v, handed);
}

namespace {

// The values of the data file, at most n; their count.
int data_values(int* v, int n)
{
    FILE* f = fopen(dat_fname, "r");
    CHECK(f != nullptr);
    int k = 0;
    while (k < n && fscanf(f, "%d", &v[k]) == 1)
        k++;
    fclose(f);
    return k;
}

// The vote over the history of st, as a third failing scan takes it: where
// the two older scans agree, their value, elsewhere the newest's; then the
// piece check's repairs.
cube voted(const solver_state& st)
{
    cube c = st.hist_new;
    for (int f = 0; f < n_faces; f++)
        for (int g = 0; g < n_faces; g++) {
            if (!cm.adjacent(f, g))
                continue;
            if (st.hist_mid.edge(f, g) == st.hist_old.edge(f, g))
                c.set_edge(f, g, st.hist_mid.edge(f, g));
            if (st.hist_mid.corner(f, g) == st.hist_old.corner(f, g))
                c.set_corner(f, g, st.hist_mid.corner(f, g));
        }
    c.valid_pieces();
    return c;
}

// x turned by the move list in v (after its count) ends as goal.
bool list_takes(cube x, const int* v, int n, const cube& goal)
{
    for (int i = 0; i < n; i++)
        x.rot(v[1 + move_values * i], v[2 + move_values * i]);
    return same(x.facelet, goal.facelet);
}

} // namespace

void check_answer(const answer_seen& a, const solver_state& st, const cube& goal)
{
    CHECK(a.rsp == response::moves || a.rsp == response::unsolved || a.rsp == response::cube_report);
    const cube& w = st.work_cube;
    static int v[1 + move_values * cube::max_moves + 1];
    const int n = data_values(v, int(sizeof v / sizeof v[0]));
    if (a.rsp == response::cube_report) {
        const int counted = a.not_a_scan ? a.tries_before : std::min(a.tries_before + 1, last_scan_try);
        CHECK(st.scan_tries == counted);
        CHECK(n == cube_report_values && v[0] == 0);
        for (int f = 0; f < n_faces; f++) {
            CHECK(v[1 + f] == w.clr[f]);
            for (int k = 0; k < n_positions; k++)
                CHECK(v[1 + n_faces + n_positions * f + k] == w.facelet[f][k]);
        }
        return;
    }
    // A list: the count reset, the work cube's own list, every piece there.
    CHECK(!a.not_a_scan);
    CHECK(st.scan_tries == 0);
    CHECK(w.all_pieces());
    CHECK(0 <= w.mv_n && w.mv_n <= cube::max_moves);
    CHECK(n == 1 + move_values * w.mv_n && v[0] == w.mv_n);
    for (int i = 0; i < w.mv_n; i++) {
        CHECK(v[1 + move_values * i] == w.mv_f[i]);
        CHECK(v[2 + move_values * i] == w.mv_r[i]);
    }
    if (a.rsp == response::unsolved) {
        CHECK(w.mv_n == 0 || !w.solved());
        return;
    }
    CHECK(w.solved());
    const bool from_scan = list_takes(st.hist_new, v, w.mv_n, goal);
    CHECK(from_scan || list_takes(voted(st), v, w.mv_n, goal));
}
