/*
 * Decodes one request from a peer, checks its fields and carries it out, giving back the encoded
 * reply. HandleRequest reads and validates first; work that touches windows is then handed to the
 * GuiRunner, through RunOn, InputPair or KeyChord or directly, and the calling side waits for the
 * result. A reply begins with a status: Ok with any results, Refused for a request that is not
 * acceptable, Failed for one that could not be done. An empty reply means that the runner did not
 * finish the work.
 */
#include "session/request_handlers.h"

#include <algorithm>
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
#include "session/wire.h"
#include "wctext.h"
#include "windows/input.h"
#include "windows/painting.h"
#include "windows/program_close.h"
#include "windows/window_manager.h"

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

// The window's own thread, or nothing when no such window lives here.
std::shared_ptr<ce::windows::MessageQueue> QueueOf(HWND window)
{
    // A window already marked destroyed counts as missing, even while its object can still be
    // found.
    auto object = ce::windows::FindWindowObject(window);
    return object && !object->destroyed ? object->queue : nullptr;
}

// Returns the first live top-level window that meets the given conditions, comparing without
// regard to case. A condition that is absent matches anything, so with neither given the first
// live window is the answer.
HWND FindLocal(const std::optional<std::u16string>& className, const std::optional<std::u16string>& title)
{
    for (const auto& top : ce::windows::WindowManager::Instance().TopLevelWindows()) {
        if (top->destroyed)
            continue;
        if (className && _wcsicmp(className->c_str(), top->windowClass->name.c_str()) != 0)
            continue;
        if (title && _wcsicmp(title->c_str(), top->text.c_str()) != 0)
            continue;
        return top->handle;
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
    // A relative path would be resolved against this process's directory and not the caller's. An
    // embedded null would cut the name short once it is passed on as a C string.
    if (path.empty() || path.front() != '/' || path.size() >= PATH_MAX || path.find('\0') != std::string::npos)
        return Refuse("the path must be absolute");
    // The window is checked before the file is opened, so a refused request leaves no file behind.
    // A null window stands for the whole screen.
    if (window != nullptr) {
        auto object = ce::windows::FindWindowObject(window);
        if (!object || object->destroyed || (object->style & WS_CHILD))
            return Refuse("no such top-level window");
    }
    UniqueFd file = OpenOutput(path);
    if (!file)
        return Fail("cannot open the file for writing");
    // The encoder writes through the descriptor already opened, not the path.
    std::string through = "/proc/self/fd/" + std::to_string(file.Get());
    // The name above refers to the open descriptor, so the file object must stay alive until the
    // encoder returns.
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

// The cases share one pattern: read every field, then test Finished together with the ranges, and
// act only after that. Reads are not checked one at a time, so no value may be used before that
// test.
Reply HandleRequest(std::span<const std::uint8_t> request, GuiRunner& runner)
{
    Reader reader(request);
    auto op = static_cast<Op>(reader.U8());
    if (!reader.Ok())
        return Refuse("empty request");
    switch (op) {
    case Op::Hello: {
        if (!reader.Finished())
            return Refuse("malformed hello");
        // Answered on the calling thread without the runner, so a greeting does not wait for the
        // windows' thread.
        auto count = ce::windows::WindowManager::Instance().TopLevelWindows().size();
        return OkReply().Text(OwnProgramName()).U32(static_cast<std::uint32_t>(count)).Take();
    }
    // Both texts are always present in the request, and the flags say whether they count. That
    // keeps an empty title, which matches untitled windows, apart from no title at all.
    case Op::FindWindow: {
        bool hasClass = reader.U8() != 0;
        std::u16string className = reader.Text16();
        bool hasTitle = reader.U8() != 0;
        std::u16string title = reader.Text16();
        if (!reader.Finished() || className.size() > kMaxFindText || title.size() > kMaxFindText)
            return Refuse("malformed find");
        std::optional<std::u16string> wantedClass = hasClass ? std::optional(className) : std::nullopt;
        std::optional<std::u16string> wantedTitle = hasTitle ? std::optional(title) : std::nullopt;
        return RunOn(runner, nullptr, [wantedClass, wantedTitle] {
            // No match is still an Ok reply, with a handle of 0.
            auto found = reinterpret_cast<std::uintptr_t>(FindLocal(wantedClass, wantedTitle));
            return OkReply().U64(found).Take();
        });
    }
    case Op::ShowWindow:
    case Op::SetForeground:
    case Op::IsWindow:
    case Op::GetWindowText: {
        std::uint64_t value = reader.U64();
        // Two of these four requests carry a number after the handle. It must be read for exactly
        // those, or Finished would reject the request.
        std::int32_t argument = op == Op::ShowWindow || op == Op::GetWindowText ? reader.I32() : 0;
        if (!reader.Finished() || !IsLocalHandleShape(value))
            return Refuse("malformed window request");
        if (op == Op::ShowWindow && (argument < SW_HIDE || argument > 11))
            return Refuse("unknown show command");
        // The capacity comes from the peer and sizes a buffer below, so it is bounded before any
        // work is posted.
        if (op == Op::GetWindowText && (argument <= 0 || argument > 65536))
            return Refuse("bad text capacity");
        HWND window = LocalHandle(value);
        auto queue = QueueOf(window);
        // For IsWindow a missing window is a valid answer and gives FALSE; the other operations
        // need the window and fail.
        if (!queue)
            return op == Op::IsWindow ? OkReply().I32(FALSE).Take() : Fail("no such window");
        return RunOn(runner, queue, [op, window, argument] {
            switch (op) {
            case Op::ShowWindow:
                return OkReply().I32(ShowWindow(window, argument)).Take();
            case Op::SetForeground:
                return OkReply().I32(SetForegroundWindow(window)).Take();
            case Op::IsWindow:
                return OkReply().I32(IsWindow(window)).Take();
            default: {
                // The capacity includes the terminator, as it does for GetWindowText: a capacity
                // of 6 returns at most 5 units, and the terminator is not sent.
                std::u16string text(static_cast<std::size_t>(argument), u'\0');
                int length = GetWindowText(window, text.data(), argument);
                text.resize(static_cast<std::size_t>(std::clamp(length, 0, argument - 1)));
                return OkReply().Text16(text).Take();
            }
            }
        });
    }
    case Op::Broadcast: {
        auto message = reader.U32();
        auto wParam = static_cast<WPARAM>(reader.U64());
        auto lParam = static_cast<LPARAM>(reader.I64());
        if (!reader.Finished() || message > 0xFFFF)
            return Refuse("malformed broadcast");
        // The filter is applied on the receiving side, whatever the sender has checked before.
        if (!CrossesProcesses(message, lParam))
            return Refuse("the message carries a pointer");
        // Each window handles it on its own thread, one after another.
        for (const auto& top : ce::windows::WindowManager::Instance().TopLevelWindows()) {
            HWND window = top->handle;
            auto done = runner.Run(
                [window, message, wParam, lParam] {
                    // Tested on the window's own thread just before sending, because handling the
                    // message in an earlier window may have destroyed this one.
                    if (IsWindow(window))
                        SendMessage(window, message, wParam, lParam);
                },
                top->queue);
            // One window that does not finish ends the broadcast; those after it do not get the
            // message.
            if (done != GuiRunner::Result::Done)
                return {};
        }
        return OkReply().Take();
    }
    case Op::Report:
        if (!reader.Finished())
            return Refuse("malformed report request");
        // Collected and encoded in one piece of work, so the report shows the windows as they were
        // during that one run.
        return RunOn(runner, nullptr, [] {
            Writer writer = OkReply();
            WriteReport(writer, CollectReport());
            return writer.Take();
        });
    case Op::WritePng: {
        std::uint64_t value = reader.U64();
        std::string path = reader.Text();
        // Zero passes the shape check as the request for the whole screen. Other values must look
        // like a handle of this process.
        if (!reader.Finished() || (value != 0 && !IsLocalHandleShape(value)))
            return Refuse("malformed image request");
        HWND window = LocalHandle(value);
        return RunOn(runner, nullptr, [window, path] { return WritePng(window, path); });
    }
    case Op::Tap: {
        std::int32_t x = reader.I32();
        std::int32_t y = reader.I32();
        // Mouse messages pack each coordinate into 16 bits, so a position outside the signed
        // 16-bit range could not be delivered unchanged.
        if (!reader.Finished() || x < -32768 || x > 32767 || y < -32768 || y > 32767)
            return Refuse("malformed tap");
        POINT point{x, y};
        // Both halves use the same point, which makes the pair a click and not a drag.
        return InputPair(
            runner, [point] { return ce::windows::PostPointerMessage(WM_LBUTTONDOWN, point); },
            [point] { return ce::windows::PostPointerMessage(WM_LBUTTONUP, point); });
    }
    case Op::Key: {
        std::uint32_t key = reader.U32();
        std::uint32_t modifiers = reader.U32();
        // Virtual-key codes run from 1 to 0xFE. Zero names no key, and a modifier value above the
        // three flags combined is refused.
        if (!reader.Finished() || key == 0 || key > 0xFE || modifiers > (kShiftKey | kControlKey | kAltKey))
            return Refuse("malformed key");
        return KeyChord(runner, key, modifiers);
    }
    case Op::Wheel: {
        std::int32_t x = reader.I32();
        std::int32_t y = reader.I32();
        std::int32_t turn = reader.I32();
        // A turn of 0 would be a wheel message without movement, so it is refused along with
        // values that do not fit 16 bits.
        if (!reader.Finished() || x < -32768 || x > 32767 || y < -32768 || y > 32767 || turn == 0 || turn < -32768 ||
            turn > 32767)
            return Refuse("malformed wheel");
        POINT point{x, y};
        // A wheel has no release. The second step does nothing but wait its turn, so the reply
        // comes after the turn has been handled.
        return InputPair(
            runner, [point, turn] { return ce::windows::PostWheelMessage(point, turn); }, [] { return true; });
    }
    case Op::Char: {
        std::uint32_t unit = reader.U32();
        // The value is one UTF-16 unit and not a whole character. A character beyond 0xFFFF takes
        // two requests: U+1F600 is sent as 0xD83D and then 0xDE00.
        if (!reader.Finished() || unit == 0 || unit > 0xFFFF)
            return Refuse("malformed character");
        return InputPair(
            runner, [unit] { return ce::windows::PostKeyMessage(WM_CHAR, unit); }, [] { return true; });
    }
    case Op::Close:
        if (!reader.Finished())
            return Refuse("malformed close request");
        // The reply tells whether CloseProgram found something to close.
        return RunOn(runner, nullptr,
                     [] { return ce::windows::CloseProgram() ? OkReply().Take() : Fail("no window to close"); });
    case Op::WaitIdle:
        if (!reader.Finished())
            return Refuse("malformed idle request");
        // The empty work runs once the runner finds the program idle, so its completion is the
        // answer itself.
        if (runner.RunWhenIdle([] {}) != GuiRunner::Result::Done)
            return {};
        return OkReply().Take();
    }
    // Reached by an operation byte that matches none of the cases, since the cast from a byte
    // accepts any value.
    return Refuse("unknown operation");
}

} // namespace ce::session
