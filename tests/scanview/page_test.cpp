// tqxscan on fixture scans: its summary line and the facts its page carries
// (facelet colours and classes, the tries, the problems), checked against the
// readings, the cube the sensor read and the daemon's own reader.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "page_util.h"
#include "tests/colour/robot_scans.h"
#include "tests/colour/scan_fixtures.h"

namespace {

using namespace page_test;

class PageTest : public testing::Test {
protected:
    test_host::temp_dir dir;
    static void SetUpTestSuite() { solver_ready(); }

    // Runs the tool on a fixture written as NAME.txt; the page's text.
    std::string page_of(const fixture& fx, const char* name, std::string& line)
    {
        const std::string file = dir / (std::string(name) + ".txt").c_str();
        EXPECT_TRUE(sensor_write(file.c_str(), fx.s));
        const run_result r = run_tool({"-o", "pages", file}, make_out());
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.size(), 1u);
        EXPECT_TRUE(r.err.empty());
        line = r.out.empty() ? "" : r.out[0];
        const std::string path = "pages/" + std::string(name) + ".html";
        EXPECT_EQ(line.compare(0, path.size() + 2, path + ": "), 0) << line;
        return slurp(dir / path.c_str());
    }
    void check_frames(
        const fixture& fx, const product_try& first, const product_try& second, int next, int differ);
    std::string make_out()
    {
        std::filesystem::create_directories(dir / "pages");
        return dir.path;
    }
};

struct scan_case {
    const char* name;
    uint32_t seed;
    int swap_a, swap_b, dark; // sensor faults
    bool valid; // the daemon takes the scan, and it is the cube that was read
};

// A good scan, a badly lit face, and readings exchanged between an edge and a
// corner and between two corners of other colours.
const scan_case scan_cases[] = {
    {"valid", 3, -1, -1, -1, true},
    {"dark_face", 3, -1, -1, 3, true},
    {"corner_edge_swap", 3, 0, 10, -1, false},
    {"corner_swap", 4, 0, 2, -1, false},
};

// Test names show a case by its name.
void PrintTo(const scan_case& c, std::ostream* os)
{
    *os << c.name;
}

class ScanFixtures : public PageTest, public testing::WithParamInterface<scan_case> { };

