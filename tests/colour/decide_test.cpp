// The decision on one scan as command 6 takes it: the outcome of the
// verdict, the history aged by the tilt between scans, and the vote over it.
#include <gtest/gtest.h>

#include <string>

#include "cube/cube_map.h"
#include "robot_scans.h"
#include "scan_fixtures.h"
#include "scan_util.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

struct history {
    cube newest, mid, old;
    bool colours[3] = {true, true, true};
    scan_history refs() { return {newest, mid, old, colours}; }
};

using Decide = scan_dir;

scan_decision decide(cube& c, history& h, bool last_try, std::string* log = nullptr)
{
    int values[n_scan_values];
    scan_values_of(dat_fname, values);
    CaptureStdout();
    const scan_decision d = decide_scan(c, h.refs(), last_try, values);
    const std::string out = GetCapturedStdout();
    if (log)
        *log = out;
    return d;
}

// Readings that no try makes into whole pieces, with six colours apart.
void garbage_readings()
{
    uint32_t x = 7;
    for (int i = 0; i < n_readings; i++)
        for (int* ch : {&r[i], &g[i], &b[i]}) {
            x = x * 1103515245u + 12345u;
            *ch = 20 + int(x >> 16) % 320;
        }
}

struct outcome_case {
    const char* name;
    const char* scan; // nullptr: the garbage readings
    bool last_try;
    scan_outcome want;
    const piece_thresholds* rule = nullptr; // the piece reading's, nullptr: the daemon's
};

class DecideOutcome : public scan_dir, public testing::WithParamInterface<outcome_case> { };

