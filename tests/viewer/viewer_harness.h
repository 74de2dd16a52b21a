// The viewer program run headless as a child process, with the sockets that
// make its tables known, seen and driven through the inspector.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "session/inspector.h"
#include "support/device_root.h"
#include "support/running_program.h"
#include "support/sockets.h"

#include <windows.h>

#include "resource.h" // the viewer's own control ids

namespace viewer_test {

using Rows = std::vector<std::vector<std::u16string>>;
using ce::session::ReportedWindow;
using ce::session::WindowReport;

// Each viewer test runs on a fresh device and in a private network
// namespace, and is skipped where namespaces cannot be made.
class ViewerTest : public ::testing::Test {
protected:
    void SetUp() override;
    testing_support::TempDeviceRoot root;
};

// Sockets the test opens so that the tables are known; all closed at the
// end. Each call fails the test with std::system_error when the kernel refuses.
class Endpoints {
public:
    // A TCP listener; returns its descriptor.
    int Listen(int port, const char* address = "127.0.0.1");
    // A connection to a listening port from a chosen local endpoint.
    int Connect(int port, int fromPort, const char* to = "127.0.0.1", const char* from = "127.0.0.1");
    // The server side of the next queued connection.
    int Accept(int listener);
    // Closes with a reset, so that neither side lingers in the table.
    void Abort(int fd);
    int BindUdp(int port, const char* address);

private:
    int Keep(testing_support::UniqueFd fd);
    std::vector<testing_support::UniqueFd> fds_;
};

// Writes one value of the viewer's settings key; the registry's status.
LONG StoreSetting(const WCHAR* name, DWORD value);

// The rows of a list view in a report, or none when it is not there.
const ReportedWindow* Control(const WindowReport& report, int id);
// A control found in a temporary report would be gone with it.
const ReportedWindow* Control(WindowReport&& report, int id) = delete;
Rows ListRows(const WindowReport& report, int id);

// Tallyport.exe run headless, its standard output in a file.
class RunningViewer : public testing_support::RunningProgram {
public:
    RunningViewer();
    // Started without waiting for it to answer, its standard error in a file.
    explicit RunningViewer(Unawaited);

    ::testing::AssertionResult TapTab(int index) const;
    // Taps row `row` of a list, on its first column.
    ::testing::AssertionResult TapRow(int list, int row) const;
};

// Starts a viewer process and waits for it to end; its exit status and its
// standard output.
using testing_support::FinishedRun;
FinishedRun RunViewerToEnd(std::chrono::milliseconds bound);

} // namespace viewer_test