TEST_P(ScanFixtures, SummaryAndPageShowWhatTheReaderMakesOfTheScan)
{
    const scan_case& sc = GetParam();
    sensor_opts o;
    o.swap_a = sc.swap_a;
    o.swap_b = sc.swap_b;
    o.dark_face = sc.dark;
    const fixture fx(random_cube(sc.seed), sc.seed, o);
    const verdict v = product_verdict(fx.s, dir.path);
    ASSERT_EQ(v.taken(), sc.valid) << "the fixture no longer is what its name says";

    std::string line;
    const std::string html = page_of(fx, sc.name, line);
    ASSERT_FALSE(html.empty());
    const std::string summary = line.substr(line.find(": ") + 2);
    // Self-contained: no script, nothing loaded from elsewhere.
    for (const char* outside : {"<script", " src=", " href=", "url(", "@import", "@font-face"})
        EXPECT_EQ(html.find(outside), std::string::npos) << outside;

    // The verdict: the daemon's.
    const std::string body = tags_with(html, "<body")[0];
    EXPECT_EQ(int_attr(body, "data-first-valid"), v.early.first_valid);
    EXPECT_EQ(attr(body, "data-refused"), v.early.refused ? "1" : "0");
    if (v.early.second_valid >= 0) {
        EXPECT_EQ(int_attr(body, "data-next-valid"), v.early.second_valid);
    }
    if (v.taken()) {
        const int t = v.early.first_valid;
        const std::string want = "accepted try " + std::to_string(t) + " (calibration "
            + std::to_string(attempt_cal(t)) + ", method " + std::to_string(attempt_method(t)) + ")";
        EXPECT_EQ(summary.compare(0, want.size(), want), 0) << summary;
    } else if (v.early.refused) {
        EXPECT_EQ(summary.compare(0, 10, "doubtful: "), 0) << summary;
    } else {
        EXPECT_EQ(summary.compare(0, 13, "no try valid:"), 0) << summary;
        EXPECT_NE(html.find("answers 7"), std::string::npos);
        int pieces_problems = 0;
        for (const std::string& t : tags_with(html, "class=\"t pr\"")) {
            const std::string k = attr(t, "data-kind");
            pieces_problems += k == "missing" || k == "doubled" || k == "impossible" || k == "mirrored";
        }
        EXPECT_GT(pieces_problems, 0);
    }
    // The cube: the one the reader returns, and for a good scan the one read.
    const std::string letters = summary.substr(summary.rfind("; cube ") + 7);
    EXPECT_EQ(letters, scanview::cube_letters(v.c));
    if (sc.valid) {
        EXPECT_EQ(letters, scanview::cube_letters(fx.c));
    }

    for (int i = 0; i < n_readings; i++) {
        SCOPED_TRACE("reading " + std::to_string(i));
        const std::string raw = tag_of(html, "raw-" + std::to_string(i));
        const int* x = fx.s.raw + 3 * i;
        EXPECT_EQ(attr(raw, "data-rgb"),
            std::to_string(x[0]) + "," + std::to_string(x[1]) + "," + std::to_string(x[2]));
        EXPECT_EQ(attr(raw, "fill"), raw_fill(fx.s, i));
        const std::string shown = tag_of(html, "cube-" + std::to_string(i));
        const char cls = attr(shown, "data-class")[0];
        EXPECT_EQ(std::string(attr(shown, "fill")), scanview::class_fill(cls));
        if (sc.valid) {
            EXPECT_EQ(cls, fx.truth[i]);
        }
        // Labels before the piece check differ from the cube only where it repaired.
        const std::string cal = tag_of(html, "cal-" + std::to_string(i));
        EXPECT_EQ(attr(cal, "data-class")[0] != cls, attr(shown, "data-repaired") == "1");
    }

    // The tries: every one as the reader makes it, in the reader's order.
    const char* roles[2] = {"first", "next"};
    int found[2] = {-1, -1}, valid_seen = 0;
    for (int t = 0; t < n_attempts; t++) {
        SCOPED_TRACE("try " + std::to_string(t));
        const std::string cell = tag_of(html, "try-" + std::to_string(t));
        const product_try p = try_of(fx.s, t);
        EXPECT_EQ(int_attr(cell, "data-cal"), attempt_cal(t));
        EXPECT_EQ(int_attr(cell, "data-method"), attempt_method(t));
        EXPECT_EQ(attr(cell, "data-pieces"), p.pieces ? "1" : "0");
        EXPECT_EQ(attr(cell, "data-positions"), p.positions ? "1" : "0");
        EXPECT_EQ(attr(cell, "data-role"), p.positions && valid_seen < 2 ? roles[valid_seen] : "");
        if (p.positions && valid_seen < 2)
            found[valid_seen++] = t;
    }
    EXPECT_EQ(found[0], v.early.first_valid);
    EXPECT_EQ(int_attr(body, "data-next-valid"), found[1]);
    EXPECT_EQ(tag_of(html, "try-49"), "");
}

INSTANTIATE_TEST_SUITE_P(Scans, ScanFixtures, testing::ValuesIn(scan_cases),
    [](const testing::TestParamInfo<scan_case>& i) { return std::string(i.param.name); });

// A worn sensor's scan whose first two valid tries give different cubes: the
// calibrated net frames exactly the readings they class differently.
TEST_F(PageTest, FramesWhereTheNextValidTryDiffers)
{
    sensor_opts o;
    const uint32_t seed = doubtful_seed(o);
    ASSERT_GT(seed, 0u) << "no worn-sensor scan whose first two valid tries differ";
    const fixture fx(random_cube(seed), seed, o);
    int tries[2];
    valid_tries(fx.s, tries[0], tries[1]);
    const product_try first = try_of(fx.s, tries[0]), second = try_of(fx.s, tries[1]);
    int differ = 0;
    for (int i = 0; i < n_readings; i++)
        differ += first.letter[i] != second.letter[i];
    check_frames(fx, first, second, tries[1], differ);
}

