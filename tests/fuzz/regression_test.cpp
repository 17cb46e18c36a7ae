// The fuzz targets' entry points in the normal build: every stored input (the
// seed corpora and the crash inputs of fuzz/regressions/) gives the outcome
// fuzz/outcomes.txt records for it, and rejected inputs leave no file open.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_entry.h"
#include "host/exchange.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// An unreadable file gives the same empty vector as an empty one, so callers have to treat empty
// as failure: the stored-input test asserts against it, and elsewhere the outcome would be
// fuzz_empty instead of the expected one.
std::vector<uint8_t> bytes_of(const std::filesystem::path& p)
{
    std::vector<uint8_t> v;
    FILE* f = fopen(p.c_str(), "rb");
    if (!f)
        return v;
    // c is an int so that a stored 0xFF byte stays distinct from EOF; as a char, the two could
    // compare equal and cut the input short.
    for (int c; (c = fgetc(f)) != EOF;)
        v.push_back(uint8_t(c));
    fclose(f);
    return v;
}

// The target's standard output is captured only to keep it out of the test's own. GoogleTest
// allows one capture at a time, so each start needs its matching get, even though the text is
// dropped.
fuzz_outcome run(const std::vector<uint8_t>& in)
{
    CaptureStdout();
    const fuzz_outcome o = fuzz_one(in.data(), in.size());
    GetCapturedStdout();
    return o;
}

// Same signature as run() on bytes, so that both fit the function pointer in the table of sets;
// nothing is captured here.
fuzz_outcome run_cube(const std::vector<uint8_t>& in)
{
    return fuzz_cube(in.data(), in.size());
}

fuzz_outcome run(const std::string& in)
{
    return run(std::vector<uint8_t>(in.begin(), in.end()));
}

// The iteration's own descriptor on the directory is counted too. It is in both counts that a test
// compares, so it cancels out.
int open_files()
{
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)e;
        n++;
    }
    return n;
}

class Fuzz : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(fuzz_setup()); }
};

struct expected {
    fuzz_outcome outcome;
    std::string message; // of a rejected input; the answers of three scans
};

// What an outcome carries: the error's message, the answers, or nothing.
std::string message_of(fuzz_outcome o)
{
    if (o == fuzz_rejected)
        return fuzz_last_error();
    if (o == fuzz_scans)
        return fuzz_last_answers();
    return "";
}

// fuzz/outcomes.txt by path below fuzz/; false on a line it cannot read.
bool read_outcomes(std::map<std::string, expected>& out, std::string& why)
{
    std::ifstream in(TQX_FUZZ_DIR "/outcomes.txt");
    if (!in) {
        why = "cannot open outcomes.txt";
        return false;
    }
    const std::map<std::string, fuzz_outcome> names
        = {{"valid", fuzz_valid}, {"invalid", fuzz_invalid}, {"pattern", fuzz_pattern},
            {"rejected", fuzz_rejected}, {"scans", fuzz_scans}, {"unreadable", fuzz_unreadable},
            {"incomplete", fuzz_incomplete}, {"unsolvable", fuzz_unsolvable}, {"solvable", fuzz_solvable}};
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::string path, outcome, message;
        words >> path >> outcome;
        // std::ws drops the blanks after the outcome and getline takes the rest, so a message may
        // contain spaces. With nothing after the outcome, message stays empty.
        std::getline(words >> std::ws, message);
        const auto o = names.find(outcome);
        const bool carries = o != names.end() && (o->second == fuzz_rejected || o->second == fuzz_scans);
        // A message has to be there exactly when the outcome carries one. "x rejected" alone gives
        // carries true and empty true, a bad line; "x valid text" gives false and false, also bad;
        // "x valid" differs and passes.
        if (o == names.end() || carries == message.empty()) {
            why = "bad line: " + line;
            return false;
        }
        // A path listed twice keeps the outcome of its later line.
        out[path] = {o->second, message};
    }
    return true;
}

