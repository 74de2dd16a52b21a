#include "device_fixture.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "base/device_root.h"
#include "session/inspector.h"

namespace install_tests {

namespace fs = std::filesystem;

void PutIntoDevice(const fs::path& built, const std::string& hostRelative)
{
    const fs::path target = ce::DeviceRoot() / hostRelative;
    fs::create_directories(target.parent_path());
    fs::copy_file(built, target, fs::copy_options::overwrite_existing);
}

RunningProgram::RunningProgram(const char16_t* devicePath)
{
    if (!CreateProcess(devicePath, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info_))
        info_ = {};
}

RunningProgram::~RunningProgram()
{
    if (info_.hProcess == nullptr)
        return;
    TerminateProcess(info_.hProcess, 0);
    WaitForSingleObject(info_.hProcess, 5000);
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
}

namespace {

// Whether the program answers the session within a bound.
bool AnswersSession(const RunningProgram& program)
{
    if (!program.Started())
        return false;
    ce::session::Inspector inspector(std::chrono::seconds(2));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        if (inspector.WaitIdle(static_cast<pid_t>(program.Pid())))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

} // namespace

BroadcastRecorder::BroadcastRecorder()
    : program_(
          (PutIntoDevice(BROADCAST_RECORDER, "Windows/BroadcastRecorder.exe"), u"\\Windows\\BroadcastRecorder.exe"))
{
    ready_ = AnswersSession(program_);
}

TodayScreen::TodayScreen() : program_((PutIntoDevice(TODAY_SCREEN, "Windows/today.exe"), u"\\Windows\\today.exe"))
{
    ready_ = AnswersSession(program_);
}

bool TodayScreen::WaitForItem(const char16_t* className, bool shown, int timeoutMs) const
{
    ce::session::Inspector inspector(std::chrono::seconds(2));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (const auto report = inspector.Report(static_cast<pid_t>(program_.Pid()))) {
            bool found = false;
            for (const auto& window : report->windows)
                found = found || (window.className == className && window.visible);
            if (found == shown)
                return true;
        }
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

std::vector<BroadcastRecorder::Broadcast> BroadcastRecorder::Received() const
{
    std::vector<Broadcast> received;
    for (const std::string& line : LinesOf(ce::DeviceRoot() / "broadcasts.log")) {
        std::istringstream fields(line);
        Broadcast broadcast{};
        if (fields >> broadcast.atMs >> broadcast.wParam >> broadcast.lParam)
            received.push_back(broadcast);
    }
    return received;
}

bool BroadcastRecorder::WaitFor(std::size_t count, int timeoutMs) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Received().size() < count) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::vector<std::string> LinesOf(const fs::path& file)
{
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

long long MonotonicMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace install_tests