// A scan with one valid try alone is doubtful too: a badly lit face, a
// bluish tint and poor light leave try 13 the only one that holds. The piece
// reading confirms its cube: the page names both.
TEST_F(PageTest, ALoneValidTryIsDoubtfulAndConfirmed)
{
    sensor_opts o;
    o.noise = 3;
    o.dark_face = 1;
    o.tint[2] = 111;
    const fixture fx(random_cube(17791), 17791, o);
    const std::string file = dir / "lone.txt";
    ASSERT_TRUE(sensor_write(file.c_str(), fx.s));
    const verdict v = product_verdict(fx.s, dir.path);
    ASSERT_TRUE(v.early.confirmed);
    ASSERT_EQ(v.early.second_valid, -1);
    const run_result r = run_tool({"-o", "pages", file}, make_out());
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.out.size(), 1u);
    const int t = v.early.first_valid;
    const std::string want = "pages/lone.html: confirmed: the piece cube (cost "
        + std::to_string(v.early.piece.cost) + ", confidence " + std::to_string(v.early.piece.gap)
        + ", worst facelet " + std::to_string(v.early.piece.misfit)
        + ") taken where the tries refuse: doubtful: try " + std::to_string(t) + " (calibration "
        + std::to_string(attempt_cal(t)) + ", method " + std::to_string(attempt_method(t))
        + ") is the only valid try; cube ";
    EXPECT_EQ(r.out[0].compare(0, want.size(), want), 0) << r.out[0];
    const std::string html = slurp(dir / "pages/lone.html");
    const std::string body = tags_with(html, "<body")[0];
    EXPECT_EQ(attr(body, "data-refused"), "0");
    EXPECT_EQ(attr(body, "data-decided"), "confirmed");
    EXPECT_EQ(int_attr(body, "data-next-valid"), -1);
    EXPECT_EQ(attr(tag_of(html, "try-" + std::to_string(t)), "data-role"), "first");
    EXPECT_NE(html.find(">PIECE CUBE CONFIRMED<"), std::string::npos);
}

void PageTest::check_frames(
    const fixture& fx, const product_try& first, const product_try& second, int next, int differ)
{
    std::string line;
    const std::string html = page_of(fx, "worn", line);
    for (int i = 0; i < n_readings; i++) {
        const std::string cal = tag_of(html, "cal-" + std::to_string(i));
        const bool differs = first.letter[i] != second.letter[i];
        EXPECT_EQ(attr(cal, "data-differs"), differs ? "1" : "0") << i;
        EXPECT_EQ(attr(cal, "data-next-class"), differs ? std::string(1, second.letter[i]) : "<none>") << i;
    }
    EXPECT_EQ(int_attr(tags_with(html, "<body")[0], "data-differs"), differ);
    // Among the problems, one line naming each of those facelets.
    const std::vector<std::string> listed = tags_with(html, "data-kind=\"differs\"");
    ASSERT_EQ(listed.size(), 1u);
    const size_t from = html.find(listed[0]) + listed[0].size();
    std::string words;
    bool in_tag = false;
    for (size_t i = from; i < html.find("</text>", from); i++) {
        in_tag = html[i] == '<' || (in_tag && html[i - 1] != '>');
        if (!in_tag)
            words += html[i];
        else if (html[i] == '<')
            words += ' '; // a line break of the page
    }
    int named = 0;
    for (size_t at = words.find(" (not "); at != std::string::npos; at = words.find(" (not ", at + 1))
        named++;
    EXPECT_EQ(named, differ) << words;
    // The tries refuse it, the piece reading confirms it.
    EXPECT_EQ(attr(tags_with(html, "<body")[0], "data-refused"), "0");
    EXPECT_EQ(attr(tags_with(html, "<body")[0], "data-decided"), "confirmed");
    EXPECT_NE(line.find("confirmed: the piece cube (cost "), std::string::npos) << line;
    EXPECT_NE(line.find("taken where the tries refuse: doubtful: try "), std::string::npos) << line;
    EXPECT_NE(
        line.find(" and the next valid try " + std::to_string(next) + " differ in " + std::to_string(differ)),
        std::string::npos)
        << line;
}

