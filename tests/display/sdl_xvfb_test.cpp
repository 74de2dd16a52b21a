// An SDL window on a real X server (Xvfb), whose framebuffer Xvfb keeps in a
// file, so the test reads back what reached the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "display/display.h"
#include "support/filled_window.h"

namespace {

namespace fs = std::filesystem;

// An Xvfb server for the life of the object.
class VirtualScreen {
public:
    VirtualScreen()
    {
        dir_ = fs::temp_directory_path() / ("xvfb-" + std::to_string(getpid()));
        fs::create_directories(dir_);
        for (int number = 90; number < 110 && pid_ <= 0; ++number) {
            if (fs::exists("/tmp/.X11-unix/X" + std::to_string(number)) ||
                fs::exists("/tmp/.X" + std::to_string(number) + "-lock"))
                continue;
            display_ = ":" + std::to_string(number);
            pid_ = fork();
            if (pid_ == 0) {
                execlp("Xvfb", "Xvfb", display_.c_str(), "-screen", "0", "640x480x24", "-fbdir", dir_.c_str(),
                       "-nolisten", "tcp", static_cast<char*>(nullptr));
                _exit(127);
            }
            socket_ = "/tmp/.X11-unix/X" + std::to_string(number);
        }
        for (int i = 0; i < 100 && pid_ > 0 && !fs::exists(socket_); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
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
        std::vector<unsigned char> bytes(file ? static_cast<std::size_t>(std::max<std::streamoff>(file.tellg(), 0)) : 0);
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

TEST(SdlDisplay, AWindowsPixelsReachTheScreen)
{
    if (std::system("command -v Xvfb >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";
    VirtualScreen screen;
    ASSERT_TRUE(screen.Ready()) << "Xvfb did not start";
    setenv("DISPLAY", screen.Display().c_str(), 1);
    setenv("CE_DISPLAY", "sdl", 1);
    setenv("CE_DISPLAY_SCALE", "2", 1);
    ce::display::Shutdown();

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
    ce::display::Shutdown();
    setenv("CE_DISPLAY", "headless", 1);
}

} // namespace
