// Running the 49 tries on a scan with the solver's own colour code, and
// what they make of it.
#include "scanview/scan_view.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace scanview {

namespace {

std::string facelet_name(int f, int k)
{
    std::string s(1, face_letters[f]);
    return k == centre_pos ? s + " centre" : s + char('0' + k);
}

void reading_letters(const cube& c, char* out, uint8_t* face)
{
    for (int f = 0; f < n_faces; f++) {
        for (int k = 0; k < n_positions; k++) {
            out[reading_of(f, k)] = c.clr[c.facelet[f][k]];
            face[reading_of(f, k)] = c.facelet[f][k];
        }
        out[centre_reading(f)] = c.clr[f];
        face[centre_reading(f)] = uint8_t(f);
    }
}

// The pieces of a classified cube against the pieces a cube has. Slots are
// named by their faces; pieces by the colours of the faces they belong to.
struct piece_check {
    // Both members are references: the checker reads the caller's cube and appends to the caller's
    // list, so it must not outlive either of them.
    const cube& c;
    std::vector<problem>& out;

    std::string colours(const int* faces, int n) const
    {
        std::string s;
        for (int j = 0; j < n; j++) {
            if (j)
                s += '-';
            s += class_of(c.clr[faces[j]]).name;
        }
        return s;
    }
    static std::string slot(const int* faces, int n)
    {
        std::string s;
        for (int j = 0; j < n; j++)
            s += face_letters[faces[j]];
        return s;
    }

    // Corner slots (x, y, z) in the turning order the piece check reads them.
    static int corner_slots(int slots[n_corners][3])
    {
        int n = 0;
        for (int x = 0; x < n_faces; x++)
            for (int y = 0; y < n_faces; y++) {
                if (!cm.adjacent(x, y))
                    continue;
                const int z = cm.get_remap(x, y).fmap(5);
                bool seen = false;
                for (int s = 0; s < n; s++) {
                    const int* t = slots[s];
                    if ((t[0] == x || t[1] == x || t[2] == x) && (t[0] == y || t[1] == y || t[2] == y)
                        && (t[0] == z || t[1] == z || t[2] == z))
                        seen = true;
                }
                if (!seen) {
                    slots[n][0] = x;
                    slots[n][1] = y;
                    slots[n][2] = z;
                    n++;
                }
            }
        return n;
    }
    static int edge_slots(int slots[n_edges][2])
    {
        int n = 0;
        for (int x = 0; x < n_faces; x++)
            for (int y = x + 1; y < n_faces; y++)
                if (cm.adjacent(x, y)) {
                    slots[n][0] = x;
                    slots[n][1] = y;
                    n++;
                }
        return n;
    }
    // Which slot's piece (in its solved turning order) a corner's colours
    // show, and at which rotation; -1 for none. mirrored: the colours of a
    // corner in the wrong turning order.
    static int find_corner(const int slots[n_corners][3], const int* p, int& rot, bool& mirrored)
    {
        mirrored = false;
        for (int s = 0; s < n_corners; s++)
            for (int q = 0; q < 3; q++) {
                if (p[0] == slots[s][q] && p[1] == slots[s][(q + 1) % 3] && p[2] == slots[s][(q + 2) % 3]) {
                    rot = q;
                    return s;
                }
                if (p[0] == slots[s][q] && p[2] == slots[s][(q + 1) % 3] && p[1] == slots[s][(q + 2) % 3])
                    mirrored = true;
            }
        return -1;
    }

    // A problem for every piece (n of them, each of size faces) not seen
    // exactly once: "doubled" or "missing". True when there is none.
    template <int n, int size>
    bool each_once(const char* what, const int (&slots)[n][size], const int (&count)[n])
    {
        bool ok = true;
        for (int e = 0; e < n; e++)
            if (count[e] != 1) {
                out.push_back({count[e] ? "doubled" : "missing",
                    std::string(what) + " " + colours(slots[e], size)
                        + (count[e] ? " found " + std::to_string(count[e]) + " times" : " missing")});
                ok = false;
            }
        return ok;
    }

