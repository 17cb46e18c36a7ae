// tqxscan on the log of a real daemon that was sent a good scan and two bad
// ones: a page for each bad scan (the only ones whose raw readings the log
// holds), with exactly the readings the robot sent.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "page_util.h"

namespace {

using namespace page_test;

constexpr int start_ms = 60000; // the start-up builds the breadth table (slower under the sanitizers)
constexpr int scan_ms = 30000;

class DaemonLog : public test_host::daemon_case {
protected:
    int scan(const sensor_scan& s)
    {
        EXPECT_TRUE(sensor_write((dir / dat_fname).c_str(), s));
        return send(command::scan, scan_ms);
    }
};

TEST_F(DaemonLog, APagePerScanWhoseReadingsTheLogHolds)
{
    ASSERT_GT(start_with_vm(start_ms), 0);
    const cube c = random_cube(3);
    sensor_opts swap_edge, swap_corners;
    swap_edge.swap_a = 0;
    swap_edge.swap_b = 10;
    swap_corners.swap_a = 0;
    swap_corners.swap_b = 2;
    const fixture good(c, 3, sensor_opts()), bad1(c, 3, swap_edge), bad2(random_cube(4), 4, swap_corners);
    ASSERT_EQ(scan(good.s), response::moves);
    ASSERT_EQ(scan(bad1.s), response::cube_report);
    ASSERT_EQ(scan(bad2.s), response::cube_report);
    const std::string log = wait_for("out.log", "Scan error?\n", file("out.log").find("Scan error?") + 1, 5000);
    std::ofstream(dir / "tqx_out.rtf", std::ios::binary) << log;

    std::filesystem::create_directories(dir / "pages");
    const run_result r = run_tool({"-o", "pages", "tqx_out.rtf"}, dir.path);
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.out.size(), 2u);
    const fixture* bad[2] = {&bad1, &bad2};
    for (int k = 0; k < 2; k++) {
        SCOPED_TRACE("bad scan " + std::to_string(k + 1));
        // Scans are numbered among the log's scan commands: the good one is 1.
        const std::string path = "pages/tqx_out-scan" + std::to_string(k + 2) + ".html";
        const std::string want = path + ": no try valid:";
        ASSERT_EQ(r.out[k].compare(0, want.size(), want), 0) << r.out[k];
        const std::string html = slurp(dir / path.c_str());
        for (int i = 0; i < n_readings; i++) {
            const int* x = bad[k]->s.raw + 3 * i;
            EXPECT_EQ(attr(tag_of(html, "raw-" + std::to_string(i)), "data-rgb"),
                std::to_string(x[0]) + "," + std::to_string(x[1]) + "," + std::to_string(x[2]))
                << i;
        }
        EXPECT_NE(html.find("the daemon answered &quot;Scan error?&quot;"), std::string::npos);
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
    EXPECT_EQ(tags_with(slurp(dir / "pages/other-scan2.html"), "data-kind=\"log\"").size(), 1u);
    EXPECT_TRUE(tags_with(slurp(dir / "pages/other-scan3.html"), "data-kind=\"log\"").empty());
}

} // namespace
