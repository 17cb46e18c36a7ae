// Which cube the tries of a scan vouch for: cubes compared by facelets, every
// try counted, the first two valid tries and the best-supported cube before
// the third scan in a row, the best-supported cube from the third on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "robot/link.h"
#include "robot/sensor.h"
#include "robot_scans.h"
#include "scan_fixtures.h"
#include "scan_util.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Tries 0..47 described by one letter each: '.' no valid pieces, an upper
// case letter a valid cube, a lower case one a cube with valid pieces whose
// positions cannot be solved; equal letters, equal cubes. A '*' after a
// letter: that try's piece check repaired a facelet.
scan_tries tries_of(const std::string& pattern)
{
    scan_tries st;
    std::string seen;
    size_t at = 0;
    for (int a = 0; a < n_voting; a++) {
        const char ch = at < pattern.size() ? pattern[at++] : '.';
        const bool repaired = at < pattern.size() && pattern[at] == '*';
        at += repaired;
        st.cube_of[a] = -1;
        st.repaired[a] = false;
        if (ch == '.')
            continue;
        size_t k = seen.find(ch);
        if (k == std::string::npos) {
            k = seen.size();
            seen += ch;
            scan_tries::cube_entry& e = st.cubes[k];
            memset(e.facelet, 0, sizeof e.facelet);
            e.facelet[0][0] = uint8_t(k);
            e.positions = ch >= 'A' && ch <= 'Z';
            e.first = a;
            e.tries = e.clean = e.support = 0;
        }
        scan_tries::cube_entry& e = st.cubes[k];
        st.cube_of[a] = int(k);
        st.repaired[a] = repaired;
        if (e.positions) {
            e.tries++;
            e.clean += !repaired;
            e.support += repaired ? 1 : 2;
        }
    }
    st.n_cubes = int(seen.size());
    return st;
}

// The "Doubtful scan: ..." lines of a refused scan, one string.
std::string doubt_of(const scan_verdict& v)
{
    CaptureStdout();
    print_doubtful(v);
    std::string s;
    for (const std::string& l : lines_of(GetCapturedStdout()))
        if (l.compare(0, 15, "Doubtful scan: ") == 0)
            s += (s.empty() ? "" : "\n") + l;
    return s;
}