    // Missing, doubled and impossible pieces; true when there are none.
    bool pieces()
    {
        bool ok = true;
        int es[n_edges][2];
        edge_slots(es);
        int count[n_edges] = {};
        for (const auto& s : es) {
            const int p[2] = {c.edge(s[0], s[1]), c.edge(s[1], s[0])};
            int hit = -1;
            for (int e = 0; e < n_edges; e++)
                if ((p[0] == es[e][0] && p[1] == es[e][1]) || (p[0] == es[e][1] && p[1] == es[e][0]))
                    hit = e;
            if (hit < 0) {
                out.push_back({"impossible",
                    "edge " + slot(s, 2) + " shows " + colours(p, 2) + ": no edge has these colours"});
                ok = false;
            } else
                count[hit]++;
        }
        if (!each_once("edge", es, count))
            ok = false;

        int cs[n_corners][3];
        corner_slots(cs);
        int ccount[n_corners] = {};
        for (const auto& s : cs) {
            const int p[3] = {c.corner(s[0], s[1]), c.corner(s[1], s[2]), c.corner(s[2], s[0])};
            int rot = 0;
            bool mirrored = false;
            const int hit = find_corner(cs, p, rot, mirrored);
            if (hit >= 0)
                ccount[hit]++;
            else {
                out.push_back({mirrored ? "mirrored" : "impossible",
                    "corner " + slot(s, 3) + " shows " + colours(p, 3)
                        + (mirrored ? ": a corner's colours in mirror order"
                                    : ": no corner has these colours")});
                ok = false;
            }
        }
        if (!each_once("corner", cs, ccount))
            ok = false;
        return ok;
    }

    static int parity(const int* perm, int n)
    {
        int p = 0;
        bool seen[n_edges] = {};
        for (int i = 0; i < n; i++) {
            if (seen[i])
                continue;
            int len = 0;
            for (int j = i; !seen[j]; j = perm[j]) {
                seen[j] = true;
                len++;
            }
            p ^= (len + 1) & 1;
        }
        return p;
    }

    // With every piece present once: twist, flip and parity, the three
    // reasons a set of pieces cannot be turned back to solved.
    void arrangement()
    {
        int cs[n_corners][3];
        corner_slots(cs);
        int twist = 0, cperm[n_corners];
        for (int s = 0; s < n_corners; s++) {
            const int p[3]
                = {c.corner(cs[s][0], cs[s][1]), c.corner(cs[s][1], cs[s][2]), c.corner(cs[s][2], cs[s][0])};
            int rot = 0;
            bool mirrored = false;
            cperm[s] = find_corner(cs, p, rot, mirrored);
            if (cperm[s] < 0)
                return;
            // The U or D facelet of the piece against that of the slot.
            int ps = 0, ss = 0;
            for (int q = 0; q < 3; q++) {
                if (p[q] == 1 || p[q] == 3)
                    ps = q;
                if (cs[s][q] == 1 || cs[s][q] == 3)
                    ss = q;
            }
            twist += (ps - ss + 3) % 3;
        }
        int es[n_edges][2];
        edge_slots(es);
        int flip = 0, eperm[n_edges];
        // Each edge has one facelet on U or D, or else one on F or B: the
        // one that a quarter turn of U, D, R or L never moves off those faces.
        auto primary = [](const int* e) {
            for (int q = 0; q < 2; q++)
                if (e[q] == 1 || e[q] == 3)
                    return q;
            return e[0] == 0 || e[0] == 2 ? 0 : 1;
        };
        for (int s = 0; s < n_edges; s++) {
            const int p[2] = {c.edge(es[s][0], es[s][1]), c.edge(es[s][1], es[s][0])};
            eperm[s] = -1;
            for (int e = 0; e < n_edges; e++)
                if ((p[0] == es[e][0] && p[1] == es[e][1]) || (p[0] == es[e][1] && p[1] == es[e][0]))
                    eperm[s] = e;
            if (eperm[s] < 0)
                return;
            flip ^= primary(p) != primary(es[s]);
        }
        if (twist % 3)
            out.push_back({"twist",
                "a corner is twisted in place (the corners' twists add up to " + std::to_string(twist % 3)
                    + " third" + (twist % 3 > 1 ? "s" : "") + " of a turn)"});
        if (flip)
            out.push_back({"flip", "an edge is flipped in place"});
        if (parity(cperm, n_corners) != parity(eperm, n_edges))
            out.push_back(
                {"parity", "two pieces are exchanged (the corners' and the edges' orders differ in parity)"});
        if (!(twist % 3) && !flip && parity(cperm, n_corners) == parity(eperm, n_edges))
            out.push_back({"unsolvable", "the arrangement check did not reach solved"});
    }
};

} // namespace

