#include "peer_processes.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include "base/device_root.h"
#include "base/text_convert.h"
#include "session/inspector.h"
#include "support/child_processes.h"

namespace {

std::string TitleOf(HWND window)
{
    WCHAR text[64] = {};
    GetWindowText(window, text, 64);
    return ce::ToUtf8(text);
}

LRESULT CALLBACK PeerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE)
            Mark(TitleOf(window), "activated");
        break;
    case WM_WININICHANGE:
        // A slow handler, so a sender that returns early is caught.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        Mark(TitleOf(window), "setting-" + std::to_string(wParam));
        break;
    case kRenamePeerWindow:
        SetWindowText(window, u"Renamed");
        return 0;
    case kDestroyPeerWindow:
        DestroyWindow(window);
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

} // namespace

PeerProcesses::~PeerProcesses()
{
    while (!pids_.empty())
        Kill(pids_.back());
}

pid_t PeerProcesses::Start(std::function<void()> makeWindows)
{
    const pid_t test = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        testing_support::EndWithTest(test);
        makeWindows();
        MSG message;
        while (GetMessage(&message, nullptr, 0, 0) > 0)
            DispatchMessage(&message);
        _exit(0);
    }
    if (pid < 0)
        return 0;
    pids_.push_back(pid);
    ce::session::Inspector inspector(std::chrono::seconds(2));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        if (inspector.WaitIdle(pid))
            return pid;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
}

void PeerProcesses::Kill(pid_t pid)
{
    auto it = std::find(pids_.begin(), pids_.end(), pid);
    if (it == pids_.end())
        return;
    pids_.erase(it);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

bool PeerProcesses::Stop(pid_t pid)
{
    int status = 0;
    return kill(pid, SIGSTOP) == 0 && waitpid(pid, &status, WUNTRACED) == pid && WIFSTOPPED(status);
}

int PeerProcesses::End(pid_t pid, int signal)
{
    // Forgotten first, so the destructor does not signal a pid that has already been reaped.
    std::erase(pids_, pid);
    int status = 0;
    kill(pid, signal);
    waitpid(pid, &status, 0);
    return status;
}

HWND MakePeerWindow(const char16_t* title, RECT place)
{
    WNDCLASS wc{};
    wc.lpfnWndProc = PeerProc;
    wc.lpszClassName = u"SessionPeer";
    // A peer's second window registers the class again; that call fails harmlessly, as the class
    // is already there.
    RegisterClass(&wc);
    return CreateWindowEx(0, u"SessionPeer", title, WS_POPUP | WS_VISIBLE, place.left, place.top,
                          place.right - place.left, place.bottom - place.top, nullptr, nullptr, nullptr, nullptr);
}

std::filesystem::path MarkPath(pid_t pid, const std::string& title, const std::string& what)
{
    return ce::DeviceRoot() / "marks" / (std::to_string(pid) + "-" + title + "-" + what);
}

void Mark(const std::string& title, const std::string& what)
{
    std::filesystem::create_directories(ce::DeviceRoot() / "marks");
    std::ofstream(MarkPath(getpid(), title, what)) << "1";
}
