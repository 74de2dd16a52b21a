#include "session/request_handlers.h"

#include <algorithm>
#include <array>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "display/screen_image.h"
#include "drawing/png_io.h"
#include "session/foreign_handle.h"
#include "session/peer_directory.h"
#include "base/unique_fd.h"
#include "session/report_collection.h"
#include "session/report_wire.h"
#include "session/requests.h"
#include "session/wire.h"
#include "wctext.h"
#include "windows/input.h"
#include "windows/painting.h"
#include "windows/program_close.h"
#include "windows/window_queries.h"

namespace ce::session {

namespace {

using Reply = std::vector<std::uint8_t>;

// Returns the writer and not finished bytes, so a handler can append its results behind the status
// before calling Take.
Writer OkReply()
{
    Writer writer;
    writer.U8(static_cast<std::uint8_t>(Status::Ok));
    return writer;
}

Reply Refuse(std::string_view reason)
{
    return ErrorReply(Status::Refused, reason);
}

Reply Fail(std::string_view reason)
{
    return ErrorReply(Status::Failed, reason);
}

HWND LocalHandle(std::uint64_t value)
{
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(value));
}

HWND FindLocal(const std::optional<std::u16string>& className, const std::optional<std::u16string>& title)
{
    for (HWND top : ce::windows::TopLevelWindowHandles()) {
        if (ce::windows::IsDestroyed(top))
            continue;
        if (className && _wcsicmp(className->c_str(), ce::windows::ClassName(top).c_str()) != 0)
            continue;
        if (title && _wcsicmp(title->c_str(), ce::windows::StoredText(top).c_str()) != 0)
            continue;
        return top;
    }
    return nullptr;
}

// Opens the caller's file for writing without following a link at its end,
// and only when it is (or becomes) a regular file.
UniqueFd OpenOutput(const std::string& path)
{
    // O_NONBLOCK keeps the open from hanging on a pipe that nobody reads. The type is then checked
    // on the descriptor, not the path, so the answer concerns the very file that was opened.
    UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600));
    struct stat info {};
    if (!file || ::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    return file;
}

Reply WritePng(HWND window, const std::string& path)
{
    if (path.empty() || path.front() != '/' || path.size() >= PATH_MAX || path.find('\0') != std::string::npos)
        return Refuse("the path must be absolute");
    if (window != nullptr) {
        if (ce::windows::IsDestroyed(window) || (ce::windows::Style(window) & WS_CHILD))
            return Refuse("no such top-level window");
    }
    UniqueFd file = OpenOutput(path);
    if (!file)
        return Fail("cannot open the file for writing");
    // The encoder writes through the descriptor already opened, not the path.
    std::string through = "/proc/self/fd/" + std::to_string(file.Get());
    std::shared_ptr<gdi::Surface> pixels = window ? ce::windows::SurfaceOf(window) : ce::display::ComposeScreen();
    if (!pixels || !gdi::WritePng(*pixels, through))
        return Fail("cannot write the image");
    return OkReply().Take();
}

// Work posted to the windows' thread keeps its results here, so a client
// that leaves early never leaves the work with dangling references.
template <typename T>
std::shared_ptr<T> Shared(T value = T())
{
    return std::make_shared<T>(std::move(value));
}

// Runs the work and waits for its reply. The queue names the thread of a particular window; null
// names none.
Reply RunOn(GuiRunner& runner, std::shared_ptr<ce::windows::MessageQueue> queue, std::function<Reply()> work)
{
    auto reply = Shared<Reply>();
    auto result = runner.Run([reply, work = std::move(work)] { *reply = work(); }, std::move(queue));
    // The shared reply is read only after Done. With another result the work may not have run, so
    // its contents are left alone.
    return result == GuiRunner::Result::Done ? std::move(*reply) : Reply();
}

// Sends an input in two steps and reports on the first. When the press finds no taker, the release
// is not sent; whether the release itself was taken does not affect the reply.
Reply InputPair(GuiRunner& runner, std::function<bool()> press, std::function<bool()> release)
{
    auto pressed = Shared<bool>(false);
    if (runner.Run([pressed, press] { *pressed = press(); }) != GuiRunner::Result::Done)
        return {};
    if (!*pressed)
        return Fail("nothing there takes the input");
    // The release follows once the press is handled, so a capture taken by
    // the press applies to it.
    if (runner.RunWhenIdle([release] { release(); }) != GuiRunner::Result::Done)
        return {};
    return OkReply().Take();
}

