// Taps on the strip in quick succession, as a double click in a terminal
// gives: each tap starts the viewer, and one viewer runs.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "support/child_processes.h"
#include "support/starting_copies.h"
#include "today_harness.h"

namespace today_test {
namespace {

using namespace std::chrono_literals;

TEST_F(TodayTest, TwoTapsTwentyMsApartOnTheStripLeaveOneViewer)
{
    ASSERT_EQ(Register(kTallyport), ERROR_SUCCESS);
    RunningProgram today("today.exe");
    const WindowReport screen = today.Report();
    ASSERT_NE(Find(screen, u"Tallyport"), nullptr);
    const ce::session::Inspector& inspector = today.Inspector();
    const auto firstAt = std::chrono::steady_clock::now();
    ASSERT_TRUE(testing_support::Succeeded(inspector.Tap(today.Pid(), 120, kStripTop + 11), "a tap", today.Pid()));
    std::this_thread::sleep_until(firstAt + 20ms);
    ASSERT_TRUE(testing_support::Succeeded(inspector.Tap(today.Pid(), 120, kStripTop + 11), "a tap", today.Pid()));
    // Both taps handled: both viewers started.
    inspector.WaitIdle(today.Pid());

    // Settled once no viewer is in its start any more and one runs, showing
    // its main dialog; two viewers never settle.
    const std::filesystem::path viewer = root.path() / "Windows" / "Tallyport.exe";
    auto shown = [&](pid_t pid) {
        inspector.WaitIdle(pid);
        auto report = inspector.Report(pid);
        const ReportedWindow* dialog = report ? report->Find(u"Dialog", u"Quorvik Tallyport") : nullptr;
        return dialog != nullptr && dialog->visible && dialog->foreground;
    };
    std::vector<pid_t> viewers;
    auto settled = [&] {
        viewers = testing_support::ProcessesRunning(viewer);
        return testing_support::StartingCopies("Tallyport.exe").empty() && viewers.size() == 1 && shown(viewers[0]);
    };
    for (auto until = std::chrono::steady_clock::now() + 20s; !settled() && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(settled()) << "the taps left " << viewers.size() << " viewers";
    for (pid_t pid : viewers)
        kill(pid, SIGTERM);
}

} // namespace
} // namespace today_test
