// The viewer's life: one instance, the About box, the refresh period and
// minimising as the only way out.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <thread>

#include "session/peer_directory.h"
#include "support/session_flood.h"
#include "support/starting_copies.h"
#include "viewer_harness.h"

namespace {

using namespace viewer_test;
using namespace std::chrono_literals;

std::vector<const ReportedWindow*> TopLevel(const WindowReport& report, std::u16string_view title)
{
    std::vector<const ReportedWindow*> found;
    for (const auto& window : report.windows)
        if (window.parent == 0 && window.text == title)
            found.push_back(&window);
    return found;
}
// Windows found in a temporary report would be gone with it.
std::vector<const ReportedWindow*> TopLevel(WindowReport&& report, std::u16string_view title) = delete;

bool IsForeground(const WindowReport& report, std::u16string_view title)
{
    auto windows = TopLevel(report, title);
    return windows.size() == 1 && windows[0]->visible && windows[0]->foreground;
}

// Help, then About, from the menu bar.
void ChooseAbout(const RunningViewer& viewer)
{
    const WindowReport before = viewer.Report();
    const ReportedWindow* bar = before.Find(u"MenuBar");
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(viewer.Tap(bar->left + 20, (bar->top + bar->bottom) / 2));
    const WindowReport opened = viewer.Report();
    const ReportedWindow* popup = opened.Find(u"#32768");
    ASSERT_NE(popup, nullptr) << "Help opens no menu";
    ASSERT_TRUE(viewer.Tap(popup->left + 20, popup->top + 10));
}

int Count(const std::string& text, const std::string& part)
{
    int count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The viewer's main dialog, reached through the desktop session.
HWND MainDialog()
{
    return FindWindow(nullptr, u"Quorvik Tallyport");
}

using ViewerLifecycle = ViewerTest;

TEST_F(ViewerLifecycle, AboutOpensOnceAndMinimisingEndsBoth)
{
    RunningViewer viewer;
    viewer.WaitFor(
        [](const WindowReport& r) { return Control(r, IDC_TITLE_BANNER) && Control(r, IDC_TITLE_BANNER)->visible; });

    // Enter and Escape do not close the viewer.
    ASSERT_TRUE(viewer.Key(VK_RETURN));
    ASSERT_TRUE(viewer.Key(VK_ESCAPE));
    EXPECT_TRUE(IsForeground(viewer.Report(), u"Quorvik Tallyport"));

    ChooseAbout(viewer);
    auto report = viewer.Report();
    EXPECT_TRUE(IsForeground(report, u"About Tallyport"));
    ASSERT_EQ(TopLevel(report, u"About Tallyport").size(), 1u);
    EXPECT_NE(report.Find(u"Static", u"Tallyport Version 1.0"), nullptr);

    // Refreshes go on while the box is open.
    int headers = Count(viewer.Output(), "TCP TABLE\n");
    std::this_thread::sleep_for(1500ms);
    EXPECT_GT(Count(viewer.Output(), "TCP TABLE\n"), headers);

    // A tap on the main dialog beside the box brings the dialog forward;
    // choosing About then brings the open box forward instead of a second one.
    report = viewer.Report();
    const ReportedWindow* list = Control(report, IDC_TCP_LIST);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(viewer.Tap(list->left + 5, list->bottom - 20));
    EXPECT_TRUE(IsForeground(viewer.Report(), u"Quorvik Tallyport"));
    ChooseAbout(viewer);
    report = viewer.Report();
    EXPECT_EQ(TopLevel(report, u"About Tallyport").size(), 1u);
    EXPECT_TRUE(IsForeground(report, u"About Tallyport"));

    // Escape closes the box and leaves the viewer running.
    ASSERT_TRUE(viewer.Key(VK_ESCAPE));
    report = viewer.Report();
    EXPECT_TRUE(TopLevel(report, u"About Tallyport").empty());
    EXPECT_EQ(TopLevel(report, u"Quorvik Tallyport").size(), 1u);

    // Minimising with the box open ends both, and the process with 0.
    ChooseAbout(viewer);
    report = viewer.Report();
    ASSERT_EQ(TopLevel(report, u"About Tallyport").size(), 1u);
    ShowWindow(MainDialog(), SW_MINIMIZE);
    EXPECT_EQ(viewer.WaitExit(), std::optional<int>(0));
}

// The box stands apart from the list under it: a black line with a grey
// line inside it all round, its content whole inside. The full-screen main
// dialog has no frame: its edges are the screen's.
TEST_F(ViewerLifecycle, TheAboutBoxIsFramedOverTheListAndTheFullScreenDialogIsNot)
{
    RunningViewer viewer;
    viewer.WaitFor(
        [](const WindowReport& r) { return Control(r, IDC_TITLE_BANNER) && Control(r, IDC_TITLE_BANNER)->visible; });
    ChooseAbout(viewer);
    const WindowReport report = viewer.Report();
    auto boxes = TopLevel(report, u"About Tallyport");
    ASSERT_EQ(boxes.size(), 1u);
    const ReportedWindow& box = *boxes[0];
    const ce::gdi::Surface screen = viewer.Screen();
    auto pixel = [](int index) {
        COLORREF color = GetSysColor(index);
        return (static_cast<std::uint32_t>(GetRValue(color)) << 16) | (GetGValue(color) << 8) | GetBValue(color);
    };
    const struct {
        int inset;
        std::uint32_t color;
    } rings[] = {{0, pixel(COLOR_WINDOWFRAME)}, {1, pixel(COLOR_BTNSHADOW)}};
    for (const auto& ring : rings) {
        SCOPED_TRACE(ring.inset);
        const int left = box.left + ring.inset, top = box.top + ring.inset;
        const int right = box.right - 1 - ring.inset, bottom = box.bottom - 1 - ring.inset;
        int wrong = 0;
        for (int x = left; x <= right; ++x)
            wrong += ((screen.At(x, top) & 0xFFFFFF) != ring.color) + ((screen.At(x, bottom) & 0xFFFFFF) != ring.color);
        for (int y = top; y <= bottom; ++y)
            wrong += ((screen.At(left, y) & 0xFFFFFF) != ring.color) + ((screen.At(right, y) & 0xFFFFFF) != ring.color);
        EXPECT_EQ(wrong, 0) << "pixels of the frame's ring in another colour";
    }
    // Inside the frame, the box's own face.
    EXPECT_EQ(screen.At(box.left + 2, box.top + 2) & 0xFFFFFF, pixel(COLOR_WINDOW));
    EXPECT_EQ(screen.At(box.right - 3, box.bottom - 3) & 0xFFFFFF, pixel(COLOR_WINDOW));

    auto dialog = TopLevel(report, u"Quorvik Tallyport");
    ASSERT_EQ(dialog.size(), 1u);
    EXPECT_EQ(dialog[0]->left, 0);
    EXPECT_EQ(dialog[0]->right, 240);
    EXPECT_EQ(dialog[0]->top, 26);
    const ReportedWindow* list = Control(report, IDC_TCP_LIST);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->left, 0) << "the list starts at the screen's edge, with no dialog frame before it";
}

TEST_F(ViewerLifecycle, ClosingAsTheFrameDoesEndsTheViewerWithZeroWhileTheAboutBoxIsUp)
{
    RunningViewer viewer;
    ChooseAbout(viewer);
    const WindowReport report = viewer.Report();
    ASSERT_EQ(TopLevel(report, u"About Tallyport").size(), 1u);
    ASSERT_TRUE(viewer.Close());
    EXPECT_EQ(viewer.WaitExit(), std::optional<int>(0));
}

// From the keyboard: F10 opens Help on its first item and Enter chooses
// About. The box's caption has a system menu, so the navigation bar shows
// the handheld's close box for it: a tap closes the box (IDCANCEL), and on
// the viewer's own caption the same box ends the viewer, as the X does.
TEST_F(ViewerLifecycle, F10ReachesHelpAboutAndTheCloseBoxClosesTheBoxThenTheViewer)
{
    RunningViewer viewer;
    viewer.WaitFor(
        [](const WindowReport& r) { return Control(r, IDC_TITLE_BANNER) && Control(r, IDC_TITLE_BANNER)->visible; });
    ASSERT_TRUE(viewer.Key(VK_F10));
    auto report = viewer.Report();
    ASSERT_NE(report.Find(u"#32768"), nullptr) << "F10 opens Help";
    ASSERT_TRUE(viewer.Key(VK_RETURN));
    report = viewer.Report();
    EXPECT_EQ(report.Find(u"#32768"), nullptr);
    ASSERT_TRUE(IsForeground(report, u"About Tallyport"));

    constexpr int kCloseX = 240 - 3 - 13, kCloseY = 13; // the box at the navigation bar's right
    ASSERT_TRUE(viewer.Tap(kCloseX, kCloseY));
    report = viewer.Report();
    EXPECT_TRUE(TopLevel(report, u"About Tallyport").empty());
    EXPECT_TRUE(IsForeground(report, u"Quorvik Tallyport"));

    // The viewer may end before it answers the tap that ends it.
    viewer.Tap(kCloseX, kCloseY);
    EXPECT_EQ(viewer.WaitExit(), std::optional<int>(0));
}

TEST_F(ViewerLifecycle, SecondStartBringsTheRunningViewerForwardAndEnds)
{
    RunningViewer viewer;
    viewer.WaitFor(
        [](const WindowReport& r) { return Control(r, IDC_TITLE_BANNER) && Control(r, IDC_TITLE_BANNER)->visible; });
    HWND main = MainDialog();
    ASSERT_NE(main, nullptr);
    ShowWindow(main, SW_HIDE);
    const WindowReport shown = viewer.Report();
    auto hidden = TopLevel(shown, u"Quorvik Tallyport");
    ASSERT_EQ(hidden.size(), 1u);
    ASSERT_FALSE(hidden[0]->visible);

    FinishedRun second = RunViewerToEnd(10s);
    EXPECT_EQ(second.status, std::optional<int>(0));
    EXPECT_EQ(second.output, "") << "the second viewer refreshed a page of its own";

    auto report = viewer.Report();
    EXPECT_TRUE(IsForeground(report, u"Quorvik Tallyport")) << "the running viewer was not brought forward";
    EXPECT_EQ(TopLevel(report, u"Quorvik Tallyport").size(), 1u);
}

// Two starts in quick succession, as a double tap gives: at once, or the
// second 20 ms after the first began its start. One viewer runs on, brought
// forward by the other, which ends having refreshed nothing of its own.
class QuickStarts : public ViewerTest, public ::testing::WithParamInterface<std::chrono::milliseconds> {};

TEST_P(QuickStarts, LeaveOneViewerWhichTheOtherBringsForward)
{
    const auto gap = GetParam();
    const auto startedAt = std::chrono::steady_clock::now();
    RunningViewer first(RunningViewer::Unawaited{});
    if (gap > 0ms) {
        // The first is known to be in its start before the gap is counted.
        auto begun = [&] {
            auto starting = testing_support::StartingCopies("Tallyport.exe");
            return std::find(starting.begin(), starting.end(), first.Pid()) != starting.end() ||
                   ce::session::ReadPeerRecord(first.Pid()).presence == ce::session::Presence::Live;
        };
        for (auto until = startedAt + 20s; !begun() && std::chrono::steady_clock::now() < until;)
            std::this_thread::sleep_for(1ms);
        ASSERT_TRUE(begun()) << "the first viewer never began its start";
        std::this_thread::sleep_until(startedAt + gap);
    }
    RunningViewer second(RunningViewer::Unawaited{});

    const auto until = std::chrono::steady_clock::now() + 20s;
    while (!first.WaitExit(0ms) && !second.WaitExit(0ms) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(first.WaitExit(0ms) || second.WaitExit(0ms)) << "neither viewer ended: two of them run";
    RunningViewer& ended = first.WaitExit(0ms) ? first : second;
    RunningViewer& running = &ended == &first ? second : first;
    if (gap > 0ms) {
        EXPECT_EQ(&running, &first) << "the viewer started later went on";
    }
    EXPECT_EQ(ended.WaitExit(), std::optional<int>(0));
    EXPECT_EQ(ended.Output(), "") << "the viewer that ended refreshed a page of its own";
    EXPECT_EQ(ended.Errors(), "") << "the viewer that ended did not reach the one that runs";

    ASSERT_TRUE(running.AwaitAnswer());
    const WindowReport report = running.WaitFor(
        [](const WindowReport& r) { return Control(r, IDC_TITLE_BANNER) && Control(r, IDC_TITLE_BANNER)->visible; });
    EXPECT_TRUE(IsForeground(report, u"Quorvik Tallyport"));
    EXPECT_NE(running.Output().find("TCP TABLE\n"), std::string::npos);
    int viewers = 0;
    for (const auto& process : ce::session::Inspector().Processes())
        if (auto shown = ce::session::Inspector().Report(process.pid))
            viewers += static_cast<int>(TopLevel(*shown, u"Quorvik Tallyport").size());
    EXPECT_EQ(viewers, 1);
}

INSTANTIATE_TEST_SUITE_P(Starts, QuickStarts, ::testing::Values(0ms, 20ms), [](const auto& info) {
    return info.param == 0ms ? std::string("AtOnce") : std::string("TwentyMsApart");
});

// Forty silent connections held on the running viewer's socket, and peers
// that connect and hang up over and over, keep neither the second start
// from finding it nor the running viewer from coming forward.
TEST_F(ViewerLifecycle, SecondStartFindsAndBringsForwardAViewerWhoseSocketIsCrowded)
{
    RunningViewer viewer;
    viewer.WaitFor(
        [](const WindowReport& r) { return Control(r, IDC_TITLE_BANNER) && Control(r, IDC_TITLE_BANNER)->visible; });
    HWND main = MainDialog();
    ASSERT_NE(main, nullptr);
    ShowWindow(main, SW_HIDE);
    testing_support::SilentFlood flood(ce::session::SocketPath(viewer.Pid()), 40, 4);
    ASSERT_TRUE(flood.WaitConnections(80, 20s));

    FinishedRun second = RunViewerToEnd(20s);
    EXPECT_EQ(second.status, std::optional<int>(0));
    EXPECT_EQ(second.output, "") << "the second viewer refreshed a page of its own";
    auto report = viewer.Report();
    EXPECT_TRUE(IsForeground(report, u"Quorvik Tallyport")) << "the running viewer was not brought forward";
}

// A running viewer that cannot answer at all (stopped) still keeps a second
// one from starting: the second start finds it without reaching it, tries
// to bring it forward within its bound, and ends.
TEST_F(ViewerLifecycle, SecondStartEndsThoughTheRunningViewerCannotAnswer)
{
    RunningViewer viewer;
    viewer.WaitFor(
        [](const WindowReport& r) { return Control(r, IDC_TITLE_BANNER) && Control(r, IDC_TITLE_BANNER)->visible; });
    kill(viewer.Pid(), SIGSTOP);
    FinishedRun second = RunViewerToEnd(30s);
    kill(viewer.Pid(), SIGCONT);
    EXPECT_EQ(second.status, std::optional<int>(0));
    EXPECT_EQ(second.output, "") << "a second viewer ran beside the first";
    const WindowReport report = viewer.Report();
    EXPECT_EQ(TopLevel(report, u"Quorvik Tallyport").size(), 1u);
}

TEST_F(ViewerLifecycle, StoredRefreshPeriodPacesTheTicks)
{
    // "Refresh" is read after "Connected" and "Listen", so those are stored too.
    ASSERT_EQ(StoreSetting(u"Connected", 0), ERROR_SUCCESS);
    ASSERT_EQ(StoreSetting(u"Listen", 0), ERROR_SUCCESS);
    ASSERT_EQ(StoreSetting(u"Refresh", 5000), ERROR_SUCCESS);
    auto start = std::chrono::steady_clock::now();
    RunningViewer viewer;
    // Note when each refresh writes its header.
    std::vector<std::chrono::steady_clock::duration> ticks;
    while (ticks.size() < 3 && std::chrono::steady_clock::now() - start < 20s) {
        if (Count(viewer.Output(), "TCP TABLE\n") > static_cast<int>(ticks.size()))
            ticks.push_back(std::chrono::steady_clock::now() - start);
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_EQ(ticks.size(), 3u);
    EXPECT_LT(ticks[0], 3s) << "the first refresh waits for the period";
    for (std::size_t i = 1; i < ticks.size(); ++i) {
        auto gap = ticks[i] - ticks[i - 1];
        EXPECT_GT(gap, 4s);
        EXPECT_LT(gap, 6500ms);
    }
}

// A test process that dies takes its viewer with it, so a crashed test
// cannot leave a viewer behind holding the run's output.
TEST_F(ViewerLifecycle, TheViewerEndsWhenItsTestDies)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const pid_t test = fork();
    ASSERT_GE(test, 0);
    if (test == 0) {
        close(ends[0]);
        RunningViewer* viewer = new RunningViewer; // never destroyed: the test "crashes"
        const pid_t pid = viewer->Pid();
        if (write(ends[1], &pid, sizeof pid) != sizeof pid)
            _exit(1);
        raise(SIGKILL);
    }
    close(ends[1]);
    pid_t viewer = -1;
    const bool told = read(ends[0], &viewer, sizeof viewer) == sizeof viewer;
    close(ends[0]);
    waitpid(test, nullptr, 0);
    ASSERT_TRUE(told);

    // Gone, or a zombie for whoever adopted it.
    auto alive = [viewer] {
        std::ifstream stat("/proc/" + std::to_string(viewer) + "/stat");
        std::string pid, name, state;
        stat >> pid >> name >> state;
        return stat && state != "Z";
    };
    for (int i = 0; i < 100 && alive(); ++i)
        std::this_thread::sleep_for(50ms);
    const bool survived = alive();
    if (survived)
        kill(viewer, SIGKILL);
    EXPECT_FALSE(survived) << "the viewer outlived its test";
}

} // namespace