// A cube whose pieces are all there but cannot be solved: the page says why.
struct arrangement_case {
    const char* name;
    const char* kind; // the one problem expected
    void (*spoil)(cube&);
};

void twist_corner(cube& c)
{
    const int x = 3, y = 0, z = cm.get_remap(x, y).fmap(5);
    const int a = c.corner(x, y), b = c.corner(y, z), d = c.corner(z, x);
    c.set_corner(x, y, d);
    c.set_corner(y, z, a);
    c.set_corner(z, x, b);
}

void flip_edge(cube& c)
{
    const int a = c.edge(3, 0);
    c.set_edge(3, 0, c.edge(0, 3));
    c.set_edge(0, 3, a);
}

void swap_edges(cube& c)
{
    const int a = c.edge(3, 0), b = c.edge(0, 3);
    c.set_edge(3, 0, c.edge(1, 0));
    c.set_edge(0, 3, c.edge(0, 1));
    c.set_edge(1, 0, a);
    c.set_edge(0, 1, b);
}

const arrangement_case arrangement_cases[] = {
    {"twisted_corner", "twist", twist_corner},
    {"flipped_edge", "flip", flip_edge},
    {"exchanged_edges", "parity", swap_edges},
};

void PrintTo(const arrangement_case& c, std::ostream* os)
{
    *os << c.name;
}

class Arrangements : public PageTest, public testing::WithParamInterface<arrangement_case> { };

TEST_P(Arrangements, NamesWhyTheCubeCannotBeSolved)
{
    const arrangement_case& ac = GetParam();
    cube c = random_cube(11);
    ac.spoil(c);
    sensor_opts o;
    o.noise = 0;
    const fixture fx(c, 11, o);
    const verdict v = product_verdict(fx.s, dir.path);
    ASSERT_EQ(v.early.first_valid, -1);
    ASSERT_GE(v.pieces, 0);

    std::string line;
    const std::string html = page_of(fx, ac.name, line);
    EXPECT_NE(line.find("no try valid: "), std::string::npos) << line;
    EXPECT_NE(line.find("unsolvable arrangement, the first try " + std::to_string(v.pieces) + " "),
        std::string::npos)
        << line;
    EXPECT_EQ(int_attr(tags_with(html, "<body")[0], "data-shown"), v.pieces);
    std::vector<std::string> kinds;
    for (const std::string& t : tags_with(html, "class=\"t pr\""))
        kinds.push_back(attr(t, "data-kind"));
    EXPECT_EQ(kinds, std::vector<std::string> {ac.kind});
}

INSTANTIATE_TEST_SUITE_P(Spoilt, Arrangements, testing::ValuesIn(arrangement_cases),
    [](const testing::TestParamInfo<arrangement_case>& i) { return std::string(i.param.name); });

