// Exchange files: command file reading, the response, the pattern reader and
// the exact bytes of the move list and the cube report; command 4's answer
// over a scramble that a seed makes known.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "host/commands.h"
#include "host/exchange.h"
#include "robot/link.h"
#include "tests/host/processes.h"

namespace {

// Runs each test in a directory of its own, since the file names are relative.
class Exchange : public testing::Test {
protected:
    test_host::temp_dir dir;
    std::string old_cwd;

    void SetUp() override
    {
        ASSERT_FALSE(dir.path.empty());
        old_cwd = std::filesystem::current_path().string();
        std::filesystem::current_path(dir.path);
        mvp = 0;
    }
    void TearDown() override { std::filesystem::current_path(old_cwd); }

    static void put(const char* file, const std::string& bytes)
    {
        ASSERT_TRUE(robot_link::write_file(file, bytes));
    }
    static std::string get(const char* file)
    {
        std::string s;
        EXPECT_TRUE(robot_link::read_file(file, s)) << file;
        return s;
    }
};

cube with_moves(const std::vector<std::pair<int, int>>& moves)
{
    cube c;
    for (auto [f, r] : moves) {
        c.mv_f[c.mv_n] = f;
        c.mv_r[c.mv_n] = r;
        c.mv_n++;
    }
    return c;
}

TEST_F(Exchange, CommandFileValue)
{
    EXPECT_EQ(read_cmd(), 1); // missing
    // The first 32 bytes decide: a number that ends with the file there is
    // whole, one still going on after them is not.
    const std::string pad(31, ' ');
    const std::pair<std::string, int> cases[] = {
        {"", 1},
        {"abc", 1},
        {"\r\n \t", 1},
        {"99999999999", 1},
        {"-", 1},
        {"2\r", 2},
        {"6abc", 6},
        {" \r\n8", 8},
        {"-2", -2},
        {"7", 7},
        {"4 6", 4},
        {pad + "2", 2},
        {pad + "2\r", 2},
        {pad.substr(1) + "24", 24},
        {pad + "24", 1},
        {pad + " 2", 1},
        {pad.substr(2) + "-67", -67},
    };
    for (const auto& [text, value] : cases) {
        put(cmd_fname, text);
        EXPECT_EQ(read_cmd(), value) << '"' << text << '"';
    }
}

TEST_F(Exchange, ResponseIsTheCodeAndACarriageReturn)
{
    put(cmd_fname, "8 and more text");
    tx_rsp(response::moves);
    EXPECT_EQ(get(cmd_fname), "3\r");
    tx_rsp(-1);
    EXPECT_EQ(get(cmd_fname), "-1\r");
}

TEST_F(Exchange, MoveListBytesAndNextDir)
{
    struct {
        std::vector<std::pair<int, int>> moves;
        const char* bytes;
    } cases[] = {
        {{{3, 1}, {4, -1}}, "2\r3\r1\r-1\r4\r-1\r0\r"}, // U R'
        // U D R: D is opposite U and passed over, R decides.
        {{{3, 1}, {1, 1}, {4, 1}}, "3\r3\r1\r1\r1\r1\r1\r4\r1\r0\r"},
        // R U': anticlockwise; R U2: a half turn counts as positive.
        {{{4, 1}, {3, -1}}, "2\r4\r1\r-1\r3\r-1\r0\r"},
        {{{4, -1}, {3, 2}}, "2\r4\r-1\r1\r3\r2\r0\r"},
        // Only the opposite face follows: 0.
        {{{3, 2}, {1, -1}}, "2\r3\r2\r0\r1\r-1\r0\r"},
        // F B' L: the first adjacent one is L, two moves on.
        {{{0, 1}, {2, -1}, {5, -1}}, "3\r0\r1\r-1\r2\r-1\r-1\r5\r-1\r0\r"},
        {{}, "0\r"},
    };
    for (auto& c : cases) {
        cube k = with_moves(c.moves);
        write_moves(k);
        EXPECT_EQ(get(dat_fname), c.bytes);
    }
}

TEST_F(Exchange, WriteMovesTurnsTheCubeButKeepsTheList)
{
    const std::vector<std::pair<int, int>> moves = {{0, 1}, {4, 2}, {3, -1}, {1, 1}, {5, -1}, {2, 2}, {4, 1}};
    cube c = with_moves(moves);
    cube expect;
    for (auto [f, r] : moves)
        expect.rot(f, r);
    write_moves(c);
    EXPECT_EQ(memcmp(c.facelet, expect.facelet, sizeof c.facelet), 0);
    ASSERT_EQ(c.mv_n, int(moves.size()));
    for (size_t i = 0; i < moves.size(); i++) {
        EXPECT_EQ(c.mv_f[i], moves[i].first);
        EXPECT_EQ(c.mv_r[i], moves[i].second);
    }
    const std::string bytes = get(dat_fname);
    EXPECT_EQ(bytes.find_first_not_of("-0123456789\r"), std::string::npos);
    EXPECT_EQ(robot_link::parse_values(bytes).size(), 1 + 3 * moves.size());

    // The empty list leaves the cube as it is.
    cube e;
    e.rot(4, 1);
    const cube before = e;
    write_moves(e);
    EXPECT_EQ(get(dat_fname), "0\r");
    EXPECT_EQ(memcmp(e.facelet, before.facelet, sizeof e.facelet), 0);
}

TEST_F(Exchange, CubeReportHas55Values)
{
    cube c;
    memcpy(c.clr, "rbogwy", 6);
    c.rot(0, 1);
    c.rot(4, -1);
    c.rot(3, 2);
    write_cube(c);
    std::string expect = "0\r114\r98\r111\r103\r119\r121\r";
    for (int f = 0; f < 6; f++)
        for (int k = 0; k < 8; k++)
            expect += std::to_string(c.facelet[f][k]) + "\r";
    EXPECT_EQ(get(dat_fname), expect);
    EXPECT_EQ(robot_link::parse_values(expect).size(), 55u);
}

TEST_F(Exchange, PatternStoredAsClockwiseQuarterTurns)
{
    testing::internal::CaptureStdout();
    put(dat_fname, "6\r0\r1\r1 2\t2\n3\r\n3 -1 4 -2 5 -3 trailing text");
    read_moves();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Pattern length: 6\n");
    EXPECT_EQ(get(cmd_fname), "1\r");
    ASSERT_EQ(mvp, 6);
    const int faces[] = {0, 1, 2, 3, 4, 5}, turns[] = {1, 2, 3, 3, 2, 1};
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(fp[i], faces[i]) << i;
        EXPECT_EQ(rp[i], turns[i]) << i;
    }
}

