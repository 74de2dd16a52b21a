// The Today screen run headless as a child process on a fresh device with
// the Tallyport item installed, in a private network namespace whose sockets
// the test holds; seen and driven through the inspector.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "drawing/surface.h"
#include "session/inspector.h"
#include "support/device_root.h"

#include <windows.h>

namespace today_test {

using ce::gdi::Surface;
using ce::session::ReportedWindow;
using ce::session::WindowReport;

inline constexpr int kStripTop = 26 + 44; // below the navigation bar, the date and the owner
inline constexpr int kStripWidth = 240;
inline constexpr int kStripHeight = 23;
inline constexpr COLORREF kThemeText = RGB(255, 214, 40);
// The settings page's list of items and its Options... button.
inline constexpr int kItemList = 1001;
inline constexpr int kItemOptions = 1002;

struct Registration {
    const char16_t* name;
    const char16_t* library;
    DWORD enabled = 1;
    DWORD options = 1;
    DWORD type = 4;
};

// A device with today.exe, Tallyport.exe, Tallyport.dll and the test
// libraries in \Windows, the theme text colour set, in a private network.
class TodayTest : public ::testing::Test {
protected:
    void SetUp() override;
    testing_support::TempDeviceRoot root;
};

inline const Registration kTallyport{u"\"Tallyport\"", u"\\Windows\\Tallyport.dll"};

LONG Register(const Registration& item);
LONG SetEnabled(const char16_t* name, DWORD enabled);
std::optional<DWORD> StoredEnabled(const char16_t* name);
// HKEY_CURRENT_USER\ControlPanel\Owner "Name", when stored.
std::optional<std::u16string> StoredOwner();
LONG StoreSetting(const char16_t* name, DWORD value);
std::optional<DWORD> StoredSetting(const char16_t* name);
// The Today reload broadcast, sent from this process.
void BroadcastReload();

const ReportedWindow* Find(const WindowReport& report, std::u16string_view className, int id = -1);
// A window of a report that is gone at the end of the statement would dangle.
const ReportedWindow* Find(WindowReport&& report, std::u16string_view className, int id = -1) = delete;

class RunningProgram {
public:
    // Starts a program of \Windows headless, its standard output and error
    // in files, and waits until it answers the inspector.
    explicit RunningProgram(const char* name);
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;
    ~RunningProgram();

    pid_t Pid() const { return pid_; }
    WindowReport Report() const;
    WindowReport WaitFor(const std::function<bool(const WindowReport&)>& condition,
                         std::chrono::milliseconds bound = std::chrono::seconds(10)) const;
    bool Tap(int x, int y) const;
    // A key with the modifier keys (ce::session::KeyModifier bits) held.
    bool Key(unsigned key, std::uint32_t modifiers = 0) const;
    bool Type(std::u16string_view text) const;
    bool Wheel(int x, int y, int turn) const;
    Surface Screen() const;
    std::string Output() const;
    std::string Errors() const;
    // Times "TCP TABLE" was written: one per fetch of the item's TCP page.
    int TcpFetches() const;
    bool WaitFetches(int count, std::chrono::milliseconds bound = std::chrono::seconds(20)) const;

private:
    ce::session::Inspector inspector_;
    std::filesystem::path output_, errors_;
    pid_t pid_ = -1;
};

// The item's icon: one 16 x 16 image, drawn at (3, 2) of the strip.
inline constexpr int kIconSide = 16;
inline constexpr POINT kIconAt{3, 2};

// The strip's 240 x 23 pixels on a screen picture.
Surface StripOf(const Surface& screen);
bool SameRegion(const Surface& a, const Surface& b, int left, int right);

// What the item draws for a page over the background band: the icon at
// (3, 2) and the page's texts at their places, in the theme colour.
enum class Page { Tcp, Udp, Icmp };
Surface ExpectedStrip(const Surface& background, Page page, const std::vector<std::u16string>& texts);

// Polls the screen until the strip matches, within the bound.
bool WaitForStrip(const RunningProgram& today, const Surface& expected,
                  std::chrono::milliseconds bound = std::chrono::seconds(20), int left = 0);

// The background band under the strip, taken while the item is registered
// but switched off; then the item switched on by the reload broadcast.
Surface BackgroundThenItem(const RunningProgram& today);

} // namespace today_test