TEST(ScanVote, VerdictByRule)
{
    struct vote_case {
        const char* tries;
        int taken; // before the third scan; -1: not taken
        const char* doubt; // the doubtful lines then, "" when taken or no valid try
        int taken_last; // from the third scan on
    };
    const vote_case cases[] = {
        // Every try clean: each counts the same, as one try each would.
        {"AA", 0, "", 0},
        {"aAAbA", 1, "", 1},
        {"AAB", 0, "", 0},
        {"AB", -1, "Doubtful scan: attempts 0 and 1 give different cubes", 0},
        {"ABBB", -1, "Doubtful scan: attempts 0 and 1 give different cubes", 1},
        {"..A", -1, "Doubtful scan: no valid attempt after 2 to agree with it", 2},
        {"AABB", -1,
            "Doubtful scan: attempt 0's cube has 2 of 4 valid attempts, attempt 2's cube 2\n"
            "Doubtful scan: attempt 0's cube has support 4, attempt 2's cube 4 (a repaired attempt counts "
            "half)",
            0},
        {".A.....A....BBB", -1,
            "Doubtful scan: attempt 1's cube has 2 of 5 valid attempts, attempt 12's cube 3\n"
            "Doubtful scan: attempt 1's cube has support 4, attempt 12's cube 6 (a repaired attempt counts "
            "half)",
            12},
        {"AACBCBC", -1,
            "Doubtful scan: attempt 0's cube has 2 of 7 valid attempts, attempt 2's cube 3\n"
            "Doubtful scan: attempt 0's cube has support 4, attempt 2's cube 6 (a repaired attempt counts "
            "half)",
            2},
        {"AAAbbbbbbB", 0, "", 0},
        {"aa..b", -1, "", -1},
        {"", -1, "", -1},
        // Repaired tries count half: more tries, less support.
        {"A*A*A*BB", -1,
            "Doubtful scan: attempt 0's cube has 3 of 5 valid attempts, attempt 3's cube 2\n"
            "Doubtful scan: attempt 0's cube has support 3, attempt 3's cube 4 (a repaired attempt counts "
            "half)",
            3},
        // A tie goes to the cube met first, on the third scan; never before it.
        {"A*A*A*A*BB", -1,
            "Doubtful scan: attempt 0's cube has 4 of 6 valid attempts, attempt 4's cube 2\n"
            "Doubtful scan: attempt 0's cube has support 4, attempt 4's cube 4 (a repaired attempt counts "
            "half)",
            0},
        {"A*AB*B*B*", -1,
            "Doubtful scan: attempt 0's cube has 2 of 5 valid attempts, attempt 2's cube 3\n"
            "Doubtful scan: attempt 0's cube has support 3, attempt 2's cube 3 (a repaired attempt counts "
            "half)",
            0},
        {"AA*B*B*", 0, "", 0},
        // The most support, but from repaired tries alone.
        {"A*A*", -1, "Doubtful scan: attempt 0's cube has 2 of 2 valid attempts, each one repaired", 0},
        {"A*A*A*B", -1, "Doubtful scan: attempt 0's cube has 3 of 4 valid attempts, each one repaired", 0},
        {"B*A*A*A*", -1, "Doubtful scan: attempts 0 and 1 give different cubes", 1},
        // One clean try of the cube anywhere is enough; one of another cube,
        // or of a cube with valid pieces that cannot be solved, is not.
        {"A*A*..A", 0, "", 0},
        {"A*A*A*B.b", -1, "Doubtful scan: attempt 0's cube has 3 of 4 valid attempts, each one repaired", 0},
        {"a*A*A*", -1, "Doubtful scan: attempt 1's cube has 2 of 2 valid attempts, each one repaired", 1},
    };
    for (const vote_case& vc : cases) {
        SCOPED_TRACE(vc.tries);
        const scan_tries st = tries_of(vc.tries);
        const scan_verdict v = judge_tries(st, false);
        EXPECT_EQ(v.taken, vc.taken);
        EXPECT_EQ(v.refused, *vc.doubt != 0);
        if (v.refused) {
            EXPECT_EQ(doubt_of(v), vc.doubt);
        }
        const scan_verdict last = judge_tries(st, true);
        EXPECT_EQ(last.taken, vc.taken_last);
        EXPECT_FALSE(last.refused);
        // The first try with valid pieces, for the third scan's fallback;
        // each try's score.
        const std::string p = vc.tries;
        const size_t fp = p.find_first_not_of('.');
        EXPECT_EQ(v.first_pieces, fp == std::string::npos ? -1 : int(fp));
        for (int a = 0, at = 0; a < n_voting; a++) {
            const char ch = at < int(p.size()) ? p[size_t(at++)] : '.';
            const bool repaired = at < int(p.size()) && p[size_t(at)] == '*';
            at += repaired;
            EXPECT_EQ(v.score[a], ch >= 'A' && ch <= 'Z' ? (repaired ? 1 : 2) : 0) << "try " << a;
        }
    }
}

// A piece reading over the cubes of tries_of, which differ in facelet F0
// alone (cube k has colour k there): the piece cube is cube `piece` (5: one
// no try gives), cube k costs cost[k], and every cube a further `misfit` for
// facelet F1, which reads nearer colour 1 than the colour 0 every cube gives
// it. The piece cube is the cheapest at F0, as a piece reading's is.
piece_read pieces_of(int piece, const int (&cost)[6], int gap, bool solvable, int misfit)
{
    piece_read p {};
    memset(p.facelet, 0, sizeof p.facelet);
    p.facelet[0][0] = uint8_t(piece);
    for (int c = 0; c < 6; c++)
        p.dist[0][c] = cost[c] ? cost[c] : 5000; // a colour of no cube: dearer than the piece cube's
    p.dist[1][0] = misfit;
    p.cost = cost[piece] + misfit;
    p.gap = gap;
    p.checks = {solvable, true, true};
    // The nearest solvable cube: the piece cube itself, or cube 0 of the
    // tries when the piece cube cannot be solved.
    memcpy(p.fixed, p.facelet, sizeof p.fixed);
    if (!solvable)
        p.fixed[0][0] = 0;
    return p;
}

