// tqxscan on the log of a real daemon that was sent good scans, a doubtful one
// and two bad ones: a page for each scan the daemon refused (the only ones
// whose raw readings the log holds), with exactly the readings sent.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "page_util.h"
#include "tests/colour/robot_scans.h"
#include "tests/host/daemon_case.h"

namespace {

using namespace page_test;

// Bounds of waits only, reached by a hang: the start-up builds the breadth
// table, a solve has 3 s of processor time, and a loaded machine makes both
// many times longer under the sanitizers.
constexpr int start_ms = 120000;
constexpr int scan_ms = 120000;

class DaemonLog : public test_host::daemon_case {
protected:
    // The search for a doubtful scan tries classifications, whose arrangement
    // check solves.
    static void SetUpTestSuite() { solver_ready(); }
    int scan(const sensor_scan& s)
    {
        EXPECT_TRUE(sensor_write((dir / dat_fname).c_str(), s));
        return send(command::scan, scan_ms);
    }
};

TEST_F(DaemonLog, APagePerScanWhoseReadingsTheLogHolds)
{
    const cube c = random_cube(3);
    sensor_opts swap_edge, swap_corners, worn;
    swap_edge.swap_a = 0;
    swap_edge.swap_b = 10;
    swap_corners.swap_a = 0;
    swap_corners.swap_b = 2;
    const uint32_t worn_seed = doubtful_seed(worn);
    ASSERT_GT(worn_seed, 0u);
    const fixture good(c, 3, sensor_opts()), bad1(c, 3, swap_edge), bad2(random_cube(4), 4, swap_corners),
        doubtful(random_cube(worn_seed), worn_seed, worn);
    ASSERT_GT(start_with_vm(start_ms), 0);
    // Scan commands 1 to 5; the good one between resets the count of scans
    // in a row, so each bad one is answered 7. The piece reading confirms
    // the doubtful one, whose readings the log keeps all the same.
    ASSERT_EQ(scan(good.s), response::moves);
    ASSERT_EQ(scan(doubtful.s), response::moves);
    ASSERT_EQ(scan(bad1.s), response::cube_report);
    ASSERT_EQ(scan(good.s), response::moves);
    ASSERT_EQ(scan(bad2.s), response::cube_report);
    const std::string log
        = wait_for("out.log", "Scan error?\n", file("out.log").rfind("Moves: ") + 1, scan_ms);
    std::ofstream(dir / "tqx_out.rtf", std::ios::binary) << log;

    std::filesystem::create_directories(dir / "pages");
    const run_result r = run_tool({"-o", "pages", "tqx_out.rtf"}, dir.path);
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.out.size(), 3u);
    struct {
        int scan_no;
        const fixture* fx;
        const char* summary; // how the summary starts
        const char* log_says; // the log's own line before the readings
        const char* answer; // the daemon's answer, as the page quotes it
    } want[3] = {
        {2, &doubtful, "confirmed: ", "the log says &quot;Piece reading: confirmed, the piece cube taken: ",
            "the daemon answered &quot;Solved&quot;"},
        {3, &bad1, "no try valid:", "the daemon answered &quot;Scan error?&quot;",
            "the daemon answered &quot;Scan error?&quot;"},
        {5, &bad2, "no try valid:", "the daemon answered &quot;Scan error?&quot;",
            "the daemon answered &quot;Scan error?&quot;"},
    };
    for (int k = 0; k < 3; k++) {
        SCOPED_TRACE("scan " + std::to_string(want[k].scan_no));
        const std::string path = "pages/tqx_out-scan" + std::to_string(want[k].scan_no) + ".html";
        const std::string start = path + ": " + want[k].summary;
        ASSERT_EQ(r.out[k].compare(0, start.size(), start), 0) << r.out[k];
        const std::string html = slurp(dir / path.c_str());
        for (int i = 0; i < n_readings; i++) {
            const int* x = want[k].fx->s.raw + 3 * i;
            EXPECT_EQ(attr(tag_of(html, "raw-" + std::to_string(i)), "data-rgb"),
                std::to_string(x[0]) + "," + std::to_string(x[1]) + "," + std::to_string(x[2]))
                << i;
        }
        EXPECT_NE(html.find(want[k].log_says), std::string::npos);
        EXPECT_NE(html.find(want[k].answer), std::string::npos);
        // The calibrations the log printed are the ones recomputed.
        EXPECT_TRUE(tags_with(html, "data-kind=\"log\"").empty());
    }
    // A log whose calibrations are not the ones these readings give comes
    // from another version: the page says so.
    std::string other = log;
    const size_t at = other.find("WBAL: [");
    ASSERT_NE(at, std::string::npos);
    other.replace(at, 8, "WBAL: [1");
    std::ofstream(dir / "other.rtf", std::ios::binary) << other;
    const run_result o = run_tool({"-o", "pages", "other.rtf"}, dir.path);
    ASSERT_EQ(o.status, 0);
    // The first WBAL line belongs to scan 3 (a confirmed doubtful scan's log
    // has none).
    EXPECT_EQ(tags_with(slurp(dir / "pages/other-scan3.html"), "data-kind=\"log\"").size(), 1u);
    EXPECT_TRUE(tags_with(slurp(dir / "pages/other-scan5.html"), "data-kind=\"log\"").empty());
}