TEST_F(Exchange, PatternOf99AcceptedAndCountZeroClears)
{
    std::string data = "99";
    for (int i = 0; i < 99; i++)
        data += " " + std::to_string(i % 6) + " " + std::to_string(i % 2 ? -1 : 2);
    put(dat_fname, data);
    testing::internal::CaptureStdout();
    read_moves();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Pattern length: 99\n");
    ASSERT_EQ(mvp, 99);
    EXPECT_EQ(fp[98], 98 % 6);
    EXPECT_EQ(rp[98], 2);
    EXPECT_EQ(rp[97], 3);

    put(dat_fname, "0\r");
    put(cmd_fname, "8\r");
    testing::internal::CaptureStdout();
    read_moves();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(mvp, 0);
    EXPECT_EQ(get(cmd_fname), "1\r");
}

// A directory where a file should be cannot be opened for writing.
TEST_F(Exchange, UnopenableFilesEndTheProcess)
{
    ASSERT_EQ(mkdir(dat_fname, 0755), 0);
    ASSERT_EQ(mkdir(cmd_fname, 0755), 0);
    cube c;
    EXPECT_EXIT(write_moves(c), testing::ExitedWithCode(1), "^ERROR: write_moves: unable to open file\n$");
    EXPECT_EXIT(write_cube(c), testing::ExitedWithCode(1), "^ERROR: write_cube: unable to open file\n$");
    EXPECT_EXIT(tx_rsp(response::done), testing::ExitedWithCode(1), "^ERROR: tx_rsp: unable to open file\n$");
    // Reading a directory gives no value: idle.
    EXPECT_EQ(read_cmd(), 1);
}

