#include "viewer_harness.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/netns.h"

namespace viewer_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Where a tap lands on each tab: the tabs' widths come from their texts.
constexpr int kTabOffsets[] = {30, 90, 154};

fs::path ViewerProgram()
{
    return fs::read_symlink("/proc/self/exe").parent_path() / "Tallyport.exe";
}

// Starts the viewer with its standard output in `output`.
pid_t StartViewer(const fs::path& output)
{
    fs::path program = ViewerProgram();
    const pid_t test = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        // A test that dies (a crash, a failed assertion's abort) takes its
        // viewer along, so that nothing is left holding the run's output.
        if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != test)
            _exit(127);
        int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, STDOUT_FILENO);
        setenv("CE_DISPLAY", "headless", 1);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

fs::path OutputPath()
{
    static std::atomic<int> next{0};
    return fs::temp_directory_path() /
           ("viewer-output-" + std::to_string(getpid()) + "-" + std::to_string(next++) + ".txt");
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::optional<int> Reap(pid_t pid, std::chrono::milliseconds bound)
{
    auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        int status = 0;
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (done < 0 || std::chrono::steady_clock::now() > deadline)
            return std::nullopt;
        std::this_thread::sleep_for(20ms);
    }
}

} // namespace

void ViewerTest::SetUp()
{
    if (auto why = testing_support::EnterPrivateNetwork())
        GTEST_SKIP() << "no private network namespace: " << *why;
}

int Endpoints::Keep(testing_support::UniqueFd fd)
{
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
    const ReportedWindow* list = Control(report, id);
    return list != nullptr && list->rows ? *list->rows : Rows{};
}

RunningViewer::RunningViewer() : output_(OutputPath())
{
    pid_ = StartViewer(output_);
    for (int i = 0; i < 100 && !inspector_.WaitIdle(pid_); ++i)
        std::this_thread::sleep_for(50ms);
}

RunningViewer::~RunningViewer()
{
    if (!reaped_) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    fs::remove(output_);
}

WindowReport RunningViewer::Report() const
{
    inspector_.WaitIdle(pid_);
    return inspector_.Report(pid_).value_or(WindowReport{});
}

WindowReport RunningViewer::WaitFor(const std::function<bool(const WindowReport&)>& condition,
                                    std::chrono::milliseconds bound) const
{
    auto deadline = std::chrono::steady_clock::now() + bound;
    WindowReport report = Report();
    while (!condition(report) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(50ms);
        report = Report();
    }
    return report;
}

bool RunningViewer::TapTab(int index) const
{
    const WindowReport report = Report();
    const ReportedWindow* tabs = Control(report, IDC_PAGE_TABS);
    if (tabs == nullptr || index < 0 || index > 2)
        return false;
    return Tap(tabs->left + kTabOffsets[index], tabs->top + 8);
}

bool RunningViewer::TapRow(int list, int row) const
{
    const WindowReport report = Report();
    const ReportedWindow* view = Control(report, list);
    if (view == nullptr || !view->rowTop || !view->rowHeight)
        return false;
    return Tap(view->left + 20, *view->rowTop + row * *view->rowHeight + *view->rowHeight / 2);
}

bool RunningViewer::Tap(int x, int y) const
{
    bool tapped = static_cast<bool>(inspector_.Tap(pid_, x, y));
    inspector_.WaitIdle(pid_);
    return tapped;
}

bool RunningViewer::Key(unsigned key, std::uint32_t modifiers) const
{
    bool sent = static_cast<bool>(inspector_.Key(pid_, key, modifiers));
    inspector_.WaitIdle(pid_);
    return sent;
}

bool RunningViewer::Wheel(int x, int y, int turn) const
{
    bool turned = static_cast<bool>(inspector_.Wheel(pid_, x, y, turn));
    inspector_.WaitIdle(pid_);
    return turned;
}

std::string RunningViewer::Output() const
{
    return ReadFile(output_);
}

std::optional<int> RunningViewer::WaitExit(std::chrono::milliseconds bound)
{
    auto status = Reap(pid_, bound);
    reaped_ = status.has_value();
    return status;
}

FinishedRun RunViewerToEnd(std::chrono::milliseconds bound)
{
    fs::path output = OutputPath();
    pid_t pid = StartViewer(output);
    FinishedRun run;
    run.status = Reap(pid, bound);
    if (!run.status) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    run.output = ReadFile(output);
    fs::remove(output);
    return run;
}

} // namespace viewer_test