// A red and an orange corner reading exchanged, red and orange on opposite
// faces: the piece check repairs both, and the page rings them.
TEST_F(PageTest, RingsTheCornerRepairs)
{
    for (uint32_t seed = 1; seed < 200; seed++) {
        const cube c = random_cube(seed);
        sensor_opts o;
        o.noise = 0;
        fixture fx(c, seed, o);
        const int* fc = fx.s.face_colour;
        const bool facing = [&] {
            for (int f = 0; f < 6; f++)
                if (fc[f] == sensor_red && fc[opposite(f)] == sensor_orange)
                    return true;
            return false;
        }();
        if (!facing)
            continue;
        // A red corner facelet and an orange one on other corners.
        int red = -1, orange = -1;
        for (int i = 0; i < n_readings; i++)
            if (i % 9 % 2 == 0 && i % 9 != 8) {
                if (fx.truth[i] == 'r' && red < 0)
                    red = i;
                if (fx.truth[i] == 'o' && orange < 0)
                    orange = i;
            }
        o.swap_a = red;
        o.swap_b = orange;
        const fixture swapped(c, seed, o);
        const verdict v = product_verdict(swapped.s, dir.path);
        if (!v.early.second_agrees)
            continue; // the two corners share a face, or the tries disagree
        // Every valid try needs the two repairs: doubtful before the third
        // scan in a row, which takes the cube.
        EXPECT_EQ(v.early.doubt, scan_verdict::doubt_repaired);
        EXPECT_TRUE(same_facelets(v.c, c));
        std::string line;
        const std::string html = page_of(swapped, "repaired", line);
        EXPECT_EQ(line.substr(line.rfind("; cube ") + 7), scanview::cube_letters(c));
        for (int i = 0; i < n_readings; i++)
            EXPECT_EQ(attr(tag_of(html, "cube-" + std::to_string(i)), "data-repaired"),
                i == red || i == orange ? "1" : "0")
                << i;
        EXPECT_EQ(tags_with(html, "data-kind=\"repair\"").size(), 2u);
        return;
    }
    FAIL() << "no seed gives red opposite orange";
}

// Bad input: a message naming the file, status 1, and no page at all.
struct bad_case {
    const char* name;
    const char* text;
    const char* message;
};

std::string numbers(int n)
{
    std::string s;
    for (int i = 0; i < n; i++)
        s += std::to_string(100 + i % 200) + "\r\n";
    return s;
}

const std::string short_scan = numbers(161);
const std::string word_in_scan = numbers(100) + "red\r\n" + numbers(61);
const std::string log_text = "Torquelix\n=========\nDone\nValid: 3\nMoves: 20\nSolved\n";
const std::string cut_log
    = "BRIGHT: 0 1 2\nFace: 0 [1,2,3][1,2,3][1,2,3][1,2,3][1,2,3][1,2,3][1,2,3][1,2,3][1,2,3]\n"
      "Face: 1 [1,2,3][1,2,3]\n";

const bad_case bad_cases[] = {
    {"truncated_scan", short_scan.c_str(), "a scan holds 162 numbers; this one ends after 161"},
    {"word_in_scan", word_in_scan.c_str(), "number 101 of the 162 is not a number"},
    {"log_without_scans", log_text.c_str(), "no scan with its raw readings in this log"},
    {"log_cut_in_readings", cut_log.c_str(), "the readings at line 2 are incomplete or damaged"},
    {"empty_file", "", "no scan with its raw readings"},
};

void PrintTo(const bad_case& c, std::ostream* os)
{
    *os << c.name;
}

class BadInput : public PageTest, public testing::WithParamInterface<bad_case> { };

TEST_P(BadInput, ClearMessageNonZeroExitNoPage)
{
    const bad_case& bc = GetParam();
    const std::string file = dir / "input.rtf";
    {
        std::ofstream(file, std::ios::binary) << bc.text;
    }
    const run_result r = run_tool({"-o", "pages", file}, make_out());
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.empty());
    ASSERT_EQ(r.err.size(), 1u);
    const std::string want = "tqxscan: " + file + ": " + bc.message;
    EXPECT_EQ(r.err[0].compare(0, want.size(), want), 0) << r.err[0];
    EXPECT_TRUE(std::filesystem::is_empty(dir / "pages"));
}

INSTANTIATE_TEST_SUITE_P(Files, BadInput, testing::ValuesIn(bad_cases),
    [](const testing::TestParamInfo<bad_case>& i) { return std::string(i.param.name); });

