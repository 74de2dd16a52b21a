// The desktop session's requests as a peer sends them, handled on a real
// window tree: the bytes arrive in slices and are read as the connection
// loop reads them, and a complete request is handled as a worker handles
// it, on a windows' thread of its own, with every request kind reaching
// real windows. Each reply must read back as its kind's reply, by the
// request's description. A small number (1 to 255) where a request carries
// a window handle names a window of the tree; a picture's absolute path is
// taken inside a scratch folder.
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <aygshell.h>
#include <commctrl.h>
#include <windows.h>

#include "base/unique_fd.h"
#include "session/gui_runner.h"
#include "session/request_frame.h"
#include "session/request_handlers.h"
#include "session/requests.h"
#include "session/report_wire.h"
#include "session/wire.h"
#include "session_harness.h"
#include "template_writer.h"
#include "windows/key_state.h"
#include "windows/message_queue.h"
#include "windows/window_manager.h"

namespace {

namespace fs = std::filesystem;
using ce::session::Op;

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "session_request: %s\n", what);
    std::abort();
}

HWND fuzzDialog; // the tree's dialog, for the message loop

INT_PTR CALLBACK FuzzDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG: {
        SHINITDLGINFO info{};
        info.dwMask = SHIDIM_FLAGS;
        info.hDlg = dialog;
        info.dwFlags = SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN;
        SHInitDialog(&info);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            DestroyWindow(dialog);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

HWND Child(const char16_t* className, const char16_t* text, DWORD style, RECT place, HWND parent, int id)
{
    return CreateWindowEx(0, className, text, WS_CHILD | WS_VISIBLE | style, place.left, place.top,
                          place.right - place.left, place.bottom - place.top, parent,
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

// The tree every input starts from: a main window with a control of each
// kind, a full-screen dialog with Done on the navigation bar above it, and
// a hidden window.
void BuildTree()
{
    static const bool registered = [] {
        WNDCLASS top{};
        top.lpfnWndProc = DefWindowProc;
        top.lpszClassName = u"FuzzTop";
        RegisterClass(&top);
        InitCommonControls();
        return true;
    }();
    (void)registered;
    HWND main = CreateWindowEx(0, u"FuzzTop", u"Fuzz Main", WS_POPUP | WS_VISIBLE, 0, 26, 240, 268, nullptr, nullptr,
                               nullptr, nullptr);
    Child(u"Static", u"Label", 0, {4, 4, 100, 20}, main, 101);
    Child(u"Button", u"Check", BS_AUTOCHECKBOX | WS_TABSTOP, {4, 24, 100, 44}, main, 102);
    Child(u"Button", u"Push", BS_PUSHBUTTON | WS_TABSTOP, {110, 24, 200, 44}, main, 103);
    HWND edit = Child(u"Edit", u"text", WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, {4, 48, 200, 68}, main, 104);
    HWND list = Child(WC_LISTVIEW, u"", LVS_REPORT | LVS_SINGLESEL | WS_TABSTOP, {4, 72, 236, 200}, main, 105);
    const char16_t* titles[] = {u"Address", u"Port", u"State"};
    for (int column = 0; column < 3; ++column) {
        LVCOLUMN header{};
        header.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        header.cx = 70;
        header.pszText = const_cast<LPWSTR>(titles[column]);
        header.iSubItem = column;
        SendMessage(list, LVM_INSERTCOLUMNW, column, reinterpret_cast<LPARAM>(&header));
    }
    for (int row = 0; row < 30; ++row) {
        std::u16string cells[3] = {u"10.0.0." + std::u16string(1, static_cast<char16_t>(u'0' + row % 10)), u"443",
                                   u"ESTABLISHED"};
        LVITEM item{};
        item.mask = LVIF_TEXT;
        item.iItem = row;
        item.pszText = cells[0].data();
        SendMessage(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        for (int column = 1; column < 3; ++column) {
            item.iSubItem = column;
            item.pszText = cells[column].data();
            SendMessage(list, LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
        }
    }
    HWND tabs = Child(WC_TABCONTROL, u"", 0, {0, 204, 240, 224}, main, 106);
    for (int index = 0; index < 3; ++index) {
        TCITEM tab{};
        tab.mask = TCIF_TEXT;
        tab.pszText = const_cast<LPWSTR>(u"  page  ");
        SendMessage(tabs, TCM_INSERTITEM, index, reinterpret_cast<LPARAM>(&tab));
    }
    SetFocus(edit);

    TemplateWriter dialog(WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 162, 166, u"Fuzz Dialog");
    dialog.Control(201, u"Edit", u"dialog text", WS_VISIBLE | WS_BORDER | WS_TABSTOP, 10, 10, 100, 12)
        .Control(202, u"Button", u"Option", WS_VISIBLE | BS_AUTOCHECKBOX | WS_TABSTOP, 10, 30, 100, 12)
        .Control(IDOK, u"Button", u"OK", WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP, 10, 50, 40, 14)
        .Control(IDCANCEL, u"Button", u"Cancel", WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP, 60, 50, 40, 14);
    fuzzDialog = CreateDialogIndirectParam(nullptr, dialog.Get(), nullptr, FuzzDialogProc, 0);

    CreateWindowEx(0, u"FuzzTop", u"Fuzz Hidden", WS_POPUP, 0, 26, 240, 100, nullptr, nullptr, nullptr, nullptr);
}

void TearDownTree()
{
    auto& manager = ce::windows::WindowManager::Instance();
    for (const auto& top : manager.TopLevelWindows())
        if (!top->destroyed)
            DestroyWindow(top->handle);
    ReleaseCapture();
    MSG message;
    while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE))
        ;
    ce::windows::ResetKeyState();
}

// Every window of the tree, top-level windows and their children.
std::vector<HWND> WindowsOfTree()
{
    std::vector<HWND> windows;
    std::vector<HWND> pending;
    for (const auto& top : ce::windows::WindowManager::Instance().TopLevelWindows())
        if (!top->destroyed)
            pending.push_back(top->handle);
    while (!pending.empty()) {
        HWND window = pending.back();
        pending.pop_back();
        windows.push_back(window);
        if (auto object = ce::windows::FindWindowObject(window))
            pending.insert(pending.end(), object->children.begin(), object->children.end());
    }
    return windows;
}

// The windows' thread, its scratch device and the ends a request runs with.
struct Harness {
    fs::path device;
    fs::path pictures;
    std::shared_ptr<ce::windows::MessageQueue> queue;
    std::thread thread;
    std::atomic<bool> running{true};
    ce::UniqueFd client, server; // a connection whose client never hangs up
    ce::UniqueFd stop{::eventfd(0, EFD_CLOEXEC)};

    Harness()
    {
        char folder[] = "/tmp/session-request-XXXXXX";
        if (!::mkdtemp(folder))
            Fail("no scratch folder");
        device = folder;
        pictures = device / "pictures";
        fs::create_directories(pictures);
        ::setenv("CE_DEVICE_ROOT", device.c_str(), 1);
        ::setenv("CE_DISPLAY", "headless", 1);
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
            Fail("no socket pair");
        client = ce::UniqueFd(ends[0]);
        server = ce::UniqueFd(ends[1]);
        std::mutex mutex;
        std::unique_lock lock(mutex);
        std::condition_variable ready;
        thread = std::thread([&] {
            {
                std::lock_guard started(mutex);
                queue = ce::windows::MessageQueue::ForCurrentThread();
            }
            ready.notify_one();
            MSG message;
            while (running) {
                if (GetMessage(&message, nullptr, 0, 0) <= 0)
                    continue;
                if (IsWindow(fuzzDialog) && IsDialogMessage(fuzzDialog, &message))
                    continue;
                TranslateMessage(&message);
                DispatchMessage(&message);
            }
        });
        ready.wait(lock, [this] { return queue != nullptr; });
        // Once through before the first input: the fonts and caches a first
        // paint loads are kept for the process, not left by an input.
        ce::session::GuiRunner runner(queue, server.Get(), stop.Get());
        runner.Run([] { BuildTree(); });
        runner.RunWhenIdle([] { TearDownTree(); });
    }

    ~Harness()
    {
        queue->Send([this] {
            TearDownTree();
            running = false;
            PostQuitMessage(0);
        });
        thread.join();
        std::error_code ignored;
        fs::remove_all(device, ignored);
    }
};

Harness& TheHarness()
{
    static Harness harness;
    return harness;
}

// Small handle numbers name windows of the tree; an absolute picture path
// lands in the scratch folder, with no way up out of it. The fields are
// found by the request's description; a request that does not decode is
// left as it came, to be refused.
template <typename Request>
std::vector<std::uint8_t> AimAs(std::vector<std::uint8_t> bytes, const std::vector<HWND>& windows,
                                const fs::path& pictures)
{
    auto request = ce::session::DecodeRequest<Request>(std::span<const std::uint8_t>(bytes).subspan(1));
    if (!request)
        return bytes;
    if constexpr (requires { request->window; }) {
        if (request->window >= 1 && request->window <= 255 && !windows.empty())
            request->window = reinterpret_cast<std::uintptr_t>(windows[(request->window - 1) % windows.size()]);
    }
    if constexpr (requires { request->path; }) {
        std::string& path = request->path;
        if (!path.empty() && path.front() == '/') {
            for (std::size_t at = path.find(".."); at != std::string::npos; at = path.find("..", at))
                path.replace(at, 2, "__");
            path = pictures.string() + path;
        }
    }
    return ce::session::Encode(*request);
}

std::vector<std::uint8_t> Aim(std::vector<std::uint8_t> request, const std::vector<HWND>& windows,
                              const fs::path& pictures)
{
    ce::session::WithRequest(static_cast<Op>(request.front()), [&]<typename Request>() {
        request = AimAs<Request>(std::move(request), windows, pictures);
    });
    return request;
}

// A reply is its kind's: a known status, and fields that read to the end
// as the request's description has them.
void CheckReply(Op op, const std::vector<std::uint8_t>& reply)
{
    if (reply.empty())
        Fail("no reply though the client waits");
    if (reply.size() > ce::session::MostReplyBytes(op))
        Fail("a reply longer than its kind can be");
    ce::session::Reader reader(std::span<const std::uint8_t>(reply).subspan(1));
    auto status = reply.front();
    if (status > static_cast<std::uint8_t>(ce::session::Status::Failed))
        Fail("an unknown status");
    if (status != static_cast<std::uint8_t>(ce::session::Status::Ok)) {
        if (reader.Text().empty() || !reader.Finished())
            Fail("a refusal without a reason");
        return;
    }
    ce::session::WithRequest(op, [&]<typename Request>() {
        if (!ce::session::ReadFields<typename Request::Reply>(reader))
            Fail("a reply with fields missing, left over or beyond their bounds");
    });
}

} // namespace

namespace session_fuzz {

void Initialize()
{
    TheHarness();
}

void Run(std::span<const std::uint8_t> stream, std::size_t slice)
{
    Harness& harness = TheHarness();

    ce::session::RequestFrame frame;
    std::size_t offset = 0;
    while (offset < stream.size() && frame.GetState() == ce::session::RequestFrame::State::Reading) {
        auto part = stream.subspan(offset, std::min(slice, stream.size() - offset));
        std::size_t wanted = frame.Wanted();
        std::size_t used = frame.Take(part);
        if (used > part.size() || used > wanted + part.size())
            Fail("the frame took more than it was given");
        if (used == 0)
            Fail("the frame took nothing while reading");
        offset += used;
    }
    if (frame.GetState() == ce::session::RequestFrame::State::Refused) {
        if (frame.Refusal().empty() || frame.Wanted() != 0)
            Fail("a refusal without a reason");
        return;
    }
    if (frame.GetState() != ce::session::RequestFrame::State::Complete)
        return;
    auto op = static_cast<Op>(frame.Request().front());
    if (frame.Request().size() > *ce::session::MostRequestBytes(op))
        Fail("a frame longer than its kind can be");

    ce::session::GuiRunner runner(harness.queue, harness.server.Get(), harness.stop.Get());
    std::vector<HWND> windows;
    runner.Run([&windows] {
        TearDownTree();
        BuildTree();
        windows = WindowsOfTree();
    });
    runner.RunWhenIdle([] {});
    auto request = Aim(frame.TakeRequest(), windows, harness.pictures);
    CheckReply(op, ce::session::HandleRequest(request, runner));

    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(harness.pictures, ignored))
        fs::remove_all(entry.path(), ignored);
}

} // namespace session_fuzz

// fontconfig loses a few hundred bytes while it parses its configuration
// (FcInitLoadConfigAndFonts), once a process, and a leak check after any
// input would name them. Its frames are without frame pointers, so the fast
// unwinder stops inside it and only the library can be named; the
// platform's own fontconfig objects are all held by owners that free them.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
