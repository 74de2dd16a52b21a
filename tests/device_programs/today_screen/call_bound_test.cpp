// The supervisor's bound on a call into an item, read from a real mark page
// on the settable clock: the hang is seen at the bound, not before, and the
// time an item's code waits for messages starts it again.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "base/settable_clock.h"
#include "call_bound.h"
#include "item_mark.h"

namespace {

using namespace std::chrono_literals;
using ce::today::ItemCallTimeLeft;
using ce::today::kItemCallBound;

class CallBound : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(page.has_value()); }

    std::optional<std::int64_t> Left() const { return ItemCallTimeLeft(page->Mark(), ce::today::SteadyMilliseconds()); }

    ce::SettableClockInUse clock{std::chrono::sys_days(std::chrono::year(2027) / 3 / 28)};
    std::optional<ce::today::MarkPage> page = ce::today::MarkPage::Create();
};

TEST_F(CallBound, ItemCodeIsAHangOnceItRunsForTheBound)
{
    EXPECT_EQ(Left(), std::nullopt) << "no item code runs";
    page->Running(ce::today::ItemCall::Start, 0, false, u"Hang", u"\\Windows\\Misfit.dll",
                  ce::today::SteadyMilliseconds());
    const struct {
        std::chrono::milliseconds advance;
        std::int64_t left;
    } steps[] = {{0ms, kItemCallBound.count()}, {kItemCallBound - 1ms, 1}, {1ms, 0}, {1h, 0}};
    for (const auto& step : steps) {
        clock->Advance(step.advance);
        EXPECT_EQ(Left(), step.left) << "after " << step.advance.count() << " ms more";
    }
    page->NotRunning();
    EXPECT_EQ(Left(), std::nullopt);
}

TEST_F(CallBound, AWallClockStepDoesNotCount)
{
    page->Running(ce::today::ItemCall::Message, WM_TIMER, false, u"Tick", u"\\Windows\\Misfit.dll",
                  ce::today::SteadyMilliseconds());
    clock->SetWall(ce::WallNow() + 24h);
    EXPECT_EQ(Left(), kItemCallBound.count());
    clock->SetWall(ce::WallNow() - 48h);
    EXPECT_EQ(Left(), kItemCallBound.count());
}

} // namespace
