// The bench tools' option parser: long names, letters, flags, lists, seeds
// and calls land where the table says, and every bad word ends the tool with
// status 2 and a message that names the option.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "bench/bench_util.h"

namespace {

struct parsed {
    int count = 7, jobs = 1;
    bool each = false;
    uint32_t seed = 1;
    std::vector<int> levels = {2, 3};
    std::vector<int> budgets;
    const char* file = nullptr;
};

std::vector<std::string> loaded; // what the call option was handed, in order
void load(const char* s)
{
    loaded.push_back(s);
}

void parse(std::vector<std::string> words, parsed& p)
{
    words.insert(words.begin(), "tool");
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    optind = 0; // getopt starts afresh
    parse_options(int(words.size()), argv.data(), "tool", "usage: tool ...\n",
        {opt_num("count", p.count, 0, 1000), opt_num({"jobs", 'j'}, p.jobs, 1, 64), opt_flag("each", p.each),
            opt_seed("seed", p.seed), opt_list("noise", p.levels, 0, 3), opt_nums('b', p.budgets, 0),
            opt_text('f', p.file), opt_call("states", load)});
}

struct good_case {
    std::vector<std::string> words;
    int count, jobs;
    bool each;
    uint32_t seed;
    std::vector<int> levels, budgets;
    std::vector<std::string> loaded;
};

// The words of a case, as the tool would be called.
void print_words(const std::vector<std::string>& words, std::ostream* os)
{
    *os << "tool";
    for (const std::string& w : words)
        *os << ' ' << w;
}
void PrintTo(const good_case& c, std::ostream* os)
{
    print_words(c.words, os);
}

class GoodOptions : public testing::TestWithParam<good_case> { };

TEST_P(GoodOptions, LandWhereTheTableSays)
{
    const good_case& g = GetParam();
    loaded.clear();
    parsed p;
    parse(g.words, p);
    EXPECT_EQ(p.count, g.count);
    EXPECT_EQ(p.jobs, g.jobs);
    EXPECT_EQ(p.each, g.each);
    EXPECT_EQ(p.seed, g.seed);
    EXPECT_EQ(p.levels, g.levels);
    EXPECT_EQ(p.budgets, g.budgets);
    EXPECT_EQ(loaded, g.loaded);
}

INSTANTIATE_TEST_SUITE_P(Bench, GoodOptions,
    testing::Values(good_case {{}, 7, 1, false, 1, {2, 3}, {}, {}},
        good_case {{"--count", "12", "--each", "-j", "4"}, 12, 4, true, 1, {2, 3}, {}, {}},
        good_case {
            {"--count=0", "--jobs=64", "--seed", "4294967295"}, 0, 64, false, 4294967295u, {2, 3}, {}, {}},
        // A list replaces the default, and the last list given wins.
        good_case {{"--noise", "0,3", "--noise", "1"}, 7, 1, false, 1, {1}, {}, {}},
        good_case {{"--noise", "3,0,2"}, 7, 1, false, 1, {3, 0, 2}, {}, {}},
        // Repeated letters append; calls are made as the words are read.
        good_case {{"-b", "0", "-b", "100", "--states", "a.txt", "--states", "b.txt"}, 7, 1, false, 1, {2, 3},
            {0, 100}, {"a.txt", "b.txt"}}),
    [](const testing::TestParamInfo<good_case>& i) { return "case" + std::to_string(i.index); });

struct bad_case {
    std::vector<std::string> words;
    const char* message;
};

void PrintTo(const bad_case& c, std::ostream* os)
{
    print_words(c.words, os);
}

class BadOptions : public testing::TestWithParam<bad_case> { };

TEST_P(BadOptions, EndTheToolWithItsUsage)
{
    const bad_case& b = GetParam();
    parsed p;
    EXPECT_EXIT(
        parse(b.words, p), testing::ExitedWithCode(2), std::string("tool: ") + b.message + "\nusage: tool");
}

INSTANTIATE_TEST_SUITE_P(Bench, BadOptions,
    testing::Values(bad_case {{"--colour", "1"}, "bad option --colour"}, bad_case {{"-x"}, "bad option -x"},
        bad_case {{"--count"}, "bad option --count: no value"}, bad_case {{"-b"}, "bad option -b: no value"},
        // A bad number names the option, the word and the range.
        bad_case {{"--count", "1001"}, "bad --count 1001: a number 0[.][.]1000"},
        bad_case {{"--count", "-1"}, "bad --count -1: a number 0[.][.]1000"},
        bad_case {{"--count", "12x"}, "bad --count 12x: a number 0[.][.]1000"},
        bad_case {{"--count="}, "bad --count : a number 0[.][.]1000"},
        bad_case {{"-j", "0"}, "bad --jobs 0: a number 1[.][.]64"},
        bad_case {{"--seed", "-1"}, "bad --seed -1: a number 0[.][.]4294967295"},
        bad_case {{"--seed", "4294967296"}, "bad --seed 4294967296: a number 0[.][.]4294967295"},
        bad_case {{"--noise", "1,4"}, "bad --noise 1,4: L[[],L[.][.][.][]], each 0[.][.]3"},
        bad_case {{"--noise", "1,"}, "bad --noise 1,: L[[],L[.][.][.][]], each 0[.][.]3"},
        bad_case {{"--noise", ",1"}, "bad --noise ,1: L[[],L[.][.][.][]], each 0[.][.]3"},
        bad_case {{"-b", "-5"}, "bad -b -5: a number 0[.][.]100000000, the option repeated for more"},
        bad_case {{"--count", "3", "extra"}, "unexpected argument extra"}),
    [](const testing::TestParamInfo<bad_case>& i) { return "case" + std::to_string(i.index); });

// --help, wherever it stands, exits 0 without reading the other words.
TEST(BenchHelp, ExitsZeroWhereverItStands)
{
    for (std::vector<std::string> words : std::vector<std::vector<std::string>> {
             {"--help", "--count", "bad"}, {"--count", "bad", "-h"}, {"--colour", "--help"}}) {
        parsed p;
        EXPECT_EXIT(parse(words, p), testing::ExitedWithCode(0), "") << words[0];
    }
}

// The help lists every option with its meaning, range and default as the
// table holds it before parsing, between the synopsis and the rest of the
// usage text.
TEST(BenchHelp, ListsEveryOptionWithItsRangeAndDefault)
{
    int count = 7, dark = -1;
    uint32_t seed = 3;
    std::vector<int> levels = {2, 3}, budgets;
    const char* file = nullptr;
    bool each = false;
    EXPECT_EQ(
        help_text("usage: tool [--count N]\n       tool -f FILE\n\nWhat it does.\nexample: tool --count 3\n",
            {opt_num("count", count, 0, 1000).about("cubes"), opt_num("dark", dark, 0, 5),
                opt_seed({"seed", 's'}, seed), opt_list("noise", levels, 0, 3), opt_nums('b', budgets, 0),
                opt_text('f', file).about("a file"), opt_flag("each", each).about("every cube")}),
        "usage: tool [--count N]\n"
        "       tool -f FILE\n"
        "options:\n"
        "  --count V       cubes; a number 0..1000 (default 7)\n"
        "  --dark V        a number 0..5\n"
        "  --seed, -s V    a number 0..4294967295 (default 3)\n"
        "  --noise V       L[,L...], each 0..3 (default 2,3)\n"
        "  -b V            a number 0..100000000, the option repeated for more\n"
        "  -f V            a file (default none)\n"
        "  --each          every cube\n"
        "  -h, --help      this text\n"
        "\n"
        "What it does.\n"
        "example: tool --count 3\n");
}

} // namespace