TEST_F(PageTest, MissingFileAndUsage)
{
    make_out();
    run_result r = run_tool({"-o", "pages", "nowhere.txt"}, dir.path);
    EXPECT_EQ(r.status, 1);
    ASSERT_EQ(r.err.size(), 1u);
    EXPECT_EQ(r.err[0], "tqxscan: nowhere.txt: cannot open the file");
    r = run_tool({}, dir.path);
    EXPECT_EQ(r.status, 2);
    r = run_tool({"-o"}, dir.path);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(std::filesystem::is_empty(dir / "pages"));
}

// A good file beside a bad one still gets its page; the status tells of the bad one.
TEST_F(PageTest, OneBadFileSpoilsNoOtherPage)
{
    const fixture fx(random_cube(3), 3, sensor_opts());
    const std::string good = dir / "good.txt", bad = dir / "bad.txt";
    ASSERT_TRUE(sensor_write(good.c_str(), fx.s));
    std::ofstream(bad) << "1 2 3\n";
    const run_result r = run_tool({"-o", "pages", bad, good}, make_out());
    EXPECT_EQ(r.status, 1);
    ASSERT_EQ(r.out.size(), 1u);
    EXPECT_EQ(r.out[0].compare(0, 17, "pages/good.html: "), 0);
    EXPECT_EQ(r.err.size(), 1u);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir / "pages"))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string> {"good.html"});
}

// -o DIR makes DIR and its missing parents; a DIR that cannot be made is
// named in the one message, and no page is written.
TEST_F(PageTest, OutputDirectoryMadeWhenMissing)
{
    const fixture fx(random_cube(3), 3, sensor_opts());
    const std::string good = dir / "good.txt";
    ASSERT_TRUE(sensor_write(good.c_str(), fx.s));
    run_result r = run_tool({"-o", "new/pages", good}, dir.path);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.err.empty());
    ASSERT_EQ(r.out.size(), 1u);
    EXPECT_EQ(r.out[0].compare(0, 21, "new/pages/good.html: "), 0) << r.out[0];
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "new/pages/good.html"));

    std::ofstream(dir / "plain") << "a file\n";
    for (const char* out : {"plain", "plain/pages"}) {
        r = run_tool({"-o", out, good}, dir.path);
        EXPECT_EQ(r.status, 1) << out;
        EXPECT_TRUE(r.out.empty()) << out;
        EXPECT_EQ(r.err,
            std::vector<std::string> {"tqxscan: cannot create " + std::string(out) + ": Not a directory"});
    }
    EXPECT_EQ(page_test::slurp(dir / "plain"), "a file\n");
}

// DIR is made for a page only, so a run that writes none leaves no DIR; and
// -o after a file is the option, not a file named "-o".
TEST_F(PageTest, OutputDirectoryOnlyForAPageAndAfterTheFiles)
{
    const fixture fx(random_cube(3), 3, sensor_opts());
    const std::string good = dir / "good.txt";
    ASSERT_TRUE(sensor_write(good.c_str(), fx.s));
    run_result r = run_tool({"nowhere.txt", "-o", "late/pages"}, dir.path);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::vector<std::string> {"tqxscan: nowhere.txt: cannot open the file"});
    EXPECT_FALSE(std::filesystem::exists(dir / "late"));

    r = run_tool({good, "-o", "late/pages"}, dir.path);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.err.empty());
    ASSERT_EQ(r.out.size(), 1u);
    EXPECT_EQ(r.out[0].compare(0, 22, "late/pages/good.html: "), 0) << r.out[0];
    EXPECT_FALSE(std::filesystem::exists(dir / "-o"));
}

} // namespace

