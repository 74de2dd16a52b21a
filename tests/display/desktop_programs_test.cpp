// The Today screen and the viewer as a desktop user meets them: each in one
// native window on a virtual desktop with a window manager, in a private
// network namespace whose sockets the test holds, driven with the real
// mouse and the frame's buttons, and seen both through the X server and
// through the inspector.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include <commctrl.h>

#include "desktop.h"
#include "drawing/png_io.h"
#include "session/inspector.h"
#include "support/device_root.h"
#include "viewer_harness.h"

namespace {

namespace fs = std::filesystem;
using display_test::ClientWindow;
using display_test::Eventually;
using display_test::Geometry;
using viewer_test::ReportedWindow;
using viewer_test::WindowReport;
using namespace std::chrono_literals;

constexpr int kScale = 2;

fs::path BinaryFolder()
{
    return fs::read_symlink("/proc/self/exe").parent_path();
}

// A program of the device's \Windows, started on the desktop; killed at
// the end unless it ended.
class DesktopProgram : public display_test::ChildProcess {
public:
    DesktopProgram(const std::string& display, const char* name)
        : ChildProcess([program = fs::path(std::getenv("CE_DEVICE_ROOT")) / "Windows" / name, &display] {
              int null = open("/dev/null", O_WRONLY);
              dup2(null, STDOUT_FILENO);
              setenv("DISPLAY", display.c_str(), 1);
              setenv("CE_DISPLAY", "sdl", 1);
              setenv("CE_DISPLAY_SCALE", std::to_string(kScale).c_str(), 1);
              execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
          })
    {}
    std::optional<int> WaitEnd(std::chrono::milliseconds bound = 15s) { return ChildProcess::WaitEnd(bound); }
};

class ProgramsOnADesktop : public viewer_test::ViewerTest {
protected:
    void SetUp() override
    {
        if (desktop.Failure())
            GTEST_SKIP() << "no virtual desktop: " << *desktop.Failure();
        viewer_test::ViewerTest::SetUp();
        if (IsSkipped())
            return;
        fs::path windows = root.path() / "Windows";
        fs::create_directories(windows);
        fs::copy_file(BinaryFolder() / "today.exe", windows / "today.exe");
        std::string install =
            (BinaryFolder() / "ceinstall").string() + " " + (BinaryFolder() / "Tallyport.cab").string() + " >/dev/null";
        ASSERT_EQ(std::system(install.c_str()), 0) << "the package did not install";
    }

    // The process that shows a started program: itself, or the one program
    // of the session it runs as its child (today.exe runs its screen so).
    pid_t Shown(pid_t started)
    {
        for (const auto& process : inspector.Processes()) {
            std::ifstream stat("/proc/" + std::to_string(process.pid) + "/stat");
            std::string line;
            std::getline(stat, line);
            std::istringstream fields(line.substr(std::min(line.size(), line.rfind(')') + 1)));
            char state = 0;
            pid_t parent = 0;
            if (fields >> state >> parent && parent == started)
                return process.pid;
        }
        return started;
    }

    // The program's one native window, once the window manager has it.
    std::optional<ClientWindow> NativeOf(pid_t pid, const std::string& title)
    {
        std::optional<ClientWindow> found;
        Eventually([&] {
            auto windows = desktop.X().ClientsOf(Shown(pid));
            if (windows.size() == 1 && windows.front().title == title && desktop.X().IsMapped(windows.front().id))
                found = windows.front();
            return found.has_value();
        });
        return found;
    }

    WindowReport Report(pid_t pid)
    {
        inspector.WaitIdle(pid);
        return inspector.Report(pid).value_or(WindowReport{});
    }

    // Reports until one satisfies the condition, within the bound.
    bool ReportShows(pid_t pid, const std::function<bool(const WindowReport&)>& condition)
    {
        return Eventually([&] { return condition(Report(pid)); });
    }

