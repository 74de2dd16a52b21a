#include "viewer_harness.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include "support/netns.h"

namespace viewer_test {

namespace fs = std::filesystem;

namespace {

// Where a tap lands on each tab: the tabs' widths come from their texts.
constexpr int kTabOffsets[] = {30, 90, 154};

fs::path ViewerProgram()
{
    return fs::read_symlink("/proc/self/exe").parent_path() / "Tallyport.exe";
}

} // namespace

void ViewerTest::SetUp()
{
    // A value here is the reason for failure; skipping in SetUp keeps the test body from running
    // on the host's own network.
    if (auto why = testing_support::EnterPrivateNetwork())
        GTEST_SKIP() << "no private network namespace: " << *why;
}

int Endpoints::Keep(testing_support::UniqueFd fd)
{
    // Read before the move, which passes ownership to fds_; callers must not close the number they
    // get.
    int held = fd.Get();
    fds_.push_back(std::move(fd));
    return held;
}

int Endpoints::Listen(int port, const char* address)
{
    return Keep(testing_support::TcpListener(testing_support::Endpoint(address, static_cast<std::uint16_t>(port))));
}

int Endpoints::Connect(int port, int fromPort, const char* to, const char* from)
{
    sockaddr_in local = testing_support::Endpoint(from, static_cast<std::uint16_t>(fromPort));
    return Keep(testing_support::TcpConnect(testing_support::Endpoint(to, static_cast<std::uint16_t>(port)), &local));
}

int Endpoints::Accept(int listener)
{
    return Keep(testing_support::Accept(listener));
}

void Endpoints::Abort(int fd)
{
    // Lingering for zero seconds makes close send a reset, so no TIME_WAIT entry remains. It must
    // be set before the erase, which closes the descriptor.
    linger hard{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    std::erase_if(fds_, [fd](const testing_support::UniqueFd& held) { return held.Get() == fd; });
}

int Endpoints::BindUdp(int port, const char* address)
{
    return Keep(testing_support::UdpSocket(testing_support::Endpoint(address, static_cast<std::uint16_t>(port))));
}

LONG StoreSetting(const WCHAR* name, DWORD value)
{
    HKEY key;
    // An existing key is opened, not replaced, so successive calls add values to it.
    LONG status = RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"Software\\Quorvik\\Tallyport", 0, nullptr, 0, KEY_ALL_ACCESS,
                                 nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS)
        return status;
    status = RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
    return status;
}

const ReportedWindow* Control(const WindowReport& report, int id)
{
    for (const auto& window : report.windows)
        if (window.parent != 0 && window.id == id)
            return &window;
    return nullptr;
}

Rows ListRows(const WindowReport& report, int id)
{
    // A missing list and an empty one both give no rows.
    const ReportedWindow* list = Control(report, id);
    return list != nullptr && list->rows ? *list->rows : Rows{};
}

RunningViewer::RunningViewer() : RunningProgram(ViewerProgram(), StandardError::Shown) {}

RunningViewer::RunningViewer(Unawaited) : RunningProgram(Unawaited{}, ViewerProgram(), StandardError::Kept) {}

::testing::AssertionResult RunningViewer::TapTab(int index) const
{
    const WindowReport report = Report();
    const ReportedWindow* tabs = Control(report, IDC_PAGE_TABS);
    if (tabs == nullptr)
        return ::testing::AssertionFailure() << "the viewer's report shows no tabs";
    if (index < 0 || index > 2)
        return ::testing::AssertionFailure() << "no tab " << index;
    return Tap(tabs->left + kTabOffsets[index], tabs->top + 8);
}

::testing::AssertionResult RunningViewer::TapRow(int list, int row) const
{
    const WindowReport report = Report();
    const ReportedWindow* view = Control(report, list);
    if (view == nullptr || !view->rowTop || !view->rowHeight)
        return ::testing::AssertionFailure() << "the viewer's report shows no rows of list " << list;
    return Tap(view->left + 20, *view->rowTop + row * *view->rowHeight + *view->rowHeight / 2);
}

FinishedRun RunViewerToEnd(std::chrono::milliseconds bound)
{
    return testing_support::RunToEnd(ViewerProgram(), bound);
}

} // namespace viewer_test