// The piece reading's part in the verdict, with a confidence of 20 and a
// margin of 40 (10 before the third scan): the veto on any scan, only from a
// solvable piece cube at least that confident, unlike the cube the tries
// take and cheaper by the margin of that scan; the third scan's choice of the cheapest valid cube; the piece
// cube in place of the vote, or of a try whose pieces cannot be solved, when every facelet fits. Confirm is
// off here (the next test).
TEST(ScanVote, PieceOpinionByRule)
{
    const piece_rule_as rule({20, 40, 20, 1 << 30, piece_fit, 10});
    struct piece_case {
        const char* tries;
        bool last_try;
        int piece; // the piece cube: a cube of tries (0, 1, ... in the order met), or 5
        int cost[6];
        int gap;
        bool solvable;
        int misfit;
        int taken; // -1: none
        int tried; // the cube the veto judges: the tries' choice (the cheapest on the third scan)
        bool vetoed, filled;
        int supported; // the most supported cube's first try, when a cheaper one was taken
        scan_verdict::doubt_kind doubt;
    };
    using dk = scan_verdict::doubt_kind;
    const piece_case cases[] = {
        // Before the third scan.
        {"AA", false, 0, {900}, 100, true, 0, 0, 0, false, false, -1, dk::doubt_none},
        {"AA", false, 5, {1000, 0, 0, 0, 0, 900}, 100, true, 0, -1, 0, true, false, -1, dk::doubt_pieces},
        {"AA", false, 5, {940, 0, 0, 0, 0, 900}, 20, true, 0, -1, 0, true, false, -1, dk::doubt_pieces},
        {"AA", false, 5, {1000, 0, 0, 0, 0, 900}, 19, true, 0, 0, 0, false, false, -1, dk::doubt_none},
        {"AA", false, 5, {1000, 0, 0, 0, 0, 900}, 100, false, 0, 0, 0, false, false, -1, dk::doubt_none},
        {"AA", false, 5, {939, 0, 0, 0, 0, 900}, 30, true, 0, -1, 0, true, false, -1, dk::doubt_pieces},
        {"AA", false, 5, {910, 0, 0, 0, 0, 900}, 30, true, 0, -1, 0, true, false, -1, dk::doubt_pieces},
        {"AA", false, 5, {909, 0, 0, 0, 0, 900}, 30, true, 0, 0, 0, false, false, -1, dk::doubt_none},
        {"..A*A", false, 0, {900}, 100, true, 0, 2, 2, false, false, -1, dk::doubt_none},
        {"..A*A", false, 5, {1000, 0, 0, 0, 0, 900}, 100, true, 0, -1, 2, true, false, -1, dk::doubt_pieces},
        // Refused by the tries anyway: no veto, the tries' reason.
        {"AB", false, 5, {1000, 1000, 0, 0, 0, 900}, 100, true, 0, -1, -1, false, false, -1,
            dk::doubt_differ},
        {"", false, 5, {0, 0, 0, 0, 0, 900}, 100, true, 0, -1, -1, false, false, -1, dk::doubt_none},
        // The third scan: the cheapest valid cube, the first met of equal
        // costs, never one whose positions cannot be solved; then the veto
        // on it.
        {"AAAB", true, 1, {1200, 1000}, 100, true, 0, 3, 3, false, false, 0, dk::doubt_none},
        {"AAAB", true, 1, {1200, 1000}, 10, true, 0, 0, 0, false, false, -1, dk::doubt_none},
        {"AAAB", true, 5, {1000, 1000, 0, 0, 0, 990}, 30, true, 0, 0, 0, false, false, -1, dk::doubt_none},
        {"AAAB", true, 5, {939, 1000, 0, 0, 0, 900}, 30, true, 0, 0, 0, false, false, -1, dk::doubt_none},
        {"BAAA", true, 5, {1000, 1000, 0, 0, 0, 990}, 30, true, 0, 0, 0, false, false, 1, dk::doubt_none},
        {"AAAB", true, 5, {1200, 1000, 0, 0, 0, 900}, 100, true, 0, -1, 3, true, false, 0, dk::doubt_pieces},
        {"AAAbB", true, 5, {1200, 960, 980, 0, 0, 950}, 100, true, 0, 4, 4, false, false, 0, dk::doubt_none},
        // A piece cube that cannot be solved: on the third scan the veto
        // refuses any cube but its nearest solvable one (cube 0 here).
        {"AAAB", true, 5, {1000, 1200, 0, 0, 0, 900}, 100, false, 0, 0, 0, false, false, -1, dk::doubt_none},
        {"BAAA", true, 5, {1000, 1200, 0, 0, 0, 900}, 100, false, 0, -1, 1, true, false, -1,
            dk::doubt_pieces},
        {"BAAA", true, 5, {1000, 1200, 0, 0, 0, 900}, 19, false, 0, 1, 1, false, false, -1, dk::doubt_none},
        {"BAAA", false, 5, {1000, 1200, 0, 0, 0, 900}, 100, false, 0, -1, -1, false, false, -1,
            dk::doubt_differ},
        {"A*A*AB", true, 0, {900, 1000}, 100, true, 0, 0, 0, false, false, -1, dk::doubt_none},
        // No valid try on the third scan: the piece cube, when it fits and
        // no try has valid pieces.
        {"", true, 5, {0, 0, 0, 0, 0, 900}, 100, true, 0, -1, -1, false, true, -1, dk::doubt_none},
        {"", true, 5, {0, 0, 0, 0, 0, 900}, 100, true, piece_fit, -1, -1, false, true, -1, dk::doubt_none},
        {"", true, 5, {0, 0, 0, 0, 0, 900}, 100, true, piece_fit + 1, -1, -1, false, false, -1,
            dk::doubt_none},
        {"", true, 5, {0, 0, 0, 0, 0, 900}, 19, true, 0, -1, -1, false, false, -1, dk::doubt_none},
        {"", true, 5, {0, 0, 0, 0, 0, 900}, 100, false, 0, -1, -1, false, false, -1, dk::doubt_none},
        // A try whose whole pieces cannot be solved: the piece cube in its
        // place, as in place of the vote.
        {"aa", true, 5, {1000, 0, 0, 0, 0, 900}, 100, true, 0, -1, -1, false, true, -1, dk::doubt_none},
        {"aa", true, 5, {1000, 0, 0, 0, 0, 900}, 19, true, 0, -1, -1, false, false, -1, dk::doubt_none},
    };
    for (const piece_case& pc : cases) {
        SCOPED_TRACE(std::string(pc.tries) + (pc.last_try ? " third" : " first") + " piece "
            + std::to_string(pc.piece) + " gap " + std::to_string(pc.gap) + " misfit "
            + std::to_string(pc.misfit));
        const scan_tries st = tries_of(pc.tries);
        const piece_read p = pieces_of(pc.piece, pc.cost, pc.gap, pc.solvable, pc.misfit);
        const scan_verdict tries = judge_tries(st, pc.last_try);
        const scan_verdict v = judge_scan(st, p, pc.last_try);
        EXPECT_EQ(v.taken, pc.taken);
        EXPECT_EQ(v.vetoed, pc.vetoed);
        EXPECT_EQ(v.completed, pc.filled);
        EXPECT_EQ(v.piece.supported, pc.supported);
        EXPECT_EQ(v.doubt, pc.doubt);
        EXPECT_EQ(v.refused, pc.doubt != dk::doubt_none && !pc.last_try);
        EXPECT_EQ(v.piece.confident, pc.solvable && pc.gap >= 20);
        EXPECT_EQ(v.piece.misfit, pc.misfit);
        EXPECT_EQ(v.piece.tried, pc.tried);
        if (pc.tried >= 0) {
            EXPECT_EQ(v.piece.tried_cost, pc.cost[st.cube_of[pc.tried]] + pc.misfit);
        }
        if (pc.supported >= 0) {
            EXPECT_EQ(v.piece.supported_cost, pc.cost[st.cube_of[pc.supported]] + pc.misfit);
        }
        // Nothing else of the tries' verdict changes.
        EXPECT_EQ(v.first_valid, tries.first_valid);
        EXPECT_EQ(v.best, tries.best);
        EXPECT_EQ(v.first_pieces, tries.first_pieces);
        if (v.vetoed) {
            CaptureStdout();
            print_doubtful(v);
            EXPECT_EQ(lines_of(GetCapturedStdout())[0],
                "Piece reading: attempt " + std::to_string(v.piece.tried) + "'s cube costs "
                    + std::to_string(v.piece.tried_cost) + ", the piece cube " + std::to_string(p.cost)
                    + " with confidence " + std::to_string(pc.gap));
        }
    }
}

