/*
 * Fills a temporary device with programs and registry values, starts programs from it, and judges
 * the Today screen by its window reports and pixels. Tests set the device up and register items
 * before they start the screen; later changes go into the registry first and are then announced by
 * a broadcast. The expected picture is drawn with the same GDI code over a captured background, so
 * that strips can be compared pixel by pixel. Waiting is done by polling up to a deadline.
 */
#include "today_harness.h"

#include <array>
#include <cstdlib>
#include <sstream>
#include <thread>

#include <todaycmn.h>

#include "base/device_root.h"
#include "drawing/gdi_platform.h"
#include "drawing/region.h"
#include "support/netns.h"

namespace today_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

fs::path BinaryFolder()
{
    // The programs to install are looked for beside the running test binary, whatever the working
    // directory is.
    return fs::read_symlink("/proc/self/exe").parent_path();
}

LONG WriteNumber(HKEY root, const std::u16string& path, const char16_t* name, DWORD value)
{
    // A missing key is created and an existing one opened, so callers need not prepare the path.
    HKEY key;
    LONG status = RegCreateKeyEx(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS)
        return status;
    status = RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
    return status;
}

std::u16string ItemKey(const char16_t* name)
{
    return std::u16string(TODAY_ITEMS_KEY) + u"\\" + name;
}

} // namespace

