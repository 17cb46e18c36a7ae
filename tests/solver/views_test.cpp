// The table views before and after set-up. Alone in its binary, so no other
// test can have set the views up before it runs, whatever the order.
#include <gtest/gtest.h>

#include "solver/mtab.h"

namespace {

TEST(Views, EmptyUntilSetUp)
{
    for (const mtab& v : mt) {
        EXPECT_EQ(v.stage, -1);
        EXPECT_EQ(v.sz, 0);
        EXPECT_EQ(v.data, nullptr);
    }
    const int want[4] = {1, 5, 7, 9};
    for (int s = 0; s < 4; s++) {
        mtab v;
        v.init(s);
        EXPECT_EQ(v.stage, s);
        EXPECT_EQ(v.sz, sm.sz[s]);
        EXPECT_EQ(v.nb, want[s]);
        EXPECT_EQ(v.data, mtd[s]);
    }
    EXPECT_EQ(mtd[0], nullptr);
}

} // namespace