// Confirm: before the third scan in a row, a scan the tries refuse (their
// first two valid tries differ, one stands alone, or none is valid) takes the
// piece cube when it is solvable, at least as confident as the confirm's
// bound (60 here) and every facelet fits (misfit at most 100 here); never a
// scan the tries take, nor one the piece reading vetoes, nor a third scan.
// What decided each, as the tools name it.
TEST(ScanVote, ConfirmByRule)
{
    const piece_rule_as rule({20, 40, 20, 60, 100, 40});
    struct confirm_case {
        const char* tries;
        bool last_try;
        int piece, gap;
        bool solvable;
        int misfit;
        bool confirmed, refused;
        int taken;
        scan_decider by;
    };
    const int costs[6] = {1000, 1000, 0, 0, 0, 900};
    const confirm_case cases[] = {
        {"AB", false, 5, 60, true, 0, true, false, -1, decided_confirmed},
        {"AB", false, 0, 60, true, 0, true, false, -1, decided_confirmed},
        {"AB", false, 5, 59, true, 0, false, true, -1, decided_none},
        {"AB", false, 5, 100, false, 0, false, true, -1, decided_none},
        {"AB", false, 5, 100, true, 100, true, false, -1, decided_confirmed},
        {"AB", false, 5, 100, true, 101, false, true, -1, decided_none},
        {"A", false, 0, 60, true, 0, true, false, -1, decided_confirmed},
        {"", false, 5, 60, true, 0, true, false, -1, decided_confirmed},
        {"", false, 5, 59, true, 0, false, false, -1, decided_none},
        {"aa", false, 5, 60, true, 0, true, false, -1, decided_confirmed},
        // Taken by the tries, or vetoed: no confirm.
        {"AA", false, 0, 100, true, 0, false, false, 0, decided_tries},
        {"AAB", false, 5, 100, true, 0, false, true, -1, decided_vetoed},
        // The third scan takes the best cube; with none valid, the piece cube
        // is completed, not confirmed.
        {"AB", true, 5, 60, true, 0, false, false, 0, decided_tries},
        {"", true, 5, 60, true, 0, false, false, -1, decided_completed},
    };
    for (const confirm_case& cc : cases) {
        SCOPED_TRACE(std::string(cc.tries) + (cc.last_try ? " third" : " first") + " piece "
            + std::to_string(cc.piece) + " gap " + std::to_string(cc.gap) + " misfit "
            + std::to_string(cc.misfit) + (cc.solvable ? "" : " unsolvable"));
        const scan_tries st = tries_of(cc.tries);
        int cost[6];
        std::copy(costs, costs + 6, cost);
        if (std::string(cc.tries) == "AA" || cc.last_try)
            cost[0] = 900; // the tries' cube no dearer than the piece cube: no veto
        const piece_read p = pieces_of(cc.piece, cost, cc.gap, cc.solvable, cc.misfit);
        const scan_verdict v = judge_scan(st, p, cc.last_try);
        EXPECT_EQ(v.confirmed, cc.confirmed);
        EXPECT_EQ(v.refused, cc.refused);
        EXPECT_EQ(v.taken, cc.taken);
        EXPECT_EQ(v.completed, cc.by == decided_completed);
        EXPECT_EQ(decider_of(v), cc.by);
        // The tries' own reason stays for the log.
        EXPECT_EQ(v.doubt,
            cc.by == decided_vetoed ? scan_verdict::doubt_pieces : judge_tries(st, cc.last_try).doubt);
    }
}

