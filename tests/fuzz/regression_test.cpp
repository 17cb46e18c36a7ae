// The fuzz target's entry point in the normal build: the seed corpus gives the
// outcomes it was made for, every stored crash input (fuzz/regressions/) runs
// through cleanly, and rejected inputs leave no file open.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/fuzz_entry.h"
#include "host/exchange.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

std::vector<uint8_t> bytes_of(const std::filesystem::path& p)
{
    std::vector<uint8_t> v;
    FILE* f = fopen(p.c_str(), "rb");
    if (!f)
        return v;
    for (int c; (c = fgetc(f)) != EOF;)
        v.push_back(uint8_t(c));
    fclose(f);
    return v;
}

fuzz_outcome run(const std::vector<uint8_t>& in)
{
    CaptureStdout();
    const fuzz_outcome o = fuzz_one(in.data(), in.size());
    GetCapturedStdout();
    return o;
}

fuzz_outcome run(const std::string& in)
{
    return run(std::vector<uint8_t>(in.begin(), in.end()));
}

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

TEST_F(Fuzz, SeedsGiveTheirOutcomes)
{
    const std::filesystem::path seeds = TQX_FUZZ_DIR "/corpus/seed";
    struct {
        const char* name;
        fuzz_outcome want;
    } const cases[] = {{"scan_solved", fuzz_valid}, {"scan_random1", fuzz_valid},
        {"scan_random2", fuzz_valid}, {"scan_swapped", fuzz_invalid}, {"pattern4", fuzz_pattern},
        {"pattern0", fuzz_pattern}, {"pattern99", fuzz_pattern}, {"pattern_bad", fuzz_rejected}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> in = bytes_of(seeds / c.name);
        ASSERT_FALSE(in.empty());
        EXPECT_EQ(run(in), c.want) << fuzz_last_error();
    }
    EXPECT_EQ(run(bytes_of(seeds / "pattern99")), fuzz_pattern);
    EXPECT_EQ(mvp, 99);
    EXPECT_EQ(run(bytes_of(seeds / "pattern_bad")), fuzz_rejected);
    EXPECT_STREQ(fuzz_last_error(), "read_moves: fscanf(2) failed");
    EXPECT_EQ(mvp, 99); // a malformed pattern leaves the store as it was
}

TEST_F(Fuzz, ReadersEndThroughErrorAndKeepNoFileOpen)
{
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
    const int before = open_files();
    for (int round = 0; round < 50; round++)
        for (const auto& c : cases) {
            ASSERT_EQ(run(c.in), fuzz_rejected) << c.message;
            ASSERT_STREQ(fuzz_last_error(), c.message);
        }
    EXPECT_EQ(open_files(), before);
    EXPECT_EQ(run(std::string()), fuzz_empty);
}

TEST_F(Fuzz, StoredCrashInputsRunCleanly)
{
    const std::filesystem::path dir = TQX_FUZZ_DIR "/regressions";
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        if (!e.is_regular_file() || e.path().filename() == "README")
            continue;
        SCOPED_TRACE(e.path().filename().string());
        const fuzz_outcome o = run(bytes_of(e.path()));
        EXPECT_TRUE(o == fuzz_rejected || o == fuzz_invalid || o == fuzz_valid || o == fuzz_pattern);
        n++;
    }
    if (n == 0)
        GTEST_SKIP() << "no stored crash inputs";
}

} // namespace
