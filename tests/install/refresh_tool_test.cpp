// Tallynudge.exe started in a device, seen from another process's window.
#include <gtest/gtest.h>

#include <todaycmn.h>
#include <windows.h>

#include "device_fixture.h"

namespace {

using install_tests::BroadcastRecorder;
using install_tests::MonotonicMs;
using install_tests::PutIntoDevice;

// Starts the refresh tool and gives its exit status once it has ended.
DWORD RunRefreshTool(const char16_t* commandLine)
{
    // CreateProcess may write into the command line it is given, so it gets this writable copy,
    // never the caller's literal. Null and empty stay apart: null is handed on as null, while u""
    // becomes an empty buffer.
    std::u16string line = commandLine != nullptr ? commandLine : u"";
    PROCESS_INFORMATION info{};
    if (!CreateProcess(u"\\Windows\\Tallynudge.exe", commandLine != nullptr ? line.data() : nullptr, nullptr, nullptr,
                       FALSE, 0, nullptr, nullptr, nullptr, &info))
        return 0xDEAD;
    // Stays 0xDEAD if the tool has not ended within 20 seconds, so a hang fails the comparison
    // with 1 instead of blocking the run.
    DWORD status = 0xDEAD;
    if (WaitForSingleObject(info.hProcess, 20000) == WAIT_OBJECT_0)
        GetExitCodeProcess(info.hProcess, &status);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return status;
}

class RefreshTool : public testing::Test {
protected:
    // The fixture's members are built before SetUp runs, so the temporary device root is already
    // there to receive the program.
    void SetUp() override { PutIntoDevice(REFRESH_TOOL, "Windows/Tallynudge.exe"); }
    testing_support::TempDeviceRoot device_;
};

TEST_F(RefreshTool, AnotherProcessGetsOneReloadBroadcastNoSoonerThanHalfASecond)
{
    BroadcastRecorder recorder;
    ASSERT_TRUE(recorder.Ready());
    // Taken before the process starts: launch time can only lengthen the measured gap, so the
    // lower bound of 500 ms holds on a slow machine too.
    const long long started = MonotonicMs();
    EXPECT_EQ(RunRefreshTool(nullptr), 1u);
    // The send is synchronous: the broadcast is in before the tool ends.
    const auto received = recorder.Received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].wParam, static_cast<WPARAM>(TODAY_RELOAD_ITEMS));
    EXPECT_EQ(received[0].lParam, 0);
    EXPECT_GE(received[0].atMs - started, 500);
}

TEST_F(RefreshTool, TwoStartsGiveTwoBroadcasts)
{
    BroadcastRecorder recorder;
    ASSERT_TRUE(recorder.Ready());
    const long long started = MonotonicMs();
    EXPECT_EQ(RunRefreshTool(nullptr), 1u);
    // Starts only after the first run has ended, since RunRefreshTool waits for the process; the
    // two waits add up to 500 + 500 = 1000 ms.
    EXPECT_EQ(RunRefreshTool(nullptr), 1u);
    const auto received = recorder.Received();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_GE(received[1].atMs - started, 1000) << "each waits half a second after its own start";
}

TEST_F(RefreshTool, EndsWithStatusOneWhateverItsCommandLine)
{
    const char16_t* lines[] = {nullptr, u"", u"/help", u"0 -1 \"two words\"", u"\\Windows\\Tallyport.dll"};
    for (const char16_t* line : lines) {
        SCOPED_TRACE(line != nullptr ? std::string(line, line + std::char_traits<char16_t>::length(line)) : "none");
        EXPECT_EQ(RunRefreshTool(line), 1u);
    }
}

} // namespace
