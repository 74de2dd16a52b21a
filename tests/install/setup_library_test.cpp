// The setup library as the installer sees it: loaded by LoadLibrary from the
// device, entry points found by name, the registration read back through the
// registry, the refresh tool's start seen through a stand-in program.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include <afxwin.h>
#include <ce_setup.h>
#include <todaycmn.h>
#include <windows.h>

#include "base/device_root.h"
#include "device_fixture.h"

namespace {

using install_tests::LinesOf;
using install_tests::PutIntoDevice;

// The escaped quotes belong to the key's name. Without them this would be a different key, and the
// checks would miss the registration.
const char16_t kItemKey[] = u"Software\\Microsoft\\Today\\Items\\\"Tallyport\"";
const char16_t kItemsKey[] = u"Software\\Microsoft\\Today\\Items";

// Global because a window procedure has no access to the fixture. CountBroadcasts sets it back to
// 0, so a test must call that before it relies on the number.
int reloadBroadcasts = 0;

// Counts a message only if all three parts match, so other setting changes do not disturb the
// tests. Everything, counted or not, still goes on to DefWindowProc.
LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_WININICHANGE && wParam == TODAY_RELOAD_ITEMS && lParam == 0)
        ++reloadBroadcasts;
    return DefWindowProc(window, message, wParam, lParam);
}

class SetupLibrary : public testing::Test {
protected:
    // The recorder takes the refresh tool's place under the same path, so a start made by the
    // library leaves a line in starts.log instead of sending a real broadcast that would upset the
    // counts.
    void SetUp() override
    {
        PutIntoDevice(SETUP_LIBRARY, "Windows/setup.dll");
        PutIntoDevice(START_RECORDER, "Windows/Tallynudge.exe");
    }
    // Runs after a failed assertion as well, so either handle may still be null. It also comes
    // before device_ is destroyed, which means the library is unloaded while its file's directory
    // still exists.
    void TearDown() override
    {
        if (window_ != nullptr)
            DestroyWindow(window_);
        if (module_ != nullptr)
            FreeLibrary(module_);
    }

    // Must come before any use of the four entry point members. A failed ASSERT here leaves only
    // this helper, not the test that called it.
    void Load()
    {
        module_ = LoadLibrary(u"\\Windows\\setup.dll");
        ASSERT_NE(module_, nullptr);
        installInit_ = reinterpret_cast<LPFN_INSTALL_INIT>(GetProcAddress(module_, u"Install_Init"));
        installExit_ = reinterpret_cast<LPFN_INSTALL_EXIT>(GetProcAddress(module_, u"Install_Exit"));
        uninstallInit_ = reinterpret_cast<LPFN_UNINSTALL_INIT>(GetProcAddress(module_, u"Uninstall_Init"));
        uninstallExit_ = reinterpret_cast<LPFN_UNINSTALL_EXIT>(GetProcAddress(module_, u"Uninstall_Exit"));
        ASSERT_TRUE(installInit_ && installExit_ && uninstallInit_ && uninstallExit_);
        // Nothing else of the library is reachable.
        EXPECT_EQ(GetProcAddress(module_, u"RegisterTodayItem"), nullptr);
    }