// The tries share the white and hue ranking of a calibration among the
// methods that choose white alike: every class, sc_clr and the cube come out
// as a classification alone makes them.
TEST(ScanVote, SharedRankingClassifiesAsAlone)
{
    for (uint32_t seed = 1; seed <= 30; seed++) {
        sensor_opts o;
        o.noise = int(seed % 4);
        o.dark_face = seed % 5 == 0 ? int(seed % 6) : -1;
        sensor_scan s;
        sensor_read(random_cube(seed), seed, o, s);
        for (int i = 0; i < 54; i++) {
            r[i] = s.raw[3 * i];
            g[i] = s.raw[3 * i + 1];
            b[i] = s.raw[3 * i + 2];
        }
        prepare_scan();
        for (int a = 0; a < n_voting; a++) {
            SCOPED_TRACE("seed " + std::to_string(seed) + " try " + std::to_string(a));
            const int m = attempt_method(a);
            set_colors(&rgbcal[attempt_cal(a)], false);
            // Ranked by the first method of m's shared run.
            int first = m;
            while (method_of(first).shared_ranking)
                first--;
            class_ranks cr;
            rank_classes(cr, first);
            cube shared, alone;
            determine_colors(shared, m, cr);
            int clr[54];
            memcpy(clr, sc_clr, sizeof clr);
            determine_colors(alone, m);
            ASSERT_TRUE(same_cube(shared, alone));
            ASSERT_EQ(memcmp(clr, sc_clr, sizeof clr), 0);
        }
    }
}

