// A test program whose run skipped every test it ran, and failed none, ends
// with its own status, SKIPPED_STATUS, so that ctest can tell a skipped test
// from a passed one by the status alone: a test that fails exits 1 and is
// failed, whatever its output says.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

class SkippedStatus : public ::testing::EmptyTestEventListener {
    void OnTestProgramEnd(const ::testing::UnitTest& run) override
    {
        // GoogleTest's main returns 0 for a skipped test; the status is
        // given here, after the run's summary is out.
        if (run.Passed() && run.skipped_test_count() > 0 && run.successful_test_count() == 0) {
            std::fflush(nullptr);
            std::exit(SKIPPED_STATUS);
        }
    }
};

// Listens from the start, whichever main runs the tests.
const bool listening = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new SkippedStatus);
    return true;
}();

} // namespace