    // A top-level window of this process, which the broadcast reaches.
    void CountBroadcasts()
    {
        reloadBroadcasts = 0;
        WNDCLASS wc{};
        wc.lpfnWndProc = CountingProc;
        wc.lpszClassName = u"ReloadCounter";
        // The result is ignored: when an earlier test in this process has registered the class,
        // this call fails and the existing class serves the window just as well.
        RegisterClass(&wc);
        window_ =
            CreateWindowEx(0, u"ReloadCounter", u"counter", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
    }

    // Opens without creating, so asking does not change the answer. False covers a registry that
    // cannot be read as well as a missing key.
    bool ItemKeyExists()
    {
        HKEY key = nullptr;
        if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kItemKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
        return true;
    }

    // Polls the log for up to 5 seconds until it has count lines, then lingers and reads it again.
    // The result may hold fewer lines than asked for after a timeout, or more if there were extra
    // starts, so callers compare the exact content or size.
    std::vector<std::string> WaitForStarts(std::size_t count)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (LinesOf(ce::DeviceRoot() / "starts.log").size() < count && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // A second start, if one were made, would show by now.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return LinesOf(ce::DeviceRoot() / "starts.log");
    }

    testing_support::TempDeviceRoot device_;
    HMODULE module_ = nullptr;
    HWND window_ = nullptr;
    LPFN_INSTALL_INIT installInit_ = nullptr;
    LPFN_INSTALL_EXIT installExit_ = nullptr;
    LPFN_UNINSTALL_INIT uninstallInit_ = nullptr;
    LPFN_UNINSTALL_EXIT uninstallExit_ = nullptr;
};

TEST_F(SetupLibrary, InstallInitWritesTheRegistrationToTheByteAndKeepsOtherValues)
{
    // An earlier registration with a value of its own and a value to overwrite.
    HKEY key = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, kItemKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    // Enabled must change from 0 to 1, while Order, which the library does not write, must still
    // be 7 afterwards.
    const DWORD zero = 0, order = 7;
    RegSetValueEx(key, u"Enabled", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero), 4);
    RegSetValueEx(key, u"Order", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&order), 4);
    RegCloseKey(key);

    Load();
    // The module state belongs to the calling thread, so an entry point that switches to the
    // library's own state has to restore the caller's before it returns.
    AFX_MODULE_STATE* before = AfxGetModuleState();
    EXPECT_EQ(installInit_(nullptr, TRUE, FALSE, u"\\Windows"), codeINSTALL_INIT_CONTINUE);
    EXPECT_EQ(AfxGetModuleState(), before);

    // The key's own name has its quotes: 11 characters.
    HKEY items = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, kItemsKey, 0, KEY_ALL_ACCESS, &items), ERROR_SUCCESS);
    WCHAR name[64] = {};
    // In: the buffer's capacity in characters, terminator included. Out: the length without the
    // terminator, here 9 letters and 2 quotes.
    DWORD nameSize = 64;
    ASSERT_EQ(RegEnumKeyEx(items, 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(name), u"\"Tallyport\"");
    EXPECT_EQ(nameSize, 11u);
    RegCloseKey(items);

    const char16_t path[] = u"\\Windows\\Tallyport.dll";
    struct Expected {
        const char16_t* name;
        DWORD type;
        std::vector<BYTE> data;
    };
    // Gives the value's four bytes in memory order, the form in which the registry returns a
    // REG_DWORD.
    auto dword = [](DWORD value) {
        std::vector<BYTE> bytes(4);
        std::memcpy(bytes.data(), &value, 4);
        return bytes;
    };
    // The terminator counts as part of a REG_SZ value: 22 characters and the null make 23, at 2
    // bytes each 46. A value stored without its null would be 44 bytes long and fail the
    // comparison.
    std::vector<BYTE> text(sizeof(path));
    std::memcpy(text.data(), path, sizeof(path));
    ASSERT_EQ(text.size(), 46u);
    const Expected values[] = {
        {u"Options", REG_DWORD, dword(1)}, {u"Enabled", REG_DWORD, dword(1)},
        {u"Type", REG_DWORD, dword(4)},    {u"DLL", REG_SZ, text},
        {u"Order", REG_DWORD, dword(7)},
    };
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, kItemKey, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    for (const Expected& value : values) {
        SCOPED_TRACE(std::string(value.name, value.name + std::char_traits<char16_t>::length(value.name)));
        DWORD type = 0;
        BYTE data[128] = {};
        // Must be set anew for each value, because the query replaces the buffer's capacity with
        // the number of bytes it returned.
        DWORD size = sizeof(data);
        ASSERT_EQ(RegQueryValueEx(key, value.name, nullptr, &type, data, &size), ERROR_SUCCESS);
        EXPECT_EQ(type, value.type);
        EXPECT_EQ(std::vector<BYTE>(data, data + size), value.data);
    }
    RegCloseKey(key);
    EXPECT_TRUE(LinesOf(ce::DeviceRoot() / "starts.log").empty()) << "the refresh tool starts only at the exit";
}