namespace {

using namespace page_test;

// The readings of a scan in the robot's format, into r, g, b, and the
// measures and calibrations the reader derives before its tries.
void load_scan_text(const char* text)
{
    int pos = 0;
    rgb_t mx = {1, 1, 1};
    for (int i = 0; i < n_readings; i++) {
        int used = 0;
        ASSERT_EQ(sscanf(text + pos, " %d %d %d%n", &r[i], &g[i], &b[i], &used), 3);
        pos += used;
        mx = {std::max(mx.r, r[i]), std::max(mx.g, g[i]), std::max(mx.b, b[i])};
    }
    set_colors(nullptr, false);
    white_balance(rgbcal, mx);
}

// A scan whose first two valid tries agree on a cube most valid tries do not
// give: the page and the line name the rule's verdict (the tries' doubt,
// the piece reading's confirm) and every try's support, counted here try by
// try.
TEST_F(PageTest, SupportOfEveryTryAndTheVerdictByIt)
{
    const std::string file = dir / "outvoted.txt";
    FILE* f = fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs(scan_25, f);
    fclose(f);
    const run_result r = run_tool({"-o", "pages", file}, make_out());
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.out.size(), 1u);
    EXPECT_NE(r.out[0].find(") taken where the tries refuse: doubtful: try 1 (calibration 0, method 1) and "
                            "the next valid try agree, but its cube has 2 of 14 valid tries, support 4, try "
                            "25's cube 12, support 24; cube "),
        std::string::npos)
        << r.out[0];
    EXPECT_EQ(r.out[0].find(": confirmed: the piece cube (cost "), r.out[0].find(':')) << r.out[0];
    const std::string html = slurp(dir / "pages/outvoted.html");
    EXPECT_EQ(attr(tags_with(html, "<body")[0], "data-refused"), "0");
    EXPECT_EQ(attr(tags_with(html, "<body")[0], "data-decided"), "confirmed");

    load_scan_text(scan_25);
    cube tried[n_voting];
    int score[n_voting]; // 2 valid, 1 valid after a repair, 0 not valid
    for (int t = 0; t < n_voting; t++) {
        set_colors(&rgbcal[attempt_cal(t)], false);
        determine_colors(tried[t], attempt_method(t));
        const cube classified = tried[t];
        const bool valid = tried[t].valid_pieces() && tried[t].valid_positions();
        score[t] = !valid ? 0 : same_facelets(classified, tried[t]) ? 2 : 1;
    }
    int most = 0;
    for (int t = 0; t < n_attempts; t++) {
        SCOPED_TRACE("try " + std::to_string(t));
        int support = 0;
        for (int u = 0; u < n_voting && t < n_voting && score[t]; u++)
            if (memcmp(tried[u].facelet, tried[t].facelet, sizeof tried[t].facelet) == 0)
                support += score[u];
        const std::string tag = tag_of(html, "try-" + std::to_string(t));
        EXPECT_EQ(int_attr(tag, "data-support"), support);
        EXPECT_EQ(int_attr(tag, "data-score"), t < n_voting ? score[t] : 0);
        most = std::max(most, support);
    }
    EXPECT_EQ(most, 24);
}