    // A window found in a temporary report would be gone with it.
    const ReportedWindow* Find(WindowReport&& report, std::u16string_view className, int id = -1) = delete;
    const ReportedWindow* Find(const WindowReport& report, std::u16string_view className, int id = -1)
    {
        for (const auto& window : report.windows)
            if (window.className == className && window.visible && (id < 0 || window.id == id))
                return &window;
        return nullptr;
    }

    // A click at a device pixel of the program's native window.
    void ClickAt(unsigned long native, int x, int y)
    {
        auto geometry = desktop.X().GeometryOf(native).value_or(Geometry{});
        desktop.X().Click(geometry.x + x * kScale + kScale / 2, geometry.y + y * kScale + kScale / 2);
    }

    // The native window shows the program's own picture of its screen, each
    // pixel a scale-by-scale block. Taken again until both agree, since the
    // programs redraw as their data changes.
    bool ShowsItsScreen(pid_t pid, unsigned long native)
    {
        fs::path picture = root.path() / "screen.png";
        return Eventually([&] {
            inspector.WaitIdle(pid);
            auto geometry = desktop.X().GeometryOf(native);
            auto pixels = geometry ? desktop.X().Pixels(native, *geometry) : std::nullopt;
            if (!pixels || !inspector.WriteScreenPng(pid, picture))
                return false;
            auto screen = ce::gdi::ReadPng(picture);
            if (!screen || geometry->width != screen->Width() * kScale || geometry->height != screen->Height() * kScale)
                return false;
            for (int y = 0; y < geometry->height; ++y)
                for (int x = 0; x < geometry->width; ++x)
                    if ((*pixels)[static_cast<std::size_t>(y) * geometry->width + x] !=
                        (screen->At(x / kScale, y / kScale) & 0xFFFFFF))
                        return false;
            return true;
        });
    }

    pid_t ProcessNamed(const std::string& program)
    {
        pid_t found = 0;
        Eventually([&] {
            for (const auto& process : inspector.Processes())
                if (process.program == program)
                    found = process.pid;
            return found != 0;
        });
        return found;
    }