namespace {

// The readings kept for the page, the channels' maxima, and whether all 54
// are one value.
void load_readings(const int raw[n_scan_values], scan_analysis& a)
{
    std::copy(raw, raw + n_scan_values, a.raw);
    a.blank = true;
    for (int i = 0; i < n_readings; i++) {
        const int* x = raw + 3 * i;
        a.maxima.r = std::max(a.maxima.r, x[0]);
        a.maxima.g = std::max(a.maxima.g, x[1]);
        a.maxima.b = std::max(a.maxima.b, x[2]);
        if (x[0] != raw[0] || x[1] != raw[1] || x[2] != raw[2])
            a.blank = false;
    }
}

// One try as the tries show it (the decision's hook).
void record_try(void* ctx, const try_seen& t)
{
    scan_analysis& a = *static_cast<scan_analysis*>(ctx);
    try_result& tr = a.tries[t.attempt];
    tr.pieces = t.pieces;
    tr.positions = t.positions;
    for (int f = 0; f < n_faces; f++)
        for (int k = 0; k < n_positions; k++)
            tr.repairs += t.classified[f][k] != t.c.facelet[f][k];
    reading_letters(t.c, tr.letter, tr.face);
    if (tr.pieces) {
        a.n_pieces++;
        if (a.first_pieces < 0)
            a.first_pieces = t.attempt;
    }
    a.n_valid += tr.positions;
}

// The decisions print the daemon's log as they go; the tool's own output is
// its pages and summaries, so that log goes nowhere while it lasts.
struct daemon_log_muted {
    int saved;
    daemon_log_muted()
    {
        fflush(stdout);
        saved = dup(1);
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved >= 0 && null >= 0)
            dup2(null, 1);
        if (null >= 0)
            close(null);
    }
    ~daemon_log_muted()
    {
        fflush(stdout);
        if (saved >= 0) {
            dup2(saved, 1);
            close(saved);
        }
    }
};

// The daemon's decisions on these readings sent three times in a row (a
// robot that sends the same scan again), the first with every try shown to
// the page: each try's score and support, the first two valid tries. c is
// left as the last decision made it.
void decide(scan_analysis& a, cube& c)
{
    cube newest, mid, old;
    bool colours[3] = {};
    const scan_history h {newest, mid, old, colours};
    scan_decision first, third;
    {
        const daemon_log_muted muted;
        const scan_watch watch = {record_try, &a, &a.pieces};
        first = decide_scan(c, h, false, a.raw, &watch);
        decide_scan(c, h, false, a.raw);
        third = decide_scan(c, h, true, a.raw);
    }
    std::copy(rgbcal, rgbcal + 4, a.cal);
    a.verdict = first.verdict;
    a.outcome = first.outcome;
    a.third = third.verdict;
    a.third_outcome = third.outcome;
    a.third_voted = third.voted;
    for (int t = 0; t < n_voting; t++) {
        a.tries[t].score = a.verdict.score[t];
        a.tries[t].support = a.verdict.support[t];
        a.tries[t].cube_tries = a.verdict.tries[t];
    }
    a.first_valid = a.verdict.first_valid;
    a.next_valid = a.verdict.second_valid;
    a.refused = a.verdict.refused;
    a.shown = a.first_valid >= 0 ? a.first_valid : a.first_pieces >= 0 ? a.first_pieces : n_attempts - 1;
    if (a.next_valid >= 0)
        for (int i = 0; i < n_readings; i++)
            a.differs += a.tries[a.first_valid].face[i] != a.tries[a.next_valid].face[i];
}

// The shown try once more, in c, for its measures and classes.
void measure_shown(scan_analysis& a, cube& c)
{
    // The shared arrays hold the measures of one try at a time, so the chosen try has to be run
    // again. Its calibration is set whatever the method, as the last one set may be another's.
    set_colors(&rgbcal[attempt_cal(a.shown)], false);
    determine_colors(c, attempt_method(a.shown));
    for (int i = 0; i < n_readings; i++) {
        a.cr[i] = sc_r[i];
        a.cg[i] = sc_g[i];
        a.cb[i] = sc_b[i];
        a.hue[i] = sc_h[i];
        a.sat[i] = sc_sl[i];
        a.light[i] = sc_l[i];
        // This letter is the class before the piece check, while the letters in tries are taken
        // after it; they differ where a corner was repaired.
        a.letter[i] = clr_letters[sc_clr[i]];
    }
}