// The piece reading on the page, against the daemon's own reader on the same
// readings: scans of the sensor model where it vetoes the cube the tries take
// (noise 3, face F lit badly), where the third scan takes the cheaper of two
// valid cubes, where it fills in for no valid try, and a good scan where it
// agrees. The badge, the line, the body's facts, the piece cube's net (every
// facelet the colour of the centre of its face in the piece cube, ringed
// where the cube shown differs) and the band's words.
TEST_F(PageTest, PieceReadingShowsItsCubeCostsConfidenceAndVeto)
{
    struct piece_case {
        const char* name;
        uint32_t seed;
        int noise, dark;
        bool harsh, same;
        int k; // the scan of the row
        const char* line; // the summary's start
        const char* band; // in the band's words
        const char* decided; // what decided before the third scan, and from it on
        const char* third_decided;
    };
    const piece_case cases[] = {
        {"vetoed", 3000841, 3, 0, false, false, 1, "vetoed: try 1 (calibration 0, method 1) costs ",
            "FIRED, the daemon answers 7", "vetoed", "vetoed"},
        {"third_vetoed", 3001158, 3, 0, false, true, 2,
            "confirmed: ", "the third scan in a row: vetoed (try 24", "confirmed", "vetoed"},
        {"by_cost", 2031260, 2, -1, false, true, 2, "confirmed: ", "with the most support (cost ",
            "confirmed", "by-cost"},
        {"filled", 3000031, 3, 0, false, false, 0, "confirmed: ", "the piece cube taken in place of the vote",
            "confirmed", "completed"},
        {"completed", 7000705, 3, -1, true, false, 0, "no try valid: ",
            "the piece cube taken in place of the try whose pieces cannot be solved", "none", "completed"},
        {"agrees", 3, 1, -1, false, false, 0, "accepted try ", "the piece cube itself", "tries", "tries"},
    };
    for (const piece_case& pc : cases) {
        SCOPED_TRACE(pc.name);
        cube truth;
        sensor_opts o;
        o.noise = pc.noise;
        o.dark_face = pc.dark;
        if (pc.harsh)
            o.harsh = harsh_sensor();
        const sensor_scan s = robot_scan(pc.seed, o, pc.same, pc.k, truth);
        piece_read p;
        read_by_pieces(p);
        const verdict v = product_verdict(s, dir.path);
        scan_verdict third;
        {
            cube c;
            char cwd[4096];
            ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
            ASSERT_EQ(chdir(dir.path.c_str()), 0);
            captured([&] { third = judge_file(c, true); });
            ASSERT_EQ(chdir(cwd), 0);
        }
        fixture fx(truth, pc.seed, sensor_opts());
        fx.s = s;
        std::string line;
        const std::string html = page_of(fx, pc.name, line);
        ASSERT_FALSE(html.empty());
        const std::string summary = line.substr(line.find(": ") + 2);
        EXPECT_EQ(summary.compare(0, strlen(pc.line), pc.line), 0) << summary;
        const std::string body = tags_with(html, "<body")[0];
        EXPECT_EQ(attr(body, "data-vetoed"), v.early.vetoed ? "1" : "0");
        EXPECT_EQ(attr(body, "data-third-vetoed"), third.vetoed ? "1" : "0");
        EXPECT_EQ(attr(body, "data-piece-filled"), third.completed ? "1" : "0");
        EXPECT_EQ(attr(body, "data-decided"), pc.decided);
        EXPECT_EQ(attr(body, "data-third-decided"), pc.third_decided);
        EXPECT_EQ(int_attr(body, "data-piece-cost"), p.cost);
        EXPECT_EQ(int_attr(body, "data-piece-gap"), p.gap);
        EXPECT_EQ(attr(body, "data-piece-confident"), v.early.piece.confident ? "1" : "0");
        EXPECT_EQ(int_attr(body, "data-tried-cost"), v.early.piece.tried_cost);
        if (v.early.vetoed) {
            EXPECT_NE(
                html.find(">TRY " + std::to_string(v.early.piece.tried) + ": VETOED<"), std::string::npos);
        }
        // The piece cube is the cube scanned in each of these.
        ASSERT_EQ(memcmp(p.facelet, truth.facelet, sizeof p.facelet), 0);
        const std::string letters = summary.substr(summary.rfind("; cube ") + 7);
        for (int i = 0; i < n_readings; i++) {
            const int f = i / 9, q = i % 9;
            const std::string tag = tag_of(html, "piece-" + std::to_string(i));
            const int face = q == 8 ? f : truth.facelet[f][q];
            EXPECT_EQ(attr(tag, "data-face"), std::string(1, face_letters[face])) << i;
            const bool differs = q != 8 && letters[size_t(9 * f + q)] != face_letters[face];
            EXPECT_EQ(attr(tag, "data-differs"), differs ? "1" : "0") << i;
        }
        EXPECT_NE(html.find(pc.band), std::string::npos);
        EXPECT_NE(
            html.find("piece cube: cost " + std::to_string(p.cost) + "; confidence " + std::to_string(p.gap)),
            std::string::npos);
    }
}

} // namespace
