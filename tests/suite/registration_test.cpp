// The suite's registration: a test program's exit status alone says whether
// its test passed, was skipped or failed, whatever the test printed.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

namespace {

struct StatusCase {
    const char* test;
    int status;
};

// The probe's exit status when it runs the one test.
int ProbeStatus(const std::string& test)
{
    const std::string command = std::string(SKIP_PROBE) + " --gtest_filter=Probe." + test + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class ProbeStatusIs : public ::testing::TestWithParam<StatusCase> {};

TEST_P(ProbeStatusIs, WhatTheTestCameTo)
{
    EXPECT_EQ(ProbeStatus(GetParam().test), GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(Suite, ProbeStatusIs,
                         ::testing::Values(StatusCase{"Passes", 0}, StatusCase{"IsSkipped", SKIPPED_STATUS},
                                           StatusCase{"SkipsOneCaseAndFailsAnother", 1},
                                           StatusCase{"FailsThenSkips", 1}),
                         [](const auto& info) { return std::string(info.param.test); });

// A run of several tests of which one passed is not skipped.
TEST(ProbeRun, WithOnePassedTestIsNotSkipped)
{
    EXPECT_EQ(ProbeStatus("Passes:Probe.IsSkipped"), 0);
}

} // namespace