// The problems of the shown try: where the next valid try differs, a blank
// scan, the corner repairs (before: its cube as classified, c: after the
// piece check), the pieces and the arrangement.
void explain(scan_analysis& a, const cube& before, const cube& c, bool pieces)
{
    if (a.differs) {
        std::string t = "the next valid try " + std::to_string(a.next_valid) + " classes otherwise:";
        const try_result &x = a.tries[a.first_valid], &y = a.tries[a.next_valid];
        for (int i = 0; i < n_readings; i++)
            if (x.face[i] != y.face[i])
                t += std::string(t.back() == ':' ? " " : ", ")
                    + facelet_name(i / readings_per_face, i % readings_per_face) + " "
                    + class_of(y.letter[i]).name + " (not " + class_of(x.letter[i]).name + ")";
        a.problems.push_back({"differs", t});
    }
    if (a.blank)
        a.problems.push_back({"blank", "all 54 readings are equal: the sensor saw no colours at all"});
    for (int f = 0; f < n_faces; f++)
        for (int k = 0; k < n_positions; k++)
            if (before.facelet[f][k] != c.facelet[f][k])
                a.problems.push_back({"repair",
                    "corner facelet " + facelet_name(f, k) + " taken as "
                        + class_of(c.clr[c.facelet[f][k]]).name + ", classified "
                        + class_of(before.clr[before.facelet[f][k]]).name
                        + " (a red-orange corner in mirror order)"});
    piece_check pc {c, a.problems};
    if (pc.pieces() != pieces)
        a.problems.push_back({"pieces", "the piece check and this list disagree"});
    if (pieces && !a.tries[a.shown].positions)
        pc.arrangement();
}

} // namespace

void analyse(const int raw[n_scan_values], scan_analysis& a)
{
    a = scan_analysis();
    load_readings(raw, a);
    cube c;
    decide(a, c);
    measure_shown(a, c);
    const cube before = c;
    const bool pieces = c.valid_pieces();
    a.shown_cube = c;
    a.shown_cost = piece_cost(a.pieces, c);
    explain(a, before, c, pieces);
}

// Call this after analyse(), which computes the calibrations compared here and clears the problem
// list.
void check_against_log(const scan_source& s, scan_analysis& a)
{
    if (!s.have_log_cal)
        return;
    for (int k = 0; k < 4; k++)
        if (s.log_cal[k].r != a.cal[k].r || s.log_cal[k].g != a.cal[k].g || s.log_cal[k].b != a.cal[k].b) {
            // First, as it casts doubt on all the rest.
            a.problems.insert(a.problems.begin(),
                {"log",
                    "calibration " + std::to_string(k) + " in the log is [" + std::to_string(s.log_cal[k].r)
                        + "," + std::to_string(s.log_cal[k].g) + "," + std::to_string(s.log_cal[k].b)
                        + "], not the one computed here: the log comes from another version"});
            // One differing calibration is enough, so later ones are not reported.
            return;
        }
}

std::string cube_letters(const cube& c)
{
    std::string s;
    for (int f = 0; f < n_faces; f++) {
        if (f)
            s += ' ';
        for (int k = 0; k < n_positions; k++)
            s += face_letters[c.facelet[f][k]];
    }
    return s;
}

std::string third_scan(const scan_analysis& a)
{
    const scan_verdict& t = a.third;
    if (t.no_colours[0])
        return "which shows no six colours: 7";
    if (t.vetoed)
        return "which is vetoed: 5, no moves";
    if (t.completed)
        return "which takes the piece cube";
    if (t.taken < 0)
        return "which takes no valid try";
    std::string s = "which takes try " + std::to_string(t.taken);
    if (t.piece.supported >= 0)
        s += ", cheaper under the piece reading than try " + std::to_string(t.piece.supported)
            + " with the most support";
    return s;
}

std::string decided_name(scan_decider d)
{
    switch (d) {
    case decided_tries:
        return "tries";
    case decided_by_cost:
        return "by-cost";
    case decided_confirmed:
        return "confirmed";
    case decided_completed:
        return "completed";
    case decided_vetoed:
        return "vetoed";
    case decided_none:
        break;
    }
    return "none";
}