// The stand-in robot's move arguments, read by the notation's reader: either
// spelling, and a message naming the character where it stops.
TEST(RobotLink, ParseMovesEitherSpellingOrTheBadCharacter)
{
    std::vector<robot_link::move> spaced, joined;
    std::string why;
    ASSERT_TRUE(robot_link::parse_moves("R U2 F'", spaced, why)) << why;
    ASSERT_TRUE(robot_link::parse_moves("RU2F'", joined, why)) << why;
    EXPECT_EQ(robot_link::pattern_data(spaced), "3\r4\r1\r3\r2\r0\r-1\r");
    EXPECT_EQ(robot_link::pattern_data(joined), robot_link::pattern_data(spaced));
    EXPECT_FALSE(robot_link::parse_moves("RU X", joined, why));
    EXPECT_EQ(why, "not a face letter (F D B U R L): 'X' at 4");
}

// An exchange file that is a symlink, or one file under two exchange names
// (a hard link), is refused as a FIFO is: the routine's open error, a command
// file of that kind idle, and nothing written where the link points.
TEST_F(Exchange, LinkedFilesAreRefused)
{
    test_host::temp_dir outside;
    const std::string target = outside / "elsewhere";
    put(target.c_str(), "8\r");
    enum link_kind { symlinked, hard_linked };
    const struct {
        const char* name;
        link_kind kind;
    } cases[] = {
        {dat_fname, symlinked}, {cmd_fname, symlinked},
        {dat_fname, hard_linked}, // the data file is the command file
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.kind == symlinked ? " symlinked" : " hard-linked"));
        unlink(dat_fname);
        unlink(cmd_fname);
        if (c.kind == hard_linked || c.name != cmd_fname)
            put(cmd_fname, "8\r");
        if (c.kind == symlinked) {
            ASSERT_EQ(symlink(target.c_str(), c.name), 0);
        } else {
            ASSERT_EQ(link(cmd_fname, dat_fname), 0);
        }
        cube m = with_moves({{3, 1}});
        // A command file of either kind is idle; the plain one beside a linked data file is read.
        EXPECT_EQ(read_cmd(), c.kind == symlinked && c.name == dat_fname ? 8 : 1);
        if (strcmp(c.name, dat_fname) == 0) {
            EXPECT_EXIT(
                read_moves(), testing::ExitedWithCode(1), "^ERROR: read_moves: unable to open file\n$");
            if (c.kind == symlinked) {
                EXPECT_EXIT(write_moves(m), testing::ExitedWithCode(1),
                    "^ERROR: write_moves: unable to open file\n$");
                EXPECT_EXIT(
                    write_cube(m), testing::ExitedWithCode(1), "^ERROR: write_cube: unable to open file\n$");
            } else {
                // Replaced by a file of its own, never written through the link.
                write_moves(m);
                EXPECT_EQ(get(dat_fname), "1\r3\r1\r0\r");
            }
        } else {
            EXPECT_EXIT(
                tx_rsp(response::done), testing::ExitedWithCode(1), "^ERROR: tx_rsp: unable to open file\n$");
        }
        EXPECT_EQ(get(target.c_str()), "8\r");
        EXPECT_EQ(get(cmd_fname), "8\r");
    }
}

// The response goes in whole or not at all: a write cut short (a full card,
// here a file-size limit of one byte) leaves the robot's command in place and
// no temporary file behind. (The limit reaches the death test's capture of
// standard error too, so only the status is seen here.)
void respond_with_one_byte_room()
{
    signal(SIGXFSZ, SIG_IGN);
    const rlimit lim = {1, 1};
    setrlimit(RLIMIT_FSIZE, &lim);
    tx_rsp(response::done);
}

TEST_F(Exchange, CutResponseLeavesTheCommand)
{
    put(cmd_fname, "2\r");
    EXPECT_EXIT(respond_with_one_byte_room(), testing::ExitedWithCode(1), "");
    EXPECT_EQ(get(cmd_fname), "2\r");
    for (const auto& e : std::filesystem::directory_iterator("."))
        EXPECT_NE(e.path().filename().string().rfind(rsp_fname, 0), 0u) << e.path();
}