// The tries stopped early give the verdict of all 48, before the third scan
// in a row and from the third on: taken, refused and why, with the same
// doubtful lines (which a refusal, never stopped early, prints with its full
// supports). Scans of worn and poorly lit sensors, some with a dark face or
// two corner readings exchanged, where tries disagree and repairs are common.
TEST(ScanVote, EarlyStopNeverChangesTheVerdict)
{
    int stopped = 0, refused = 0, repaired_only = 0;
    std::vector<uint32_t> seeds;
    for (uint32_t seed = 1; seed <= 3000; seed++)
        seeds.push_back(seed);
    // Two scans whose later tries overturn a lead that would look safe if
    // each try left counted 1, not 2.
    seeds.push_back(25075);
    seeds.push_back(57607);
    for (const uint32_t seed : seeds) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        sensor_opts o;
        o.noise = 1 + int(seed % 3);
        o.dark_face = seed % 4 == 0 ? int(seed / 4 % 6) : -1;
        if (seed % 3 == 0) {
            // Two corner readings exchanged: where they are red and orange,
            // every try that holds needs repairs.
            o.swap_a = int(9 * (seed / 3 % 6) + 2 * (seed / 18 % 4));
            o.swap_b = int(9 * (seed / 72 % 6) + 2 * (seed / 432 % 4));
        }
        sensor_scan s;
        sensor_read(robot_link::cube_of(robot_link::random_moves(seed)), seed, o, s);
        for (int i = 0; i < 54; i++) {
            r[i] = s.raw[3 * i];
            g[i] = s.raw[3 * i + 1];
            b[i] = s.raw[3 * i + 2];
        }
        prepare_scan();
        cube c;
        scan_tries all, part;
        run_tries(all, c, false, false);
        for (bool last_try : {false, true}) {
            const scan_verdict want = judge_tries(all, last_try);
            run_tries(part, c, true, last_try);
            const scan_verdict got = judge_tries(part, last_try);
            ASSERT_EQ(got.taken, want.taken) << "last_try " << last_try;
            ASSERT_EQ(got.refused, want.refused);
            ASSERT_EQ(got.doubt, want.doubt);
            ASSERT_EQ(got.first_valid, want.first_valid);
            if (want.refused) {
                ASSERT_EQ(doubt_of(got), doubt_of(want));
            }
            int run = 0;
            for (int a = 0; a < n_voting; a++)
                run += part.cube_of[a] >= 0;
            int valid = 0;
            for (int a = 0; a < n_voting; a++)
                valid += all.cube_of[a] >= 0;
            stopped += run < valid;
            refused += want.refused;
            repaired_only += want.doubt == scan_verdict::doubt_repaired;
        }
    }
    // The scans exercise the stop and the refusals, the new one too.
    EXPECT_GT(stopped, 300);
    EXPECT_GT(refused, 10);
    EXPECT_GT(repaired_only, 0);
}

using ScanVoteRead = scan_dir;

std::string read_scan(cube& c, bool last_try, scan_verdict& v)
{
    CaptureStdout();
    v = judge_file(c, last_try);
    return GetCapturedStdout();
}

// A dark red whose blue reads above its green: the hue-only methods (0 and 6)
// put it above orange and call red orange and orange red, on every facelet
// and on both centres. The facelets, which name faces, stay those of the cube
// scanned, and the other methods agree with them: the letters differ, the
// cube does not, and the first try is taken as it is.
TEST_F(ScanVoteRead, RedAndOrangeRenamedConsistentlyIsTheSameCube)
{
    const rgb_t palette[6] = {
        {140, 14, 18}, // red
        {40, 90, 210}, // blue
        {285, 105, 36}, // orange
        {50, 180, 80}, // green
        {330, 350, 300}, // white
        {300, 290, 60}, // yellow
    };
    const cube truth = robot_link::cube_of(robot_link::random_moves(3));
    load_readings(truth, palette);
    write_readings();
    prepare_scan();
    cube t0, t1;
    ASSERT_EQ(fully_valid_from(0, t0), 0);
    ASSERT_EQ(fully_valid_from(1, t1), 1);
    ASSERT_TRUE(same_facelets(t0, truth));
    ASSERT_TRUE(same_facelets(t1, truth));
    ASSERT_EQ(std::string(t0.clr, 6), "obrgwy");
    ASSERT_EQ(std::string(t1.clr, 6), "rbogwy");

    cube c;
    scan_verdict v;
    EXPECT_EQ(read_scan(c, false, v), "Valid: 0\n");
    EXPECT_FALSE(v.refused);
    EXPECT_TRUE(v.second_agrees);
    EXPECT_TRUE(same_cube(c, t0)); // try 0's letters too
}