TEST_F(Fuzz, StoredInputsGiveTheirOutcomes)
{
    std::map<std::string, expected> want;
    std::string why;
    ASSERT_TRUE(read_outcomes(want, why)) << why;
    const std::filesystem::path root = TQX_FUZZ_DIR;
    // Each directory with the target its inputs are for; a target's crash
    // directory exists once it has found one.
    const struct {
        const char* dir;
        // run is overloaded; this pointer type is what selects the version taking bytes.
        fuzz_outcome (*run)(const std::vector<uint8_t>&);
        bool seeds;
    } sets[] = {{"corpus/seed", run, true}, {"regressions", run, false}, {"corpus/cube_seed", run_cube, true},
        {"regressions/cube", run_cube, false}};
    // Index 0 counts inputs run through run, index 1 those through run_cube.
    int seeds[2] = {};
    for (const auto& set : sets) {
        // Only a crash directory may be absent. A missing seed directory makes the iterator throw,
        // which fails the test.
        if (!set.seeds && !std::filesystem::exists(root / set.dir))
            continue;
        for (const auto& e : std::filesystem::directory_iterator(root / set.dir)) {
            if (!e.is_regular_file() || e.path().filename() == "README")
                continue;
            const std::string name = std::string(set.dir) + "/" + e.path().filename().string();
            SCOPED_TRACE(name);
            const auto w = want.find(name);
            if (w == want.end()) {
                ADD_FAILURE() << "no outcome in fuzz/outcomes.txt";
                continue;
            }
            const std::vector<uint8_t> in = bytes_of(e.path());
            ASSERT_FALSE(in.empty());
            const fuzz_outcome o = set.run(in);
            EXPECT_EQ(o, w->second.outcome);
            EXPECT_EQ(message_of(o), w->second.message);
            if (set.seeds)
                seeds[set.run == run_cube]++;
            // Entries met are removed, so what is left in want after the loops names inputs that
            // no longer exist.
            want.erase(w);
        }
    }
    EXPECT_GT(seeds[0], 0);
    EXPECT_GT(seeds[1], 0);
    for (const auto& [name, w] : want)
        ADD_FAILURE() << name << " is in fuzz/outcomes.txt but not stored";
}

TEST_F(Fuzz, RejectedPatternLeavesTheStore)
{
    const std::filesystem::path seeds = TQX_FUZZ_DIR "/corpus/seed";
    // Gives the store a known count first, so that the check after the rejected pattern can tell
    // "left alone" from "emptied".
    EXPECT_EQ(run(bytes_of(seeds / "pattern99")), fuzz_pattern);
    EXPECT_EQ(mvp, 99);
    // This one fails at a pair, after its count has been read, and still must not change mvp.
    EXPECT_EQ(run(bytes_of(seeds / "pattern_bad")), fuzz_rejected);
    EXPECT_STREQ(fuzz_last_error(), "read_moves: fscanf(2) failed");
    EXPECT_EQ(mvp, 99); // a malformed pattern leaves the store as it was
}

TEST_F(Fuzz, ReadersEndThroughErrorAndKeepNoFileOpen)
{
    // The leading byte selects the reader. The NUL is built by size because a literal would end
    // there, and "\x01" stands apart from "100" because a hex escape swallows all hex digits that
    // follow it.
    struct {
        std::string in;
        const char* message;
    } const cases[] = {{std::string(1, '\0') + "1 2 3", "fscanf(3) failed"},
        {std::string(1, '\2') + "x", "fscanf(3) failed"}, {"\x01", "read_moves: fscanf(1) failed"},
        {"\x01"
         "100",
            "read_moves: moves out of range"},
        {"\x01"
         "1 6 1",
            "read_moves: face out of range"},
        {"\x01"
         "1 0 4",
            "read_moves: rotation out of range"}};
    // 50 rounds of six inputs are 300 rejections, so even one file left open by a single case
    // would show up as 50 more descriptors.
    const int before = open_files();
    for (int round = 0; round < 50; round++)
        for (const auto& c : cases) {
            ASSERT_EQ(run(c.in), fuzz_rejected) << c.message;
            ASSERT_STREQ(fuzz_last_error(), c.message);
        }
    EXPECT_EQ(open_files(), before);
    // No input at all is an outcome of its own, not a rejection.
    EXPECT_EQ(run(std::string()), fuzz_empty);
}

} // namespace