// The scramble command in this process, where seeding the generator as the
// daemon's nsrand would makes the scramble cube known: the answer takes that
// cube to the solved state with any pattern stored (applied, it would end in
// the pattern). The daemon's own seed comes from the clock, so a test of the
// process cannot know the cube its answer solves.
TEST_F(Exchange, ScrambleAnswerSolvesTheScrambleCubeWhateverThePattern)
{
    solver_state st;
    testing::internal::CaptureStdout();
    prepare_solver(st);
    testing::internal::GetCapturedStdout();
    const struct {
        const char* pattern;
        unsigned seed;
    } cases[] = {{"2\r4\r1\r3\r-1\r", 7}, {"3\r0\r2\r1\r1\r5\r-1\r", 2027}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        put(dat_fname, c.pattern);
        read_moves();
        ASSERT_GT(mvp, 0);
        srandom(c.seed);
        cube scrambled = st.scramble_cube;
        scrambled.scramble();
        ASSERT_FALSE(scrambled.solved());
        srandom(c.seed);
        testing::internal::CaptureStdout();
        cmd_scramble(st);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(get(cmd_fname), "3\r");
        std::vector<robot_link::move> moves;
        std::string why;
        ASSERT_TRUE(robot_link::read_move_list(get(dat_fname), moves, why)) << why;
        for (const robot_link::move& m : moves)
            scrambled.rot(m.face, m.turn);
        EXPECT_TRUE(scrambled.solved()) << robot_link::format_moves(moves);
    }
}

// Command 6's input. A scan: 162 numbers, any white space and signs,
// anything after them ignored; fewer, a number that does not fit an int or
// text among them end the process; the solver's own result is no scan.
std::string numbers(int count, int first = 0)
{
    std::string s;
    for (int i = 0; i < count; i++)
        s += std::to_string(first + i % 300) + (i % 3 == 2 ? "\r\n" : " ");
    return s;
}

TEST_F(Exchange, ScanReadings)
{
    std::string text = "\t\r\n";
    for (int i = 0; i < 54; i++)
        text += "+" + std::to_string(i) + "\r" + std::to_string(-i) + "   " + std::to_string(1000 + i)
            + "\n\n";
    put(dat_fname, text + "2147483647 trailing words are ignored");
    int v[n_scan_values] = {};
    ASSERT_TRUE(read_rgb_colors(v));
    for (int i = 0; i < 54; i++) {
        ASSERT_EQ(v[3 * i], i);
        ASSERT_EQ(v[3 * i + 1], -i);
        ASSERT_EQ(v[3 * i + 2], 1000 + i);
    }
    // Results as the solver writes them, and a move list of 54 moves: 163
    // values, more than a scan, which its structure still tells apart.
    std::string long_list = "54\r";
    for (int i = 0; i < 54; i++)
        long_list += std::to_string(i % 6) + "\r" + (i % 2 ? "-1" : "2") + "\r0\r";
    std::string report = "0\r";
    for (int i = 0; i < 6; i++)
        report += std::to_string(int("rbogwy"[i])) + "\r";
    for (int i = 0; i < 48; i++)
        report += std::to_string(i % 6) + "\r";
    for (const std::string& own : {std::string("0\r"), std::string("1\r4\r-1\r0\r"), long_list, report}) {
        put(dat_fname, own);
        EXPECT_FALSE(read_rgb_colors(v)) << own;
    }
    // A long list with something after it is read as a scan.
    put(dat_fname, long_list + "5\r");
    EXPECT_TRUE(read_rgb_colors(v));
    EXPECT_EQ(v[0], 54);
}

TEST_F(Exchange, ScanReadingsRefused)
{
    int v[n_scan_values];
    EXPECT_EXIT(
        read_rgb_colors(v), testing::ExitedWithCode(1), "^ERROR: read_rgb_colors: unable to open file\n$");
    const std::string bad[] = {
        "",
        numbers(161),
        numbers(100) + "x " + numbers(61),
        numbers(5) + " 2147483648 " + numbers(156), // does not fit an int
        numbers(5) + " -2147483649 " + numbers(156),
        numbers(160) + " 7 -",
    };
    for (const std::string& text : bad) {
        put(dat_fname, text);
        EXPECT_EXIT(read_rgb_colors(v), testing::ExitedWithCode(1), "^ERROR: fscanf\\(3\\) failed\n$")
            << text.size();
    }
}

} // namespace
