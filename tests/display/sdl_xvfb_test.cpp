// SDL windows on a real X server (Xvfb), whose framebuffer Xvfb keeps in a
// file, so the tests read back what reached the screen; and the ways a
// desktop user ends a program: the close button, Ctrl+C and SIGTERM.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "display/display.h"
#include "session/peer_directory.h"
#include "support/device_root.h"
#include "support/filled_window.h"
#include "x_client.h"

namespace {

namespace fs = std::filesystem;

// An Xvfb server for the life of the object. Xvfb picks a free display
// number itself and names it once it accepts connections, so test programs
// run side by side never race for one.
class VirtualScreen {
public:
    VirtualScreen()
    {
        dir_ = fs::temp_directory_path() / ("xvfb-" + std::to_string(getpid()));
        fs::create_directories(dir_);
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            int named = dup(ends[1]); // without close-on-exec, for Xvfb
            std::string fd = std::to_string(named);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-fbdir", dir_.c_str(),
                   "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ends[1]);
        std::string number;
        pollfd wait{ends[0], POLLIN, 0};
        char c = 0;
        while (pid_ > 0 && poll(&wait, 1, 10000) == 1 && read(ends[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(ends[0]);
        if (!number.empty()) {
            display_ = ":" + number;
            socket_ = "/tmp/.X11-unix/X" + number;
        }
    }
    ~VirtualScreen()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    bool Ready() const { return pid_ > 0 && fs::exists(socket_); }
    const std::string& Display() const { return display_; }

    // The pixel at (x, y) of the framebuffer file, as 0xRRGGBB.
    std::optional<std::uint32_t> Pixel(int x, int y) const
    {
        std::ifstream file(dir_ / "Xvfb_screen0", std::ios::binary | std::ios::ate);
        std::vector<unsigned char> bytes(file ? static_cast<std::size_t>(std::max<std::streamoff>(file.tellg(), 0))
                                              : 0);
        file.seekg(0);
        file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(file.gcount(), 0)));
        auto field = [&](int index) {
            std::size_t at = static_cast<std::size_t>(index) * 4;
            return at + 4 <= bytes.size() ? (std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 |
                                             std::uint32_t(bytes[at + 2]) << 8 | bytes[at + 3])
                                          : 0u;
        };
        // The XWD header: its size, then among others the bytes per line
        // (field 12) and the number of colour map entries (field 19).
        std::uint32_t headerSize = field(0);
        std::uint32_t bytesPerLine = field(12);
        std::uint32_t colors = field(19);
        std::size_t at = headerSize + colors * 12 + static_cast<std::size_t>(y) * bytesPerLine + x * 4;
        if (headerSize == 0 || at + 4 > bytes.size())
            return std::nullopt;
        return std::uint32_t(bytes[at + 2]) << 16 | std::uint32_t(bytes[at + 1]) << 8 | bytes[at];
    }

private:
    fs::path dir_;
    std::string display_;
    std::string socket_;
    pid_t pid_ = -1;
};

bool HaveXvfb()
{
    return std::system("command -v Xvfb >/dev/null 2>&1") == 0;
}

// This process's display is SDL on the screen until the end of the test.
class SdlOnScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HaveXvfb())
            GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";
        ASSERT_TRUE(screen.Ready()) << "Xvfb did not start";
        setenv("DISPLAY", screen.Display().c_str(), 1);
        setenv("CE_DISPLAY", "sdl", 1);
        setenv("CE_DISPLAY_SCALE", "2", 1);
        ce::display::Shutdown();
    }
    void TearDown() override
    {
        ce::display::Shutdown();
        setenv("CE_DISPLAY", "headless", 1);
    }

    // Runs this thread's messages, a tick at a time, until the condition
    // holds or the bound passes.
    bool PumpUntil(HWND window, const std::function<bool()>& condition,
                   std::chrono::milliseconds bound = std::chrono::seconds(10))
    {
        // The timer is set again after each look: a look that outlasts the
        // period (as under the sanitizers) would otherwise leave it due at
        // every GetMessage, which then never waits, and the display shows
        // what was painted only in those waits.
        auto deadline = std::chrono::steady_clock::now() + bound;
        bool held = condition();
        while (!held && std::chrono::steady_clock::now() < deadline) {
            SetTimer(window, 99, 20, nullptr);
            MSG message;
            if (GetMessage(&message, nullptr, 0, 0) <= 0)
                break;
            DispatchMessage(&message);
            held = condition();
        }
        KillTimer(window, 99);
        return held;
    }

    VirtualScreen screen;
};

TEST_F(SdlOnScreen, AWindowsPixelsReachTheScreen)
{
    HWND window = MakeFilledWindow({0, 26, 100, 76}, RGB(255, 0, 0));
    ASSERT_STREQ(ce::display::Active().Name(), "sdl");
    // Idle waits are where the display shows what was painted. The timer is
    // set again after each look at the screen: a look that outlasts the
    // period (as under the sanitizers) would otherwise leave the timer due at
    // every GetMessage, which then never waits and the display never shows.
    std::optional<std::uint32_t> pixel;
    for (int tick = 0; tick < 100; ++tick) {
        SetTimer(window, 1, 20, nullptr);
        MSG message;
        GetMessage(&message, nullptr, 0, 0);
        DispatchMessage(&message);
        // The native window sits at 60 pixels plus twice the window's place.
        pixel = screen.Pixel(60 + 2 * 50, 60 + 2 * 26 + 2 * 25);
        if (pixel == 0xFF0000u)
            break;
    }
    EXPECT_EQ(pixel, 0xFF0000u);
    DestroyWindow(window);
}