// The daemon's answers to a scan sent until it is taken or three times in a
// row, as the page's summary states them: a scan accepted is solved (3); a
// scan that shows no six colours is refused every time; any other is
// refused until the third scan in a row, which the summary's clause decides.
std::vector<int> answers_stated(const std::string& summary)
{
    auto has = [&](const char* words) { return summary.find(words) != std::string::npos; };
    if (summary.compare(0, 9, "accepted ") == 0 || summary.compare(0, 11, "confirmed: ") == 0)
        return {response::moves};
    if (summary.compare(0, 15, "no six colours:") == 0)
        return {response::cube_report, response::cube_report, response::cube_report};
    int third = response::cube_report;
    if (has("which is vetoed: 5"))
        third = response::unsolved;
    else if (has("which takes try") || has("takes the piece cube") || has("takes the vote over"))
        third = response::moves;
    else if (has("in an unsolvable arrangement"))
        third = response::unsolved;
    return {response::cube_report, response::cube_report, third};
}

std::string scan_text(const int (&v)[n_scan_values])
{
    std::string s;
    for (int x : v)
        s += std::to_string(x) + "\r";
    return s;
}

// The page against the daemon, on the scans the page exists to explain:
// garbage that the tries still make into a cube, a scan with a reading out
// of the sensor's range, and noisy scans of every kind of verdict. Each is
// sent to a real daemon until it is taken or three times in a row, and the
// tool's summary of the same readings must state those answers.
TEST_F(DaemonLog, PageSaysWhatTheDaemonAnswers)
{
    struct scan_case {
        std::string name;
        int v[n_scan_values];
    };
    std::vector<scan_case> cases;
    auto add = [&](const std::string& name) -> int(&)[n_scan_values] {
        cases.push_back({name, {}});
        return cases.back().v;
    };
    {
        int(&v)[n_scan_values] = add("fives");
        std::fill(v, v + n_scan_values, 5);
        v[n_scan_values - 1] = 6;
    }
    {
        int(&v)[n_scan_values] = add("random");
        std::mt19937 rng(7);
        for (int& x : v)
            x = int(rng() % 10000001);
    }
    const fixture real(random_cube(3), 3, sensor_opts());
    {
        int(&v)[n_scan_values] = add("negated");
        for (int i = 0; i < n_scan_values; i++)
            v[i] = -real.s.raw[i];
    }
    {
        int(&v)[n_scan_values] = add("out_of_range");
        std::copy(real.s.raw, real.s.raw + n_scan_values, v);
        v[3 * 20 + 1] = 5000;
    }
    {
        // Two corner readings exchanged: no try gives every piece.
        sensor_opts o;
        o.swap_a = 0;
        o.swap_b = 2;
        const fixture swapped(random_cube(4), 4, o);
        std::copy(swapped.s.raw, swapped.s.raw + n_scan_values, add("swapped"));
    }
    // Noisy scans: seed, noise, a face lit badly, the rescan (0 the first);
    // among them a veto (3000841) and a third scan decided by piece cost
    // (2031260, its readings as before).
    const struct {
        uint32_t seed;
        int noise, dark, k;
        bool same;
    } noisy[]
        = {{3000841, 3, 0, 1, false}, {2031260, 2, -1, 2, true}, {11, 3, 0, 0, false}, {12, 3, 2, 0, false},
            {13, 3, -1, 0, false}, {14, 3, 4, 1, false}, {15, 3, 1, 0, false}, {16, 2, 0, 2, true}};
    for (const auto& n : noisy) {
        cube truth;
        const sensor_scan s = robot_scan(n.seed, n.noise, n.dark, n.same, n.k, truth);
        int(&v)[n_scan_values] = add("noisy" + std::to_string(n.seed));
        std::copy(s.raw, s.raw + n_scan_values, v);
    }

    ASSERT_GT(start_with_vm(start_ms), 0);
    for (const scan_case& sc : cases) {
        SCOPED_TRACE(sc.name);
        const std::string text = scan_text(sc.v);
        std::vector<int> got;
        do {
            put(dat_fname, text);
            got.push_back(send(command::scan, scan_ms));
        } while (got.back() == response::cube_report && got.size() < 3);
        // The next case starts from a first scan again.
        if (got.back() == response::cube_report) {
            ASSERT_TRUE(sensor_write((dir / dat_fname).c_str(), real.s));
            ASSERT_EQ(send(command::scan, scan_ms), response::moves);
        }
        put((sc.name + ".scan").c_str(), text);
        std::filesystem::create_directories(dir / "pages");
        const run_result r = run_tool({"-o", "pages", sc.name + ".scan"}, dir.path);
        ASSERT_EQ(r.status, 0);
        ASSERT_EQ(r.out.size(), 1u);
        const std::string summary = r.out[0].substr(r.out[0].find(": ") + 2);
        EXPECT_EQ(answers_stated(summary), got) << summary;
    }
}

} // namespace
