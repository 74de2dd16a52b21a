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
#include "support/running_program.h"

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
// The reason the Today screen stored when it switched the item off.
std::optional<std::u16string> StoredFault(const char16_t* name);
// HKEY_CURRENT_USER\ControlPanel\Owner "Name", when stored.
std::optional<std::u16string> StoredOwner();
LONG StoreSetting(const char16_t* name, DWORD value);
std::optional<DWORD> StoredSetting(const char16_t* name);
// The Today reload broadcast, sent from this process.
void BroadcastReload();

const ReportedWindow* Find(const WindowReport& report, std::u16string_view className, int id = -1);
// A window of a report that is gone at the end of the statement would dangle.
const ReportedWindow* Find(WindowReport&& report, std::u16string_view className, int id = -1) = delete;

// While it lives, programs started under AddressSanitizer die of the signal
// a fault raises, as they do without it, instead of reporting it and
// exiting with status 1.
class SignalsEndPrograms {
public:
    SignalsEndPrograms();
    SignalsEndPrograms(const SignalsEndPrograms&) = delete;
    SignalsEndPrograms& operator=(const SignalsEndPrograms&) = delete;
    ~SignalsEndPrograms();

private:
    std::optional<std::string> before_;
};

// A program of the device's \Windows run headless, its standard output and
// error in files.
class RunningProgram : public testing_support::RunningProgram {
public:
    explicit RunningProgram(const char* name, Streams streams = Streams::Files);

    // Times "TCP TABLE" was written: one per fetch of the item's TCP page.
    int TcpFetches() const;
    bool WaitFetches(int count, std::chrono::milliseconds bound = std::chrono::seconds(20)) const;
};

// The item's icon: one 16 x 16 image, drawn at (3, 2) of the strip.
inline constexpr int kIconSide = 16;
inline constexpr POINT kIconAt{3, 2};

// The strip's 240 x 23 pixels on a screen picture.
Surface StripOf(const Surface& screen);
bool SameRegion(const Surface& a, const Surface& b, int left, int right);

// One text of the strip: where it starts from the strip's left edge, and
// what it says.
struct PlacedText {
    int x;
    std::u16string text;
};
// What the item draws over the background band: the icon at (3, 2) and the
// texts at their places, in the theme colour.
Surface ExpectedStrip(const Surface& background, const std::vector<PlacedText>& texts);

// Polls the screen until the strip matches, within the bound.
bool WaitForStrip(const RunningProgram& today, const Surface& expected,
                  std::chrono::milliseconds bound = std::chrono::seconds(20), int left = 0);

// The background band under the strip, taken while the item is registered
// but switched off; then the item switched on by the reload broadcast.
Surface BackgroundThenItem(const RunningProgram& today);

} // namespace today_test