// Modifiers down, the key down and up, modifiers up: each step once the one
// before it is handled, so the key reads the modifiers as held.
Reply KeyChord(GuiRunner& runner, UINT key, std::uint32_t modifiers)
{
    // With Control and Shift held, the steps are Control down, Shift down, key down, key up, Shift
    // up, Control up.
    std::vector<UINT> held;
    for (auto [bit, modifier] : {std::pair{kControlKey, VK_CONTROL}, {kShiftKey, VK_SHIFT}, {kAltKey, VK_MENU}})
        if (modifiers & bit)
            held.push_back(modifier);
    // Gives whether the message was posted, or nothing when the runner did not finish. The posted
    // work captures its values by copy, because it may outlast this call.
    auto step = [&runner](UINT vk, bool down) {
        auto posted = Shared<bool>(false);
        auto result = runner.RunWhenIdle(
            [posted, vk, down] { *posted = ce::windows::PostKeyMessage(ce::windows::KeyMessageFor(vk, down), vk); });
        return result == GuiRunner::Result::Done ? std::optional<bool>(*posted) : std::nullopt;
    };
    for (UINT modifier : held)
        if (!step(modifier, true))
            return {};
    // A key that nobody takes does not end the chord here. The releases still follow, so that no
    // modifier is left held, and the failure is reported after them.
    auto pressed = step(key, true);
    if (!pressed)
        return {};
    if (!step(key, false))
        return {};
    for (auto it = held.rbegin(); it != held.rend(); ++it)
        if (!step(*it, false))
            return {};
    if (!*pressed)
        return Fail("nothing there takes the input");
    return OkReply().Take();
}

Reply Hello(const HelloRequest&, GuiRunner&)
{
    auto count = ce::windows::TopLevelWindowHandles().size();
    return EncodeReply(HelloReply{OwnProgramName(), static_cast<std::uint32_t>(count)});
}

Reply Find(const FindWindowRequest& request, GuiRunner& runner)
{
    std::optional<std::u16string> wantedClass = request.hasClass ? std::optional(request.className) : std::nullopt;
    std::optional<std::u16string> wantedTitle = request.hasTitle ? std::optional(request.title) : std::nullopt;
    return RunOn(runner, nullptr, [wantedClass, wantedTitle] {
        auto found = reinterpret_cast<std::uintptr_t>(FindLocal(wantedClass, wantedTitle));
        return EncodeReply(HandleReply{found});
    });
}

// A window request runs on the window's own thread; nothing when no such
// window lives here.
template <typename Work>
std::optional<Reply> OnWindowThread(GuiRunner& runner, HWND window, Work work)
{
    auto queue = ce::windows::QueueOf(window);
    if (!queue)
        return std::nullopt;
    return RunOn(runner, queue, [window, work] { return work(window); });
}

Reply Show(const ShowWindowRequest& request, GuiRunner& runner)
{
    if (request.command < SW_HIDE || request.command > 11)
        return Refuse("unknown show command");
    int command = request.command;
    auto reply = OnWindowThread(runner, LocalHandle(request.window),
                                [command](HWND window) { return EncodeReply(FlagReply{ShowWindow(window, command)}); });
    return reply ? std::move(*reply) : Fail("no such window");
}

Reply SetForeground(const SetForegroundRequest& request, GuiRunner& runner)
{
    auto reply = OnWindowThread(runner, LocalHandle(request.window),
                                [](HWND window) { return EncodeReply(FlagReply{SetForegroundWindow(window)}); });
    return reply ? std::move(*reply) : Fail("no such window");
}

Reply IsWindowThere(const IsWindowRequest& request, GuiRunner& runner)
{
    auto reply = OnWindowThread(runner, LocalHandle(request.window),
                                [](HWND window) { return EncodeReply(FlagReply{IsWindow(window)}); });
    return reply ? std::move(*reply) : EncodeReply(FlagReply{FALSE});
}

Reply WindowText(const GetWindowTextRequest& request, GuiRunner& runner)
{
    if (request.capacity <= 0 || request.capacity > 65536)
        return Refuse("bad text capacity");
    int capacity = request.capacity;
    auto reply = OnWindowThread(runner, LocalHandle(request.window), [capacity](HWND window) {
        std::u16string text(static_cast<std::size_t>(capacity), u'\0');
        int length = GetWindowText(window, text.data(), capacity);
        text.resize(static_cast<std::size_t>(std::clamp(length, 0, capacity - 1)));
        return EncodeReply(TextReply{std::move(text)});
    });
    return reply ? std::move(*reply) : Fail("no such window");
}

Reply Broadcast(const BroadcastRequest& request, GuiRunner& runner)
{
    UINT message = request.message;
    auto wParam = static_cast<WPARAM>(request.wParam);
    auto lParam = static_cast<LPARAM>(request.lParam);
    if (!CrossesProcesses(message, lParam))
        return Refuse("the message carries a pointer");
    // Each window handles it on its own thread, one after another.
    for (HWND window : ce::windows::TopLevelWindowHandles()) {
        auto queue = ce::windows::QueueOf(window);
        if (!queue)
            continue; // on its way out
        auto done = runner.Run(
            [window, message, wParam, lParam] {
                if (IsWindow(window))
                    SendMessage(window, message, wParam, lParam);
            },
            std::move(queue));
        if (done != GuiRunner::Result::Done)
            return {};
    }
    return OkReply().Take();
}

Reply Report(const ReportRequest&, GuiRunner& runner)
{
    return RunOn(runner, nullptr, [] { return EncodeReply(ReportReply{CollectReport()}); });
}

