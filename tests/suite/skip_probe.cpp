// A test program for the suite's own registration: run by the suite's test
// with a filter, never registered itself. Each case ends as its name says.
#include <gtest/gtest.h>

#include <cstdio>

TEST(Probe, Passes)
{
    EXPECT_EQ(1 + 1, 2);
}

TEST(Probe, IsSkipped)
{
    GTEST_SKIP() << "skipped on purpose";
}

// One case of a table said to be skipped, another failing: the failure must
// stand.
TEST(Probe, SkipsOneCaseAndFailsAnother)
{
    std::printf("[  SKIPPED ] the first case: skipped on purpose\n");
    ADD_FAILURE() << "the second case fails on purpose";
}

TEST(Probe, FailsThenSkips)
{
    ADD_FAILURE() << "fails on purpose";
    GTEST_SKIP() << "then skipped";
}