// A badly lit face under a worn sensor: tries 1 and 7 (calibration 0 with
// the red-green ratio, white chosen two ways) read the same wrong cube, while
// 12 of the 14 valid tries read the one scanned, none repaired. By the
// tries the first and second scans are refused with the support lines (the
// piece reading confirms the cube scanned there already); the third takes
// the cube most tries give, at its first try, 25.
TEST_F(ScanVoteRead, WrongPairSharingAMeasureIsOutvoted)
{
    write_scan(scan_25);
    load_text(scan_25);
    const std::vector<std::string> raw = raw_block();
    prepare_scan();
    cube a1, a2, a25;
    ASSERT_EQ(fully_valid_from(0, a1), 1);
    ASSERT_EQ(fully_valid_from(2, a2), 7);
    ASSERT_EQ(fully_valid_from(8, a25), 25);
    ASSERT_TRUE(same_facelets(a1, a2));
    ASSERT_FALSE(same_facelets(a1, cube_of(scan_25_cube)));
    ASSERT_TRUE(same_facelets(a25, cube_of(scan_25_cube)));

    for (int k = 0; k < 2; k++) {
        cube c;
        scan_verdict v;
        const piece_rule_as tries(no_confirm);
        EXPECT_EQ(read_scan(c, false, v), "");
        EXPECT_TRUE(v.refused);
        EXPECT_TRUE(same_cube(c, a1));
        CaptureStdout();
        print_doubtful(v);
        const std::vector<std::string> out = lines_of(GetCapturedStdout());
        ASSERT_EQ(out.size(), 8u);
        EXPECT_EQ(out[0], "Doubtful scan: attempt 1's cube has 2 of 14 valid attempts, attempt 25's cube 12");
        EXPECT_EQ(out[1],
            "Doubtful scan: attempt 1's cube has support 4, attempt 25's cube 24 (a repaired attempt counts "
            "half)");
        for (int f = 0; f < 6; f++)
            EXPECT_EQ(out[2 + f], raw[f]);
    }
    cube c;
    scan_verdict v;
    EXPECT_EQ(read_scan(c, true, v), "Valid: 25\n");
    EXPECT_EQ(v.taken, 25);
    EXPECT_TRUE(same_cube(c, a25));
    // What the reader leaves is try 25 made again.
    int h[54], clr[54];
    memcpy(h, sc_h, sizeof h);
    memcpy(clr, sc_clr, sizeof clr);
    cube again;
    attempt_pieces(again, 25);
    EXPECT_EQ(memcmp(h, sc_h, sizeof h), 0);
    EXPECT_EQ(memcmp(clr, sc_clr, sizeof clr), 0);
}

} // namespace