    display_test::VirtualDesktop desktop;
    ce::session::Inspector inspector;
};

TEST_F(ProgramsOnADesktop, EachProgramIsOneNativeWindowAndATapOnTheStripRaisesARunningViewer)
{
    DesktopProgram today(desktop.Display(), "today.exe");
    auto todayWindow = NativeOf(today.Pid(), "Today");
    ASSERT_TRUE(todayWindow) << "the Today screen is not one native window titled Today";
    ASSERT_TRUE(ReportShows(today.Pid(), [&](const WindowReport& r) { return Find(r, u"Tallyport") != nullptr; }))
        << "the Tallyport item never showed";
    EXPECT_TRUE(ShowsItsScreen(today.Pid(), todayWindow->id)) << "the window does not show the Today screen";

    WindowReport shown = Report(today.Pid());
    const ReportedWindow* strip = Find(shown, u"Tallyport");
    ASSERT_NE(strip, nullptr);
    int stripX = (strip->left + strip->right) / 2, stripY = (strip->top + strip->bottom) / 2;
    ClickAt(todayWindow->id, stripX, stripY);
    pid_t viewer = ProcessNamed("Tallyport.exe");
    ASSERT_NE(viewer, 0) << "the tap on the strip started no viewer";
    // The Today screen's child, not the test's: ended here before the desktop goes.
    struct EndAtExit {
        pid_t pid;
        ~EndAtExit() { kill(pid, SIGTERM); }
    } endViewer{viewer};
    auto viewerWindow = NativeOf(viewer, "Quorvik Tallyport");
    ASSERT_TRUE(viewerWindow) << "the viewer is not one native window titled Quorvik Tallyport";
    // Each with its own icon, the largest image of its first icon group.
    auto todayIcon = desktop.X().Icon(todayWindow->id);
    auto viewerIcon = desktop.X().Icon(viewerWindow->id);
    ASSERT_GE(todayIcon.size(), 2u) << "the Today screen has no icon";
    ASSERT_GE(viewerIcon.size(), 2u) << "the viewer has no icon";
    EXPECT_EQ(todayIcon[0], 32u);
    EXPECT_EQ(todayIcon[1], 32u);
    EXPECT_NE(todayIcon, viewerIcon);
    EXPECT_EQ(desktop.X().Clients().size(), 2u) << "two programs, two entries in the window manager's list";
    EXPECT_TRUE(ShowsItsScreen(viewer, viewerWindow->id)) << "the window does not show the viewer's screen";

    // Minimised, the viewer goes on running.
    desktop.X().Minimise(viewerWindow->id);
    ASSERT_TRUE(Eventually([&] { return desktop.X().IsIconic(viewerWindow->id); }));
    EXPECT_TRUE(inspector.WaitIdle(viewer)) << "minimising ended the viewer";
    EXPECT_EQ(kill(viewer, 0), 0);

    // A tap on the strip brings the running viewer back in front.
    ASSERT_TRUE(Eventually([&] { return desktop.X().ActiveWindow() == todayWindow->id; }));
    ClickAt(todayWindow->id, stripX, stripY);
    EXPECT_TRUE(Eventually([&] {
        return !desktop.X().IsIconic(viewerWindow->id) && desktop.X().ActiveWindow() == viewerWindow->id;
    })) << "the running viewer did not come forward";
    int viewers = 0;
    for (const auto& process : inspector.Processes())
        viewers += process.program == "Tallyport.exe";
    EXPECT_EQ(viewers, 1);

    // So does a second start of the Today screen bring the running one back.
    desktop.X().Minimise(todayWindow->id);
    ASSERT_TRUE(Eventually([&] { return desktop.X().IsIconic(todayWindow->id); }));
    DesktopProgram second(desktop.Display(), "today.exe");
    auto ended = second.WaitEnd();
    ASSERT_TRUE(ended && WIFEXITED(*ended) && WEXITSTATUS(*ended) == 0) << "a second Today screen did not end";
    EXPECT_TRUE(Eventually([&] {
        return !desktop.X().IsIconic(todayWindow->id) && desktop.X().ActiveWindow() == todayWindow->id;
    })) << "a second start did not bring the running Today screen forward";
}

TEST_F(ProgramsOnADesktop, AClickSwitchesATabAndATapOnAConnectedRowOpensItsMenuInTheSameWindow)
{
    ASSERT_EQ(viewer_test::StoreSetting(u"Connected", 0), ERROR_SUCCESS);
    ASSERT_EQ(viewer_test::StoreSetting(u"Listen", 0), ERROR_SUCCESS);
    viewer_test::Endpoints endpoints;
    int listener = endpoints.Listen(4000);
    endpoints.Connect(4000, 41000);
    endpoints.Accept(listener);

    DesktopProgram viewer(desktop.Display(), "Tallyport.exe");
    auto native = NativeOf(viewer.Pid(), "Quorvik Tallyport");
    ASSERT_TRUE(native);
    const std::pair<int, int> tabs[] = {{90, 1}, {154, 2}, {30, 0}}; // x offset of a tab, its index
    for (auto [offset, index] : tabs) {
        SCOPED_TRACE(index);
        WindowReport shown = Report(viewer.Pid());
        const ReportedWindow* control = Find(shown, WC_TABCONTROL);
        ASSERT_NE(control, nullptr);
        ClickAt(native->id, control->left + offset, control->top + 8);
        EXPECT_TRUE(ReportShows(viewer.Pid(), [&, index = index](const WindowReport& r) {
            const ReportedWindow* t = Find(r, WC_TABCONTROL);
            return t && t->selectedTab == index;
        })) << "the click did not switch the tab";
    }

    ASSERT_TRUE(ReportShows(viewer.Pid(), [&](const WindowReport& r) {
        const ReportedWindow* list = Find(r, WC_LISTVIEW, IDC_TCP_LIST);
        return list && list->rows && !list->rows->empty() && list->rowTop;
    })) << "no connected row";
    WindowReport report = Report(viewer.Pid());
    const ReportedWindow* list = Find(report, WC_LISTVIEW, IDC_TCP_LIST);
    ClickAt(native->id, list->left + 20, *list->rowTop + *list->rowHeight / 2);
    EXPECT_TRUE(ReportShows(viewer.Pid(), [&](const WindowReport& r) { return Find(r, u"#32768") != nullptr; }))
        << "the tap on the connected row opened no menu";
    EXPECT_EQ(desktop.X().Clients().size(), 1u) << "the menu opened a native window of its own";
    EXPECT_TRUE(ShowsItsScreen(viewer.Pid(), native->id)) << "the window does not show the menu over the viewer";

    // A click elsewhere closes it.
    ClickAt(native->id, 120, 45);
    EXPECT_TRUE(ReportShows(viewer.Pid(), [&](const WindowReport& r) { return Find(r, u"#32768") == nullptr; }))
        << "a click elsewhere left the menu open";
    EXPECT_TRUE(ShowsItsScreen(viewer.Pid(), native->id));
}

// The frame's close button ends a program whatever it has open, and nothing
// stays behind.
struct OpenThing {
    const char* what;
    const char* program;
    const char* title;                     // of the native window, with the thing open
    std::vector<std::pair<int, int>> taps; // at device pixels, to open it; (0, -1): the Options... button
    std::u16string shownClass;             // a top-level window that shows it is open
};

TEST_F(ProgramsOnADesktop, TheFramesCloseEndsTheProgramWhateverIsOpen)
{
    const OpenThing things[] = {
        {"the options dialog", "today.exe", "Tallyport Settings", {{25, 307}, {0, -1}}, u"Dialog"},
        {"the Help menu", "Tallyport.exe", "Quorvik Tallyport", {{25, 307}}, u"#32768"},
    };
    for (const OpenThing& thing : things) {
        SCOPED_TRACE(thing.what);
        DesktopProgram program(desktop.Display(), thing.program);
        ASSERT_TRUE(ReportShows(program.Pid(), [](const WindowReport& r) { return !r.windows.empty(); }));
        for (auto [x, y] : thing.taps) {
            if (y < 0) {
                WindowReport kept;
                Eventually([&] {
                    kept = Report(program.Pid());
                    return Find(kept, u"Button", 1002) != nullptr;
                });
                const ReportedWindow* button = Find(kept, u"Button", 1002);
                ASSERT_NE(button, nullptr) << "no Options... button";
                x = (button->left + button->right) / 2;
                y = (button->top + button->bottom) / 2;
            }
            ASSERT_TRUE(inspector.Tap(program.Pid(), x, y));
            inspector.WaitIdle(program.Pid());
        }
        ASSERT_TRUE(ReportShows(program.Pid(),
                                [&](const WindowReport& r) {
                                    for (const auto& window : r.windows)
                                        if (window.parent == 0 && window.visible &&
                                            window.className == thing.shownClass &&
                                            (thing.shownClass != u"Dialog" || window.text == u"Tallyport Settings"))
                                            return true;
                                    return false;
                                }))
            << thing.what << " did not open";
        const pid_t shown = Shown(program.Pid());
        auto native = NativeOf(program.Pid(), thing.title);
        ASSERT_TRUE(native) << "the native window is not titled " << thing.title;

        desktop.X().PressCloseButton(native->id);
        auto status = program.WaitEnd();
        ASSERT_TRUE(status.has_value()) << "the program did not end";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status;
        EXPECT_TRUE(Eventually([&] { return desktop.X().ClientsOf(shown).empty(); }));
    }
}

} // namespace