TEST_P(DecideOutcome, FollowsTheVerdict)
{
    const outcome_case& t = GetParam();
    if (t.scan)
        load_text(t.scan);
    else
        garbage_readings();
    write_readings();
    history h;
    h.newest = random_cube(3);
    h.mid = random_cube(4);
    const cube newest = h.newest, mid = h.mid;
    cube c;
    std::string log;
    const piece_rule_as rule(t.rule ? *t.rule : piece_rule);
    const scan_decision d = decide(c, h, t.last_try, &log);
    EXPECT_EQ(d.outcome, t.want) << log;
    EXPECT_EQ(d.outcome == scan_doubtful, log.find("Doubtful scan: ") != std::string::npos) << log;
    // Aged once, whatever the outcome: the scan is the newest, the two
    // before it turned by the tilt.
    cube want_mid, want_old;
    remap_copy(want_mid, newest, scan_tilt());
    remap_copy(want_old, mid, scan_tilt());
    EXPECT_TRUE(same_facelets(h.mid, want_mid));
    EXPECT_TRUE(same_facelets(h.old, want_old));
    if (!d.voted) {
        EXPECT_TRUE(same_facelets(h.newest, c));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DecideOutcome,
    testing::Values(outcome_case {"taken", scan_13, false, scan_taken},
        outcome_case {"doubtful", scan_ro, false, scan_doubtful, &no_confirm},
        outcome_case {"doubtfulConfirmed", scan_ro, false, scan_taken},
        outcome_case {"doubtfulTakenOnTheThird", scan_ro, true, scan_taken},
        outcome_case {"noValidTry", nullptr, false, scan_invalid},
        // The piece reading not trusted: the third scan takes the first try
        // with valid pieces, with its corner repair (every piece there).
        outcome_case {
            "firstValidPiecesWithTheirRepair", scan_repaired_last, true, scan_taken, &never_trusted}),
    [](const testing::TestParamInfo<outcome_case>& i) { return std::string(i.param.name); });

// A third scan with no valid pieces takes, piece by piece, the value the
// two older scans agree on: here both are the same cube, so it is taken.
TEST_F(Decide, ThirdFailingScanVotesOverTheHistory)
{
    garbage_readings();
    write_readings();
    history h;
    const cube s = random_cube(11);
    h.newest = s;
    h.mid = s;
    h.old = random_cube(12);
    cube c;
    const scan_decision d = decide(c, h, true);
    ASSERT_TRUE(d.voted);
    EXPECT_EQ(d.outcome, scan_taken);
    cube want;
    remap_copy(want, s, scan_tilt());
    EXPECT_TRUE(same_facelets(c, want));
    // Before the third scan the same readings are a scan error, never voted.
    history h2;
    h2.newest = h2.mid = s;
    const scan_decision before = decide(c, h2, false);
    EXPECT_FALSE(before.voted);
    EXPECT_EQ(before.outcome, scan_invalid);
}

// An older scan that showed no six colours is no cube to vote with: the
// third scan is a scan error, never the cube the others would vote in, and
// the scan itself, with six colours, is marked as such for the next.
TEST_F(Decide, ScansWithoutSixColoursNeverVote)
{
    garbage_readings();
    write_readings();
    const cube s = random_cube(11);
    for (int blank = 1; blank <= 2; blank++) {
        SCOPED_TRACE(blank);
        history h;
        h.newest = h.mid = s;
        h.colours[blank - 1] = false; // becomes mid's or old's flag as the history ages
        cube c;
        const scan_decision d = decide(c, h, true);
        EXPECT_FALSE(d.voted);
        EXPECT_EQ(d.outcome, scan_invalid);
        EXPECT_TRUE(h.colours[0]);
    }
}

// Older scans that disagree leave the newest's pieces, and a vote with
// pieces missing is a scan error.
TEST_F(Decide, VoteWithoutWholePiecesIsInvalid)
{
    garbage_readings();
    write_readings();
    history h;
    h.newest = random_cube(21);
    h.mid = random_cube(22);
    cube c;
    const scan_decision d = decide(c, h, true);
    ASSERT_TRUE(d.voted);
    EXPECT_EQ(d.outcome, scan_invalid);
}

// What decides a scan beside the tries, one robot scan each: before the
// change each was refused, taken wrong or answered otherwise. The outcome,
// what decided it (the verdict's flags, its log line) and the cube, the one
// scanned or none.
struct decision_case {
    const char* name;
    uint32_t seed;
    int noise, dark;
    bool harsh, last_try;
    scan_outcome want;
    scan_decider by;
    const char* log; // a line the log holds
};

class DecideByPieces : public scan_dir, public testing::WithParamInterface<decision_case> { };

TEST_P(DecideByPieces, TakesOrRefusesAsThePiecesSay)
{
    const decision_case& t = GetParam();
    cube truth;
    if (t.harsh)
        harsh_scan(t.seed, t.noise, truth);
    else
        robot_scan(t.seed, t.noise, t.dark, false, 0, truth);
    write_readings();
    history h;
    cube c;
    std::string log;
    const scan_decision d = decide(c, h, t.last_try, &log);
    EXPECT_EQ(d.outcome, t.want) << log;
    EXPECT_EQ(decider_of(d.verdict), t.by) << log;
    EXPECT_NE(log.find(t.log), std::string::npos) << log;
    EXPECT_FALSE(d.voted);
    EXPECT_EQ(d.verdict.no_colours[0], 0) << d.verdict.no_colours;
    if (d.outcome == scan_taken) {
        EXPECT_TRUE(same_facelets(c, truth)) << log;
        EXPECT_TRUE(same_facelets(h.newest, truth));
    } else {
        // Vetoed: the cube the tries took was not the one scanned, the piece
        // cube is.
        EXPECT_FALSE(same_facelets(c, truth));
        EXPECT_EQ(memcmp(d.verdict.piece.facelet, truth.facelet, sizeof truth.facelet), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Scans, DecideByPieces,
    testing::Values(
        // No try valid, face F lit badly: the piece cube on the first scan.
        decision_case {"confirmedWithNoValidTry", 3000031, 3, 0, false, false, scan_taken, decided_confirmed,
            "Piece reading: confirmed, the piece cube taken: cost "},
        // Every valid try of the first one's cube needed a repair.
        decision_case {"confirmedOverRepairs", 7000009, 3, -1, true, false, scan_taken, decided_confirmed,
            "(attempt 1's cube rests on repairs)\n"},
        // The tries' cube puts two readings within the noise into different
        // colours ("No six colours" before): the scan shows the piece cube.
        decision_case {"confirmedOverColoursWithinTheNoise", 7005814, 3, -1, true, false, scan_taken,
            decided_confirmed, "puts readings one to the sensor into different colours)"},
        // The third scan: a try's whole pieces cannot be solved (5 before).
        decision_case {"completedOverUnsolvablePieces", 7000109, 3, -1, true, true, scan_taken,
            decided_completed, "Piece reading: no valid attempt, the piece cube taken: cost "},
        // A wrong cube of the tries, the piece cube right at confidence 34
        // (taken wrong before).
        decision_case {"vetoedAtLowConfidence", 7103428, 4, -1, true, false, scan_doubtful, decided_vetoed,
            "Piece reading: attempt 1's cube costs "},
        // Before the third scan, a wrong cube of the tries against a right
        // piece cube of confidence 11 (noise 3) and 13 (noise 4), below any
        // confidence the veto once needed: refused, not taken wrong.
        decision_case {"refusedAgainstAnUnsureRightPieceCube", 4013935, 3, -1, true, false, scan_doubtful,
            decided_vetoed, "Piece reading: attempt "},
        decision_case {"refusedAgainstAnUnsureRightPieceCubeAtNoise4", 4003203, 4, -1, true, false,
            scan_doubtful, decided_vetoed, "Piece reading: attempt "}),
    [](const testing::TestParamInfo<decision_case>& i) { return std::string(i.param.name); });

} // namespace