namespace {

std::string try_name(int t)
{
    return "try " + std::to_string(t) + " (calibration " + std::to_string(attempt_cal(t)) + ", method "
        + std::to_string(attempt_method(t)) + ")";
}

// What the tries make of the scan before the third in a row, as a clause;
// `until` ends the clause of a refusal.
std::string tries_clause(const scan_analysis& a, const std::string& until)
{
    const scan_verdict& v = a.verdict;
    if (v.doubt == scan_verdict::doubt_alone)
        return "doubtful: " + try_name(a.first_valid) + " is the only valid try" + until;
    if (v.doubt == scan_verdict::doubt_differ)
        return "doubtful: " + try_name(a.first_valid) + " and the next valid try "
            + std::to_string(a.next_valid) + " differ in " + std::to_string(a.differs) + " facelet"
            + (a.differs > 1 ? "s" : "") + until;
    if (v.doubt == scan_verdict::doubt_support) {
        const int other = v.best == a.first_valid ? v.rival : v.best;
        return "doubtful: " + try_name(a.first_valid) + " and the next valid try agree, but its cube has "
            + std::to_string(v.tries[a.first_valid]) + " of " + std::to_string(v.n_valid)
            + " valid tries, support " + std::to_string(v.support[a.first_valid]) + ", try "
            + std::to_string(other) + "'s cube " + std::to_string(v.tries[other]) + ", support "
            + std::to_string(v.support[other]) + until;
    }
    if (v.doubt == scan_verdict::doubt_repaired)
        return "doubtful: " + try_name(a.first_valid) + " and the next valid try agree, but each of the "
            + std::to_string(v.tries[a.first_valid]) + " valid tries giving its cube needed a repair" + until;
    if (v.colours_by_pieces)
        return "no try valid: " + try_name(v.apart >= 0 ? v.apart : a.first_valid)
            + " puts readings one to the sensor into different colours";
    if (a.first_pieces >= 0)
        return "no try valid: " + std::to_string(a.n_pieces) + " tr"
            + (a.n_pieces > 1 ? "ies give" : "y gives")
            + " all pieces in an unsolvable arrangement, the first " + try_name(a.first_pieces);
    int missing = 0;
    for (const problem& p : a.problems)
        missing += p.kind == "missing";
    return "no try valid: no try gives all 20 pieces (shown: " + try_name(a.shown) + ", "
        + std::to_string(missing) + " missing)";
}

} // namespace

std::string summary(const scan_analysis& a)
{
    std::string s;
    const scan_verdict& v = a.verdict;
    const std::string until = ", so the daemon answers 7 until the third scan in a row, " + third_scan(a);
    if (v.no_colours[0])
        s = "no six colours: " + std::string(v.no_colours)
            + ", so the daemon answers 7 to every scan of them";
    else if (v.vetoed)
        s = "vetoed: " + try_name(v.piece.tried) + " costs " + std::to_string(v.piece.tried_cost)
            + " by pieces, the piece cube " + std::to_string(v.piece.cost) + " (confidence "
            + std::to_string(v.piece.gap) + "): 7 until the third scan in a row, " + third_scan(a);
    else if (v.confirmed)
        s = "confirmed: the piece cube (cost " + std::to_string(v.piece.cost) + ", confidence "
            + std::to_string(v.piece.gap) + ", worst facelet " + std::to_string(v.piece.misfit)
            + ") taken where the tries refuse: " + tries_clause(a, "");
    else if (a.first_valid >= 0 && !a.refused)
        s = "accepted " + try_name(a.first_valid) + ", next valid try " + std::to_string(a.next_valid)
            + " agrees; its cube has " + std::to_string(v.tries[a.first_valid]) + " of "
            + std::to_string(v.n_valid) + " valid tries, support " + std::to_string(v.support[a.first_valid]);
    else {
        s = tries_clause(a, until);
        if (a.first_valid < 0 && a.third.completed)
            s += "; the third scan in a row takes the piece cube";
        else if (a.third_voted && a.third_outcome == scan_taken)
            s += "; the third scan in a row takes the vote over the last three";
    }
    return s + "; cube " + cube_letters(a.shown_cube);
}

} // namespace scanview
