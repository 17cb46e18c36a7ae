// The generator's checkpoint: a run resumes only from a file made by the same
// generator from the same inputs, and from nothing else.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tablegen/checkpoint.h"
#include "tests/temp_dir.h"

namespace {

using tablegen::best_t;
using tablegen::checkpoint;

// The seed shows only in a, which is seed * 1000 + i: record 19 has a = 1019 for seed 1 and 9019
// for seed 9. b and d depend on i alone, so for fewer than 1000 records a is what tells two seeds
// apart.
std::vector<best_t> records(int n, int seed)
{
    std::vector<best_t> r(n);
    for (int i = 0; i < n; i++)
        r[i] = {uint64_t(seed * 1000 + i), uint64_t(i * 7), int32_t(i % 17)};
    return r;
}

// ASSERT_EQ needs a void function and returns from this helper only: a failed truncate marks the
// test failed, but the caller goes on.
void cut_to(const std::string& path, long size)
{
    ASSERT_EQ(truncate(path.c_str(), size), 0);
}

TEST(Checkpoint, ResumesOnlyFromTheSameInputs)
{
    struct row {
        const char* what;
        int passes, half, records; // of the reading run
        uint64_t made_from;
        long cut; // bytes to leave in the file, -1 for all
        bool remove; // no file at all
        int want; // passes it resumes after
    };
    // The file is written with 16 passes, half 8, 50 records and 0x1234, after pass 5. The first
    // row reads with the same values; each later one changes a single value or damages or removes
    // the file, and must get 0.
    const row rows[] = {
        {"same inputs", 16, 8, 50, 0x1234, -1, false, 5},
        {"other inputs", 16, 8, 50, 0x1235, -1, false, 0},
        {"other number of passes", 15, 8, 50, 0x1234, -1, false, 0},
        {"other half length", 16, 7, 50, 0x1234, -1, false, 0},
        {"other number of records", 16, 8, 49, 0x1234, -1, false, 0},
        {"cut in the records", 16, 8, 50, 0x1234, 100, false, 0},
        {"cut in the header", 16, 8, 50, 0x1234, 12, false, 0},
        {"no file", 16, 8, 50, 0x1234, -1, true, 0},
    };
    for (const row& r : rows) {
        test_files::temp_dir d("tqx-ckpt");
        // With an empty path the file name below would be /mtd3.ckpt, in the root directory.
        ASSERT_FALSE(d.path.empty());
        const std::string path = d.path + "/mtd3.ckpt";
        const checkpoint w {path, 16, 8, 0x1234};
        const std::vector<best_t> saved = records(50, 1);
        ASSERT_TRUE(w.save(5, saved)) << r.what;
        if (r.cut >= 0)
            cut_to(path, r.cut);
        if (r.remove)
            std::filesystem::remove(path);

        const checkpoint c {path, r.passes, r.half, r.made_from};
        // Seed 2 differs from the saved seed 1, so record 0 shows whether the load filled it (a =
        // 1000) or left it alone (a = 2000).
        std::vector<best_t> best = records(r.records, 2);
        const std::vector<best_t> before = best;
        EXPECT_EQ(c.load(best), r.want) << r.what;
        // A refused load must also leave the caller's records as they were.
        const std::vector<best_t>& want = r.want ? saved : before;
        // The loop below indexes want by the size of best, so the sizes must agree first.
        ASSERT_EQ(best.size(), want.size()) << r.what;
        for (size_t i = 0; i < best.size(); i++) {
            EXPECT_EQ(best[i].a, want[i].a) << r.what << " " << i;
            EXPECT_EQ(best[i].b, want[i].b) << r.what << " " << i;
            EXPECT_EQ(best[i].d, want[i].d) << r.what << " " << i;
        }
    }
}

TEST(Checkpoint, RefusesOtherFiles)
{
    struct row {
        const char* what;
        std::string bytes;
    };
    // The last row gives its length, 16, because the literal holds zero bytes and would otherwise
    // end at the first.
    const row rows[] = {
        {"empty", ""},
        {"a table", std::string(423355, '\xff')},
        {"the first format", std::string("tqxgen3\0\x10\0\0\0\x05\0\0\0", 16) + std::string(24 * 50, '\0')},
    };
    for (const row& r : rows) {
        test_files::temp_dir d("tqx-ckpt");
        ASSERT_FALSE(d.path.empty());
        const std::string path = d.path + "/mtd3.ckpt";
        ASSERT_TRUE(tablegen::write_file(path, r.bytes.data(), r.bytes.size())) << r.what;
        const checkpoint c {path, 16, 8, 0x1234};
        std::vector<best_t> best(50);
        EXPECT_EQ(c.load(best), 0) << r.what;
        // A new best_t is expected to hold 255 in d, so this checks that the refused load left
        // record 0 alone.
        EXPECT_EQ(best[0].d, 255) << r.what;
    }
}

// A resumed run goes on from the passes saved last.
TEST(Checkpoint, KeepsTheLastSave)
{
    test_files::temp_dir d("tqx-ckpt");
    ASSERT_FALSE(d.path.empty());
    const checkpoint c {d.path + "/mtd3.ckpt", 16, 8, 77};
    ASSERT_TRUE(c.save(3, records(20, 1)));
    ASSERT_TRUE(c.save(4, records(20, 9)));
    std::vector<best_t> best(20);
    EXPECT_EQ(c.load(best), 4);
    // 9019 comes from the second save; the first would give 1019.
    EXPECT_EQ(best[19].a, records(20, 9)[19].a);
    EXPECT_FALSE(std::filesystem::exists(c.path + ".tmp"));
}

} // namespace