Reply Picture(const WritePngRequest& request, GuiRunner& runner)
{
    HWND window = LocalHandle(request.window);
    return RunOn(runner, nullptr, [window, path = request.path] { return WritePng(window, path); });
}

Reply Tap(const TapRequest& request, GuiRunner& runner)
{
    POINT point{request.x, request.y};
    return InputPair(
        runner, [point] { return ce::windows::PostPointerMessage(WM_LBUTTONDOWN, point); },
        [point] { return ce::windows::PostPointerMessage(WM_LBUTTONUP, point); });
}

Reply Key(const KeyRequest& request, GuiRunner& runner)
{
    return KeyChord(runner, request.key, request.modifiers);
}

Reply WaitIdle(const WaitIdleRequest&, GuiRunner& runner)
{
    if (runner.RunWhenIdle([] {}) != GuiRunner::Result::Done)
        return {};
    return OkReply().Take();
}

Reply Wheel(const WheelRequest& request, GuiRunner& runner)
{
    POINT point{request.x, request.y};
    std::int32_t turn = request.turn;
    return InputPair(
        runner, [point, turn] { return ce::windows::PostWheelMessage(point, turn); }, [] { return true; });
}

Reply Char(const CharRequest& request, GuiRunner& runner)
{
    std::uint32_t unit = request.unit;
    return InputPair(
        runner, [unit] { return ce::windows::PostKeyMessage(WM_CHAR, unit); }, [] { return true; });
}

Reply Close(const CloseRequest&, GuiRunner& runner)
{
    return RunOn(runner, nullptr,
                 [] { return ce::windows::CloseProgram() ? OkReply().Take() : Fail("no window to close"); });
}

using Handler = Reply (*)(std::span<const std::uint8_t> fields, GuiRunner& runner);

// Decodes the request's fields, refuses a malformed one with its reason,
// and hands the rest to the request's named handler.
template <typename Request, Reply (*Handle)(const Request&, GuiRunner&)>
Reply Serve(std::span<const std::uint8_t> fields, GuiRunner& runner)
{
    std::optional<Request> request = DecodeRequest<Request>(fields);
    if (!request || !WellFormed(*request))
        return Refuse(Request::kMalformed);
    return Handle(*request, runner);
}

struct HandlerRow {
    Op op;
    Handler handle;
};

// One row a request: its operation and its handler.
constexpr HandlerRow kHandlerRows[] = {
    {Op::Hello, Serve<HelloRequest, Hello>},
    {Op::FindWindow, Serve<FindWindowRequest, Find>},
    {Op::ShowWindow, Serve<ShowWindowRequest, Show>},
    {Op::SetForeground, Serve<SetForegroundRequest, SetForeground>},
    {Op::IsWindow, Serve<IsWindowRequest, IsWindowThere>},
    {Op::GetWindowText, Serve<GetWindowTextRequest, WindowText>},
    {Op::Broadcast, Serve<BroadcastRequest, Broadcast>},
    {Op::Report, Serve<ReportRequest, Report>},
    {Op::WritePng, Serve<WritePngRequest, Picture>},
    {Op::Tap, Serve<TapRequest, Tap>},
    {Op::Key, Serve<KeyRequest, Key>},
    {Op::WaitIdle, Serve<WaitIdleRequest, WaitIdle>},
    {Op::Wheel, Serve<WheelRequest, Wheel>},
    {Op::Char, Serve<CharRequest, Char>},
    {Op::Close, Serve<CloseRequest, Close>},
};
static_assert(std::size(kHandlerRows) == std::tuple_size_v<Requests>, "every described request has its handler");

// The handlers by operation byte.
constexpr std::array<Handler, 256> kHandlers = [] {
    std::array<Handler, 256> handlers{};
    for (const HandlerRow& row : kHandlerRows)
        handlers[static_cast<std::uint8_t>(row.op)] = row.handle;
    return handlers;
}();

} // namespace

// Decides whether a message still makes sense in another process. A pointer in a parameter would
// refer to the sender's memory, so a message is let through only when its parameters are taken to
// be numbers.
bool CrossesProcesses(UINT message, LPARAM lParam)
{
    // System notices whose parameters are plain numbers.
    constexpr UINT kNull = 0x0000, kSysColorChange = 0x0015, kFontChange = 0x001D, kTimeChange = 0x001E;
    switch (message) {
    case kNull:
    case kSysColorChange:
    case kFontChange:
    case kTimeChange:
        return true;
    // This message may name the changed section by pointer; with a null parameter it says only
    // that something changed.
    case WM_WININICHANGE:
        return lParam == 0; // otherwise it points at a section name
    }
    // Programs' own messages, by the convention that they carry numbers.
    return message >= WM_USER && message <= 0xFFFF;
}

Reply HandleRequest(std::span<const std::uint8_t> request, GuiRunner& runner)
{
    if (request.empty())
        return Refuse("empty request");
    const Handler handle = kHandlers[request.front()];
    if (handle == nullptr)
        return Refuse("unknown operation");
    return handle(request.subspan(1), runner);
}

} // namespace ce::session