void TodayTest::SetUp()
{
    // The skip returns from SetUp before a file is copied or a value written.
    if (auto why = testing_support::EnterPrivateNetwork())
        GTEST_SKIP() << "no private network namespace: " << *why;
    fs::path windows = root.path() / "Windows";
    fs::create_directories(windows);
    for (const char* file : {"today.exe", "Tallyport.exe", "Tallyport.dll", "Misfit.dll", "NoEntry.dll"})
        fs::copy_file(BinaryFolder() / file, windows / file);
    ASSERT_EQ(WriteNumber(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Today", u"TextColor", kThemeText), ERROR_SUCCESS);
}

LONG Register(const Registration& item)
{
    std::u16string path = ItemKey(item.name);
    HKEY key;
    LONG status =
        RegCreateKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS)
        return status;
    std::u16string library = item.library;
    // The registry counts bytes and wants the terminating null included: the 22 characters of
    // \Windows\Tallyport.dll give (22 + 1) * 2 = 46.
    RegSetValueEx(key, u"DLL", 0, REG_SZ, reinterpret_cast<const BYTE*>(library.c_str()),
                  static_cast<DWORD>((library.size() + 1) * 2));
    RegCloseKey(key);
    // Stops at the first number that cannot be written; the values before it stay stored.
    for (auto [name, value] : {std::pair{u"Type", item.type}, {u"Enabled", item.enabled}, {u"Options", item.options}})
        if ((status = WriteNumber(HKEY_LOCAL_MACHINE, path, name, value)) != ERROR_SUCCESS)
            return status;
    return ERROR_SUCCESS;
}

LONG SetEnabled(const char16_t* name, DWORD enabled)
{
    return WriteNumber(HKEY_LOCAL_MACHINE, ItemKey(name), u"Enabled", enabled);
}

namespace {

std::optional<DWORD> ReadNumber(HKEY root, const std::u16string& path, const char16_t* name)
{
    HKEY key;
    if (RegOpenKeyEx(root, path.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return std::nullopt;
    // size goes in as the room available, so a value longer than four bytes fails the query and
    // reads as absent.
    DWORD value = 0;
    DWORD size = sizeof value;
    LONG status = RegQueryValueEx(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? std::optional<DWORD>(value) : std::nullopt;
}

} // namespace

std::optional<DWORD> StoredEnabled(const char16_t* name)
{
    return ReadNumber(HKEY_LOCAL_MACHINE, ItemKey(name), u"Enabled");
}

namespace {

std::optional<std::u16string> ReadText(HKEY root, const std::u16string& path, const char16_t* name)
{
    HKEY key;
    if (RegOpenKeyEx(root, path.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return std::nullopt;
    // The zeroed buffer is offered one character short, 511 of 512, so the text ends in a null
    // even when the stored value has none. A longer value fails the query and gives nullopt.
    WCHAR text[512] = {};
    DWORD size = sizeof text - sizeof(WCHAR);
    DWORD type = 0;
    LONG status = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_SZ)
        return std::nullopt;
    return std::u16string(text);
}

} // namespace

std::optional<std::u16string> StoredFault(const char16_t* name)
{
    return ReadText(HKEY_LOCAL_MACHINE, ItemKey(name), u"Fault");
}

std::optional<std::u16string> StoredOwner()
{
    return ReadText(HKEY_CURRENT_USER, u"ControlPanel\\Owner", u"Name");
}

LONG StoreSetting(const char16_t* name, DWORD value)
{
    return WriteNumber(HKEY_LOCAL_MACHINE, u"Software\\Quorvik\\Tallyport", name, value);
}

std::optional<DWORD> StoredSetting(const char16_t* name)
{
    return ReadNumber(HKEY_LOCAL_MACHINE, u"Software\\Quorvik\\Tallyport", name);
}

void BroadcastReload()
{
    SendMessage(HWND_BROADCAST, WM_WININICHANGE, TODAY_RELOAD_ITEMS, 0);
}

// Returns the first match, or null; a negative id matches any id. The pointer leads into the
// report, so the report must outlive it.
const ReportedWindow* Find(const WindowReport& report, std::u16string_view className, int id)
{
    for (const auto& window : report.windows)
        if (window.className == className && (id < 0 || window.id == id))
            return &window;
    return nullptr;
}

namespace {

constexpr char kSanitizerOptions[] = "ASAN_OPTIONS";

} // namespace

SignalsEndPrograms::SignalsEndPrograms()
{
    const char* options = std::getenv(kSanitizerOptions);
    // Copied, because the setenv below may invalidate the pointer getenv gave.
    if (options != nullptr)
        before_ = options;
    // The sanitizer lets a later option override an earlier one, so these go last: detect_leaks=0
    // becomes detect_leaks=0:handle_segv=0:handle_sigbus=0. Only programs started afterwards see
    // the change.
    std::string mine = before_ ? *before_ + ":" : std::string();
    setenv(kSanitizerOptions, (mine + "handle_segv=0:handle_sigbus=0").c_str(), 1);
}

SignalsEndPrograms::~SignalsEndPrograms()
{
    if (before_)
        setenv(kSanitizerOptions, before_->c_str(), 1);
    else
        unsetenv(kSanitizerOptions);
}

// The device root variable must be set by now, so the temporary device has to exist before a
// program is made.
RunningProgram::RunningProgram(const char* name, Streams streams)
    : testing_support::RunningProgram(fs::path(std::getenv(ce::kDeviceRootVariable)) / "Windows" / name,
                                      StandardError::Kept, {}, {}, streams)
{}

// Reads the whole output anew at each call and counts only lines that are exactly the marker, so
// the count covers the program's life so far, not the time since the last call.
int RunningProgram::TcpFetches() const
{
    std::istringstream lines(Output());
    int count = 0;
    for (std::string line; std::getline(lines, line);)
        count += line == "TCP TABLE";
    return count;
}

bool RunningProgram::WaitFetches(int count, std::chrono::milliseconds bound) const
{
    auto deadline = std::chrono::steady_clock::now() + bound;
    // The count is looked at before the clock, so a count already reached succeeds even with a
    // bound of zero.
    while (TcpFetches() < count) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

Surface StripOf(const Surface& screen)
{
    Surface strip(kStripWidth, kStripHeight);
    // A screen under 240 x 93 pixels (70 + 23 high) gives the strip as constructed, and no pixel
    // outside it is read.
    if (screen.Width() < kStripWidth || screen.Height() < kStripTop + kStripHeight)
        return strip;
    for (int y = 0; y < kStripHeight; ++y)
        for (int x = 0; x < kStripWidth; ++x)
            strip.Set(x, y, screen.At(x, kStripTop + y));
    return strip;
}

// Compares columns left up to but not including right, over the full strip height; both surfaces
// must be at least that large.
bool SameRegion(const Surface& a, const Surface& b, int left, int right)
{
    for (int y = 0; y < kStripHeight; ++y)
        for (int x = left; x < right; ++x)
            if (a.At(x, y) != b.At(x, y))
                return false;
    return true;
}

Surface ExpectedStrip(const Surface& background, const std::vector<PlacedText>& texts)
{
    // Drawing goes to a copy, so the caller can use one background for several expected pictures.
    auto surface = std::make_shared<Surface>(background);
    HDC dc = ce::gdi::CreateSurfaceDC(surface, POINT{0, 0},
                                      ce::gdi::Region(RECT{0, 0, surface->Width(), surface->Height()}));
    // Loaded at the first call and kept for the process, so a device with the library must be in
    // place by then.
    static HMODULE item = LoadLibrary(u"\\Windows\\Tallyport.dll");
    HICON icon = LoadIcon(item, MAKEINTRESOURCE(102));
    SetTextColor(dc, kThemeText);
    SetBkMode(dc, TRANSPARENT);
    // The group's one image at its own size, said outright, so that this
    // picture does not follow the platform's idea of an icon's size.
    DrawIconEx(dc, kIconAt.x, kIconAt.y, icon, kIconSide, kIconSide, 0, nullptr, DI_NORMAL);
    for (const PlacedText& placed : texts) {
        // Each text starts at its own x, two pixels down, and is clipped at the strip's right
        // edge.
        RECT place{placed.x, 2, kStripWidth, kStripHeight};
        DrawText(dc, placed.text.c_str(), -1, &place, DT_SINGLELINE);
    }
    ce::gdi::ReleaseSurfaceDC(dc);
    return *surface;
}

bool WaitForStrip(const RunningProgram& today, const Surface& expected, std::chrono::milliseconds bound, int left)
{
    auto deadline = std::chrono::steady_clock::now() + bound;
    // Looks at least once, whatever the bound. With left at 20, say, columns 0 to 19 may differ.
    do {
        if (SameRegion(StripOf(today.Screen()), expected, left, kStripWidth))
            return true;
        std::this_thread::sleep_for(100ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

// The background band under the strip, taken while the item is switched off,
// then the item switched on by the reload broadcast.
Surface BackgroundThenItem(const RunningProgram& today)
{
    // The item must be registered but disabled here. The picture has to be taken before it is
    // enabled, since afterwards the item covers the band.
    const WindowReport after = today.Report();
    EXPECT_EQ(Find(after, u"Tallyport"), nullptr);
    Surface background = StripOf(today.Screen());
    // Stored before the broadcast, which carries no item or value of its own.
    EXPECT_EQ(SetEnabled(kTallyport.name, 1), ERROR_SUCCESS);
    BroadcastReload();
    WindowReport report = today.WaitFor([](const WindowReport& r) { return Find(r, u"Tallyport") != nullptr; });
    // The report has a name because Find is deleted for temporaries; item points into it.
    const ReportedWindow* item = Find(report, u"Tallyport");
    EXPECT_NE(item, nullptr);
    // EXPECT_NE does not end the function, so a missing window must not be dereferenced.
    if (item != nullptr) {
        EXPECT_EQ(item->text, u"TallyportScreen");
        // The window has to fill the strip exactly: 0, 70, 240, 93.
        EXPECT_EQ((std::array{item->left, item->top, item->right, item->bottom}),
                  (std::array{0, kStripTop, kStripWidth, kStripTop + kStripHeight}));
    }
    return background;
}

} // namespace today_test
