// The Today screen as the item's host: the reload broadcast, bad
// registrations beside a good one, and taps that start the viewer.
#include <signal.h>

#include <algorithm>
#include <thread>

#include "base/text_convert.h"
#include "drawing/color.h"
#include "support/sockets.h"
#include "today_harness.h"
#include "todayitem/strip_layout.h"

namespace today_test {
namespace {

using namespace std::chrono_literals;

bool HasItem(const WindowReport& report)
{
    return Find(report, u"Tallyport") != nullptr;
}

using ce::gdi::Pixel;

// The theme's highlight: behind a chosen line, round a chosen item.
constexpr COLORREF kHighlight = RGB(246, 178, 96);

int ViewerCount()
{
    int count = 0;
    for (const auto& process : ce::session::Inspector().Processes())
        count += process.program == "Tallyport.exe";
    return count;
}

// Waits (bounded) until the Today screen has started a viewer; how many run.
int ViewersOnceOneStarted()
{
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (ViewerCount() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(50ms);
    return ViewerCount();
}

void EndViewers()
{
    for (const auto& process : ce::session::Inspector().Processes())
        if (process.program == "Tallyport.exe")
            kill(process.pid, SIGTERM);
}

TEST_F(TodayTest, ReloadBroadcastDropsAndAddsTheItemWhichContinuesItsRotation)
{
    Registration disabled = kTallyport;
    disabled.enabled = 0;
    ASSERT_EQ(Register(disabled), ERROR_SUCCESS);
    RunningProgram today("today.exe");
    Surface background = BackgroundThenItem(today);
    // Into the UDP page, then out and back in.
    ASSERT_TRUE(today.WaitFetches(3));
    std::this_thread::sleep_for(1500ms);
    ASSERT_EQ(SetEnabled(kTallyport.name, 0), ERROR_SUCCESS);
    BroadcastReload();
    EXPECT_FALSE(HasItem(today.WaitFor([](const WindowReport& r) { return !HasItem(r); })));
    ASSERT_EQ(SetEnabled(kTallyport.name, 1), ERROR_SUCCESS);
    BroadcastReload();
    EXPECT_TRUE(HasItem(today.WaitFor(HasItem)));

    // The module stayed loaded: the new window goes on from the UDP page to
    // ICMP without a new round of TCP fetches.
    Surface icmp = ExpectedStrip(background, Page::Icmp, {u"ICMP", u"0", u"0"});
    EXPECT_TRUE(WaitForStrip(today, icmp, 8s));
    EXPECT_EQ(today.TcpFetches(), 3);
    EXPECT_TRUE(today.WaitFetches(4));
}

// Misfit.dll cut after two pages: its headers read, its later segments
// (the dynamic section among them) reach past the end of the file.
void PutTruncatedLibrary(const std::filesystem::path& root)
{
    namespace fs = std::filesystem;
    fs::path cut = root / "Windows" / "Truncated.dll";
    fs::copy_file(root / "Windows" / "Misfit.dll", cut);
    fs::resize_file(cut, 8192);
}

TEST_F(TodayTest, BadRegistrationsLeaveTheOtherItemsWorkingWithOneLineEach)
{
    ASSERT_EQ(Register(kTallyport), ERROR_SUCCESS);
    PutTruncatedLibrary(root.path());
    struct BadItem {
        Registration registration;
        const char* fault; // why the screen switched it off; none when it only failed to start
    };
    const BadItem bad[] = {
        {{u"Absent", u"\\Windows\\Absent.dll"}, nullptr},   // no such library
        {{u"NoEntry", u"\\Windows\\NoEntry.dll"}, nullptr}, // no export 240
        {{u"Zero", u"\\Windows\\Misfit.dll"}, nullptr},     // answers 0
        {{u"Orphan", u"\\Windows\\Misfit.dll"}, nullptr},   // a window that is not the screen's child
        {{u"Tall", u"\\Windows\\Misfit.dll"}, nullptr},     // asks for 100000 pixels
        {{u"Cut", u"\\Windows\\Truncated.dll"}, "crashed (SIGBUS) while its library loaded"},
        {{u"Crash", u"\\Windows\\Misfit.dll"}, "crashed (SIGSEGV) in its start (export 240)"},
        {{u"Hang", u"\\Windows\\Misfit.dll"}, "hung (no answer for 5 s) in its start (export 240)"},
        {{u"Exit", u"\\Windows\\Misfit.dll"}, "ended the Today screen (exit status 3) in its start (export 240)"},
        {{u"Tick", u"\\Windows\\Misfit.dll"}, "crashed (SIGSEGV) in its window's WM_TIMER"},
    };
    for (const auto& item : bad)
        ASSERT_EQ(Register(item.registration), ERROR_SUCCESS);
    auto allSwitchedOff = [&] {
        return std::all_of(std::begin(bad), std::end(bad), [](const BadItem& item) {
            return item.fault == nullptr || StoredEnabled(item.registration.name) == 0u;
        });
    };

    // The screen starts again after each item that takes it down, one at a
    // time; the last one runs with every other item.
    SignalsEndPrograms signalsEnd;
    RunningProgram today("today.exe");
    const auto deadline = std::chrono::steady_clock::now() + 90s;
    while (!allSwitchedOff() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(allSwitchedOff()) << today.Errors();
    WindowReport report = today.WaitFor([](const WindowReport& r) { return HasItem(r); }, 30s);
    const ReportedWindow* item = Find(report, u"Tallyport");
    ASSERT_NE(item, nullptr) << today.Errors();
    EXPECT_GT(item->bottom - item->top, 0);
    EXPECT_NE(Find(report, u"TodayLine", 1), nullptr);
    EXPECT_TRUE(today.WaitFetches(1));

    std::string errors = today.Errors();
    for (const auto& [registration, fault] : bad) {
        std::string name = ce::ToUtf8(registration.name);
        std::string line = "Today: item " + name + " ";
        EXPECT_NE(errors.find(line), std::string::npos) << name << "\n" << errors;
        if (fault == nullptr) {
            EXPECT_EQ(StoredEnabled(registration.name), 1u) << name;
            continue;
        }
        EXPECT_EQ(errors.find(line + fault + "; switched off: tick it in Settings to turn it on again\n"),
                  errors.rfind(line))
            << name << "\n"
            << errors;
        EXPECT_EQ(StoredFault(registration.name), ce::ToUtf16(fault)) << name;
    }
    // Nothing but lines about items.
    for (std::size_t at = 0; at < errors.size(); at = errors.find('\n', at) + 1)
        EXPECT_EQ(errors.compare(at, 12, "Today: item "), 0) << errors.substr(at, errors.find('\n', at) - at);
    // The tall item keeps to what is left of the screen.
    const ReportedWindow* tall = Find(report, u"Misfit");
    ASSERT_NE(tall, nullptr);
    EXPECT_LE(tall->bottom, 26 + 268);
}

// An item library that cannot be loaded because the screen has no
// descriptor left is reported with that cause, not as a library missing.
TEST_F(TodayTest, AnItemWhoseLibraryCannotLoadForWantOfDescriptorsSaysSo)
{
    // Items start in the order of their names, in one message: Greedy takes
    // every descriptor, then Hungry's library, not loaded yet, cannot be
    // opened; the descriptors come back at the next timer tick.
    ASSERT_EQ(Register({u"Greedy", u"\\Windows\\Misfit.dll"}), ERROR_SUCCESS);
    ASSERT_EQ(Register({u"Hungry", u"\\Windows\\NoEntry.dll"}), ERROR_SUCCESS);
    RunningProgram today("today.exe");
    const std::string line = "Today: item Hungry cannot load its library: Too many open files\n";
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (today.Errors().find(line) == std::string::npos && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(50ms);
    const std::string errors = today.Errors();
    EXPECT_NE(errors.find(line), std::string::npos) << errors;
    EXPECT_EQ(errors.find("Hungry has no library it can load"), std::string::npos) << errors;
    EXPECT_TRUE(today.Answers()) << today.Errors();
}

TEST_F(TodayTest, TapStartsTheViewerAndASecondTapBringsItForward)
{
    ASSERT_EQ(Register(kTallyport), ERROR_SUCCESS);
    RunningProgram today("today.exe");
    ASSERT_TRUE(HasItem(today.Report()));
    ASSERT_TRUE(today.Tap(120, kStripTop + 11));
    ASSERT_EQ(ViewersOnceOneStarted(), 1);

    // The viewer covers the screen; the Today screen's pen still reaches the
    // strip through the inspector, as a second start would.
    ASSERT_TRUE(today.Tap(120, kStripTop + 11));
    std::this_thread::sleep_for(3s);
    EXPECT_EQ(ViewerCount(), 1);
    EndViewers();
}

TEST_F(TodayTest, EnterOnTheItemTheKeysChoseStartsTheViewer)
{
    ASSERT_EQ(Register(kTallyport), ERROR_SUCCESS);
    RunningProgram today("today.exe");
    ASSERT_TRUE(HasItem(today.Report()));
    // On the date line, Enter starts nothing.
    ASSERT_TRUE(today.Key(VK_DOWN));
    ASSERT_TRUE(today.Key(VK_RETURN));
    ASSERT_TRUE(today.Key(VK_SPACE));
    // Down twice more: the owner line, then the item.
    ASSERT_TRUE(today.Key(VK_DOWN));
    ASSERT_TRUE(today.Key(VK_DOWN));
    ASSERT_TRUE(today.Answers());
    EXPECT_EQ(ViewerCount(), 0);
    // A frame in the highlight colour lies over the chosen item's edges; its
    // middle stays the item's own.
    const Pixel highlight = ce::gdi::ToPixel(kHighlight);
    Surface screen = today.Screen();
    EXPECT_EQ(screen.At(0, kStripTop), highlight);
    EXPECT_EQ(screen.At(kStripWidth - 1, kStripTop + kStripHeight - 1), highlight);
    EXPECT_EQ(screen.At(1, kStripTop + 11), highlight);
    EXPECT_NE(screen.At(kIconAt.x + kIconSide + 4, kStripTop + kStripHeight / 2 - 1), highlight);
    ASSERT_TRUE(today.Key(VK_UP));
    EXPECT_NE(today.Screen().At(0, kStripTop), highlight);
    ASSERT_TRUE(today.Key(VK_DOWN));
    ASSERT_TRUE(today.Key(VK_RETURN));
    EXPECT_EQ(ViewersOnceOneStarted(), 1);
    EndViewers();
}

TEST_F(TodayTest, ATapOnTheFrameRoundTheChosenItemIsATapOnTheItem)
{
    ASSERT_EQ(Register(kTallyport), ERROR_SUCCESS);
    RunningProgram today("today.exe");
    ASSERT_TRUE(HasItem(today.Report()));
    for (int press = 0; press < 3; ++press)
        ASSERT_TRUE(today.Key(VK_DOWN));
    WindowReport report = today.Report();
    const ReportedWindow* edge = Find(report, u"TodaySelectionEdge");
    ASSERT_NE(edge, nullptr);
    ASSERT_TRUE(edge->visible);
    ASSERT_TRUE(today.Tap(1, kStripTop + 11));
    EXPECT_EQ(ViewersOnceOneStarted(), 1);
    EndViewers();
}

// A device root too deep for a socket address to hold its run folder's
// path still gets one Today screen: a second start finds the first and ends.
TEST_F(TodayTest, ASecondStartInADeepDeviceRootEndsAndLeavesOneScreen)
{
    namespace fs = std::filesystem;
    testing_support::TempDeviceRoot deep(220);
    fs::create_directories(deep.path() / "Windows");
    fs::copy_file(root.path() / "Windows" / "today.exe", deep.path() / "Windows" / "today.exe");
    RunningProgram today("today.exe");
    ASSERT_TRUE(today.Answers()) << "the first screen is not in the session";

    auto second = testing_support::RunToEnd(deep.path() / "Windows" / "today.exe", 20s);
    EXPECT_EQ(second.status, std::optional<int>(0)) << "the second screen did not end";
    int screens = 0;
    for (const auto& process : ce::session::Inspector().Processes())
        if (auto report = ce::session::Inspector().Report(process.pid))
            screens += Find(*report, u"DesktopExplorerWindow") != nullptr;
    EXPECT_EQ(screens, 1);
    EXPECT_NE(FindWindow(u"DesktopExplorerWindow", u"Today"), nullptr) << "FindWindow from here misses it";
}

} // namespace
} // namespace today_test