// Remembers whether the window was minimised, and whether a close request
// reached it.
std::atomic<bool> minimised{false};
std::atomic<bool> closeRequested{false};

LRESULT CALLBACK ClosableProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SIZE && wParam == SIZE_MINIMIZED)
        minimised = true;
    if (message == WM_CLOSE) {
        closeRequested = true;
        return 0;
    }
    return FilledProc(window, message, wParam, lParam);
}

TEST_F(SdlOnScreen, TheCloseButtonMinimisesTheWindowAsTheHandheldsXButtonDoes)
{
    auto x = display_test::XClient::Connect(screen.Display());
    ASSERT_NE(x, nullptr);
    WNDCLASS wc{};
    wc.lpfnWndProc = ClosableProc;
    wc.lpszClassName = u"Closable";
    RegisterClass(&wc);
    HWND window =
        CreateWindowEx(0, u"Closable", u"Closable", WS_POPUP, 0, 26, 100, 50, nullptr, nullptr, nullptr, nullptr);
    SetWindowLongPtr(window, GWL_USERDATA, static_cast<LONG_PTR>(RGB(0, 0, 255)));
    ShowWindow(window, SW_SHOW);
    ASSERT_STREQ(ce::display::Active().Name(), "sdl");
    std::optional<unsigned long> native;
    ASSERT_TRUE(PumpUntil(window, [&] { return (native = x->FindMapped("Closable")).has_value(); }))
        << "no native window";

    minimised = false;
    closeRequested = false;
    x->PressCloseButton(*native);
    EXPECT_TRUE(PumpUntil(window, [] { return minimised.load(); })) << "the close button did not minimise";
    EXPECT_FALSE(closeRequested) << "the close button asked the window to close";
    // A minimised window leaves the desktop, as it leaves the handheld's screen.
    EXPECT_TRUE(PumpUntil(window, [&] { return !x->IsMapped(*native); }));
    // Shown again, it comes back.
    ShowWindow(window, SW_SHOWNORMAL);
    EXPECT_TRUE(PumpUntil(window, [&] { return x->FindMapped("Closable").has_value(); }));
    DestroyWindow(window);
}

// The viewer program, started on its own device, with standard output
// thrown away.
class ViewerProcess {
public:
    explicit ViewerProcess(const char* display)
    {
        fs::path program = fs::read_symlink("/proc/self/exe").parent_path() / "Tallyport.exe";
        pid_ = fork();
        if (pid_ == 0) {
            int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            // As a terminal starts a program in the foreground, whatever
            // the test runner ignores.
            signal(SIGINT, SIG_DFL);
            signal(SIGTERM, SIG_DFL);
            setenv("CE_DISPLAY", display, 1);
            setenv("CE_DISPLAY_SCALE", "1", 1);
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~ViewerProcess()
    {
        if (pid_ > 0 && !status_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    pid_t Pid() const { return pid_; }

    // The wait status once the process has ended within the bound.
    std::optional<int> WaitEnd(std::chrono::milliseconds bound = std::chrono::seconds(10))
    {
        auto deadline = std::chrono::steady_clock::now() + bound;
        while (!status_ && std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_)
                status_ = status;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return status_;
    }

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds bound = std::chrono::seconds(10))
{
    auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// How a user on a desktop ends the viewer, and how it must end.
struct Ending {
    const char* what;
    const char* display;
    int signal;     // 0: the close button of the viewer's native window
    bool signalled; // ended by the signal, as any Linux program is; else exit status 0
};

TEST(ViewerOnADesktop, EndsByTheCloseButtonCtrlCOrSigtermAndLeavesNoSocket)
{
    const Ending endings[] = {
        {"close button", "sdl", 0, false},
        {"Ctrl+C in a window", "sdl", SIGINT, true},
        {"SIGTERM in a window", "sdl", SIGTERM, true},
        {"Ctrl+C headless", "headless", SIGINT, true},
    };
    if (!HaveXvfb())
        GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";
    VirtualScreen screen;
    ASSERT_TRUE(screen.Ready()) << "Xvfb did not start";
    setenv("DISPLAY", screen.Display().c_str(), 1);
    auto x = display_test::XClient::Connect(screen.Display());
    ASSERT_NE(x, nullptr);
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.what);
        testing_support::TempDeviceRoot device;
        ViewerProcess viewer(ending.display);
        fs::path socket = ce::session::SocketPath(viewer.Pid());
        ASSERT_TRUE(Eventually([&] { return fs::exists(socket); })) << "the viewer never joined the session";
        std::optional<unsigned long> native;
        if (std::strcmp(ending.display, "sdl") == 0) {
            ASSERT_TRUE(Eventually([&] { return (native = x->FindMapped("Quorvik Tallyport")).has_value(); }))
                << "the viewer's window never showed";
        }
        if (ending.signal == 0)
            x->PressCloseButton(*native);
        else
            kill(viewer.Pid(), ending.signal);
        std::optional<int> status = viewer.WaitEnd();
        ASSERT_TRUE(status.has_value()) << "the viewer did not end";
        if (ending.signalled) {
            EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == ending.signal) << "wait status " << *status;
        } else {
            EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status;
        }
        EXPECT_FALSE(fs::exists(socket)) << "the session socket stayed behind";
    }
}

} // namespace