TEST_F(SetupLibrary, InstallExitStartsTheRefreshToolOnceWithoutACommandLine)
{
    Load();
    EXPECT_EQ(installExit_(nullptr, u"\\Windows", 0, 0, 0, 0, 0), codeINSTALL_EXIT_DONE);
    // Exactly one entry: the extra wait in WaitForStarts gives a second start time to appear and
    // break the equality.
    EXPECT_EQ(WaitForStarts(1), std::vector<std::string>{"[]"});
}

TEST_F(SetupLibrary, RemovalDeletesTheKeyAndBroadcastsWithOrWithoutARegistration)
{
    Load();
    CountBroadcasts();
    // Puts a key there for the first removal to delete. The count of 0 below shows that
    // registering alone sends no reload.
    ASSERT_EQ(installInit_(nullptr, TRUE, FALSE, u"\\Windows"), codeINSTALL_INIT_CONTINUE);
    ASSERT_TRUE(ItemKeyExists());
    EXPECT_EQ(reloadBroadcasts, 0);

    // The test runs no message loop before it reads the count, so the broadcast has to reach the
    // window during the call itself.
    EXPECT_EQ(uninstallInit_(nullptr, u"\\Windows"), codeUNINSTALL_INIT_CONTINUE);
    EXPECT_FALSE(ItemKeyExists());
    EXPECT_EQ(reloadBroadcasts, 1);
    EXPECT_EQ(uninstallExit_(nullptr), codeUNINSTALL_EXIT_DONE);

    // Nothing left to delete: the Today screen is still told.
    EXPECT_EQ(uninstallInit_(nullptr, u"\\Windows"), codeUNINSTALL_INIT_CONTINUE);
    EXPECT_EQ(reloadBroadcasts, 2);
    // Not even the parent key: still told.
    HKEY today = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Today", 0, KEY_ALL_ACCESS, &today),
              ERROR_SUCCESS);
    // Items has lost its only subkey by now. With the parent gone too, the library cannot even
    // open the path that leads to its key.
    ASSERT_EQ(RegDeleteKey(today, u"Items"), ERROR_SUCCESS);
    RegCloseKey(today);
    EXPECT_EQ(uninstallInit_(nullptr, u"\\Windows"), codeUNINSTALL_INIT_CONTINUE);
    EXPECT_EQ(reloadBroadcasts, 3);
    EXPECT_TRUE(LinesOf(ce::DeviceRoot() / "starts.log").empty());
}

TEST_F(SetupLibrary, EveryEntryPointAnswersZeroWhenTheRegistryFails)
{
    // A damaged registry fails every call.
    std::ofstream(ce::DeviceRoot() / "registry.db") << "this is no database, only words to fill the header page";
    Load();
    CountBroadcasts();
    // Zero is also the value of the "continue" and "done" codes, so a failed registration does not
    // stop the installer.
    EXPECT_EQ(installInit_(nullptr, TRUE, FALSE, u"\\Windows"), 0);
    EXPECT_FALSE(ItemKeyExists());
    EXPECT_EQ(installExit_(nullptr, u"\\Windows", 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(uninstallInit_(nullptr, u"\\Windows"), 0);
    // The deletion failed, yet the reload was sent: the broadcast does not depend on the
    // registry's answer.
    EXPECT_EQ(reloadBroadcasts, 1);
    EXPECT_EQ(uninstallExit_(nullptr), 0);
    // The start made by installExit_ above is awaited only here, since the recorder is a separate
    // process and may write its line later than the call returns.
    EXPECT_EQ(WaitForStarts(1).size(), 1u);
}

} // namespace