namespace {

// The piece reading on scans of the sensor model through judge_readings,
// against the tries alone on the same readings.
class PieceRead : public scan_dir {
protected:
    cube truth;
    // Scan k of the cube of seed as tqxrobot makes it, as the data file.
    void scan_of(uint32_t seed, int noise, int dark, bool same, int k)
    {
        robot_scan(seed, noise, dark, same, k, truth);
        write_readings();
    }
};

std::string piece_line(const scan_verdict& v)
{
    return "Piece reading: attempt " + std::to_string(v.piece.tried) + "'s cube costs "
        + std::to_string(v.piece.tried_cost) + ", the piece cube " + std::to_string(v.piece.cost)
        + " with confidence " + std::to_string(v.piece.gap);
}

// Noise 3, face F lit badly, the second scan: the tries take a wrong cube at
// try 1, which costs far more under the piece model than the piece cube, the
// cube scanned. Vetoed on any scan: refused before the third, nothing taken
// on it; silent, the cube left that of the try vetoed (for the cube report),
// and print_doubtful names both costs, then the raw readings.
TEST_F(PieceRead, VetoesACubeItContradicts)
{
    scan_of(3000841, 3, 0, false, 1);
    const std::vector<std::string> raw = raw_block();
    cube wrong;
    scan_verdict v;
    {
        const piece_rule_as alone(never_trusted);
        EXPECT_EQ(read_scan(wrong, false, v), "Valid: 1\n");
        ASSERT_FALSE(same_facelets(wrong, truth));
    }
    for (bool last_try : {false, true}) {
        SCOPED_TRACE(last_try ? "third scan" : "first scan");
        cube c;
        EXPECT_EQ(read_scan(c, last_try, v), "");
        EXPECT_TRUE(v.vetoed);
        EXPECT_EQ(v.refused, !last_try);
        EXPECT_EQ(v.taken, -1);
        EXPECT_EQ(v.doubt, scan_verdict::doubt_pieces);
        EXPECT_EQ(v.piece.tried, 1);
        EXPECT_TRUE(same_cube(c, wrong));
        EXPECT_EQ(memcmp(v.piece.facelet, truth.facelet, sizeof truth.facelet), 0);
        EXPECT_TRUE(v.piece.confident);
        EXPECT_GE(v.piece.tried_cost - v.piece.cost, piece_rule.margin);
        CaptureStdout();
        print_doubtful(v);
        const std::vector<std::string> out = lines_of(GetCapturedStdout());
        ASSERT_EQ(out.size(), 7u);
        EXPECT_EQ(out[0], piece_line(v));
        for (int f = 0; f < 6; f++)
            EXPECT_EQ(out[1 + f], raw[f]);
    }
}

// Noise 2, the same readings on every rescan (cube 31259 of the cells): the
// first two scans are refused by support (the piece reading confirms the
// cube scanned there), and the tries alone then take a misreading on the
// third, over the cube scanned. With the piece reading the third takes the
// cheaper valid cube, the one scanned, and says so.
TEST_F(PieceRead, ThirdScanTakesTheCheapestValidCube)
{
    scan_of(2031260, 2, -1, true, 2);
    cube alone, c;
    scan_verdict va, v;
    {
        const piece_rule_as rule(never_trusted);
        const std::string out = read_scan(alone, true, va);
        EXPECT_EQ(out, "Valid: " + std::to_string(va.taken) + "\n");
        ASSERT_FALSE(same_facelets(alone, truth));
    }
    {
        const piece_rule_as tries(no_confirm);
        EXPECT_EQ(read_scan(c, false, v), "");
        EXPECT_EQ(v.doubt, scan_verdict::doubt_support);
        EXPECT_FALSE(v.vetoed);
    }

    const std::string out = read_scan(c, true, v);
    EXPECT_TRUE(same_facelets(c, truth));
    EXPECT_EQ(v.piece.supported, va.taken);
    EXPECT_FALSE(v.vetoed);
    EXPECT_LT(v.piece.tried_cost, v.piece.supported_cost);
    EXPECT_EQ(out,
        "Piece reading: attempt " + std::to_string(v.taken) + "'s cube costs "
            + std::to_string(v.piece.tried_cost) + ", attempt " + std::to_string(va.taken)
            + "'s (the most support) " + std::to_string(v.piece.supported_cost)
            + "\nValid: " + std::to_string(v.taken) + "\n");
    // What the reader leaves is the taken try made again.
    int h[54], clr[54];
    memcpy(h, sc_h, sizeof h);
    memcpy(clr, sc_clr, sizeof clr);
    cube again;
    attempt_pieces(again, v.taken);
    EXPECT_EQ(memcmp(h, sc_h, sizeof h), 0);
    EXPECT_EQ(memcmp(clr, sc_clr, sizeof clr), 0);
    EXPECT_TRUE(same_cube(again, c));
}

// Noise 3, face F lit badly: no try gives valid pieces. Before the third scan
// the tries have nothing (confirm, off here, would take the piece cube); on
// the third the confident piece cube, the cube scanned, is taken in place of
// the vote, after the same log of the readings.
TEST_F(PieceRead, NoValidTryTakesAConfidentPieceCube)
{
    scan_of(3000031, 3, 0, false, 0);
    cube c;
    scan_verdict v;
    std::string first;
    {
        const piece_rule_as tries(no_confirm);
        first = read_scan(c, false, v);
    }
    EXPECT_EQ(v.first_pieces, -1);
    EXPECT_FALSE(v.completed);
    EXPECT_FALSE(v.confirmed);
    EXPECT_EQ(first.substr(0, 8), "BRIGHT: ");
    EXPECT_EQ(first.find("Piece reading"), std::string::npos);

    const std::string third = read_scan(c, true, v);
    EXPECT_TRUE(v.completed);
    EXPECT_LE(v.piece.misfit, piece_fit);
    EXPECT_TRUE(same_facelets(c, truth));
    EXPECT_EQ(third,
        first + "Piece reading: no valid attempt, the piece cube taken: cost " + std::to_string(v.piece.cost)
            + ", confidence " + std::to_string(v.piece.gap) + "\n");
    {
        const piece_rule_as alone(never_trusted);
        EXPECT_EQ(read_scan(c, true, v), first);
        EXPECT_FALSE(v.completed);
        EXPECT_FALSE(same_facelets(c, truth));
    }
}

// Scans the tries read right are never vetoed nor taken otherwise: first
// and third scans of good, worn and poorly lit sensors, some with a dark face.
TEST_F(PieceRead, NeverOverrulesARightScan)
{
    int right = 0;
    for (uint32_t seed = 1; seed <= 150; seed++) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        scan_of(seed, 1 + int(seed % 3), seed % 5 == 0 ? int(seed % 6) : -1, false, 0);
        for (bool last_try : {false, true}) {
            cube alone, c;
            scan_verdict va, v;
            {
                const piece_rule_as rule(never_trusted);
                read_scan(alone, last_try, va);
            }
            if (va.taken < 0 || !same_facelets(alone, truth))
                continue;
            right++;
            read_scan(c, last_try, v);
            ASSERT_FALSE(v.vetoed);
            ASSERT_TRUE(same_cube(c, alone));
            ASSERT_EQ(memcmp(v.piece.facelet, truth.facelet, sizeof truth.facelet), 0);
        }
    }
    EXPECT_GT(right, 250);
}

} // namespace
