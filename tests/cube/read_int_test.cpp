// Integers of the exchange files, read like " %d" without undefined overflow.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "cube/read_int.h"

namespace {

// Reads ints from text until the first failure; returns them and what remains.
std::vector<int> read_all(const std::string& text, std::string* rest = nullptr)
{
    // The temporary file goes away by itself when it is closed, so nothing is left behind.
    FILE* f = tmpfile();
    fwrite(text.data(), 1, text.size(), f);
    // Besides going back to the start, this is the repositioning C requires between writing and
    // reading the same stream.
    rewind(f);
    std::vector<int> out;
    int v;
    // The value of the failing call is not stored, so the result holds successful reads only.
    while (read_int(f, v))
        out.push_back(v);
    if (rest) {
        // Reads on from where the failed call left the stream, which shows how much input read_int
        // consumed.
        rest->clear();
        for (int c; (c = fgetc(f)) != EOF;)
            *rest += char(c);
    }
    fclose(f);
    return out;
}

TEST(ReadInt, WhiteSpaceSignsAndLimits)
{
    // A bare carriage return separates numbers like any other white space, and a plus sign is
    // accepted.
    EXPECT_EQ(read_all("3\r-1\r\n\t 42 +7"), (std::vector<int> {3, -1, 42, 7}));
    EXPECT_EQ(read_all("2147483647 -2147483648"), (std::vector<int> {INT_MAX, INT_MIN}));
    EXPECT_EQ(read_all("0007"), (std::vector<int> {7}));
}

TEST(ReadInt, StopsAtTextAndRefusesOverflow)
{
    std::string rest;
    EXPECT_EQ(read_all("6abc", &rest), (std::vector<int> {6}));
    // The character that ends a number goes back to the stream: the a that stops the 6 is still
    // there after the next call has failed on it too.
    EXPECT_EQ(rest, "abc");
    EXPECT_EQ(read_all("abc"), (std::vector<int> {}));
    EXPECT_EQ(read_all(""), (std::vector<int> {}));
    EXPECT_EQ(read_all("   \r\n"), (std::vector<int> {}));
    // A sign must be followed directly by a digit.
    EXPECT_EQ(read_all("- 5"), (std::vector<int> {}));
    EXPECT_EQ(read_all("1 2147483648 3", &rest), (std::vector<int> {1}));
    // An overflowing number is consumed to its last digit before the call fails, so only the blank
    // and the 3 remain.
    EXPECT_EQ(rest, " 3");
    EXPECT_EQ(read_all("-2147483649"), (std::vector<int> {}));
    EXPECT_EQ(read_all("99999999999999999999999999"), (std::vector<int> {}));
}

} // namespace
