#include "session/session_calls.h"

#include <algorithm>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "session/foreign_handle.h"
#include "session/peer_call.h"
#include "session/peer_directory.h"
#include "session/program_start.h"
#include "session/request_handlers.h"
#include "session/requests.h"
#include "winbase.h"
#include "winerror.h"
#include "winuser.h"

namespace ce::session {

namespace {

void ReportSilence(pid_t pid)
{
    std::fprintf(stderr, "desktop session: process %d did not answer within %lld ms; going on without it\n",
                 static_cast<int>(pid), static_cast<long long>(kPeerAnswerBound.count()));
}

PeerReply Call(pid_t pid, const std::vector<std::uint8_t>& request)
{
    PeerReply reply = CallPeer(pid, request);
    if (reply.outcome == CallOutcome::Silent)
        ReportSilence(pid);
    return reply;
}

std::optional<ForeignHandle> Foreign(HWND window)
{
    return DecodeForeignHandle(window, ::getpid());
}

// One window request to the owner and its reply's fields; nothing when the
// owner gave no answer, or an answer that is not the request's reply.
template <typename Request>
std::optional<typename Request::Reply> AskOwner(const ForeignHandle& foreign, Request request)
{
    request.window = foreign.local;
    PeerReply reply = Call(foreign.pid, Encode(request));
    if (!reply.Ok())
        return std::nullopt;
    Reader reader = reply.Fields();
    return ReadFields<typename Request::Reply>(reader);
}

template <typename Request>
std::optional<BOOL> ForwardFlag(HWND window, Request request)
{
    auto foreign = Foreign(window);
    if (!foreign)
        return std::nullopt;
    request.window = foreign->local;
    PeerReply reply = Call(foreign->pid, Encode(request));
    if (!reply.Ok()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    Reader reader = reply.Fields();
    auto flag = ReadFields<FlagReply>(reader);
    return flag && flag->result != 0 ? TRUE : FALSE;
}

// One look through every live peer's listing, asking a peer itself only
// when it has no whole listing.
HWND LookThroughPeers(const std::optional<std::u16string>& wantedClass,
                      const std::optional<std::u16string>& wantedTitle)
{
    for (pid_t pid : ListedPeers()) {
        // A program's published listing answers without reaching it, so a
        // program too busy to answer is still found.
        PeerRecord record = ReadPeerRecord(pid);
        if (record.presence == Presence::Gone) {
            RemovePeerSocket(pid);
            continue;
        }
        if (record.listing && record.listing->complete) {
            if (auto found = FindInListing(*record.listing, wantedClass, wantedTitle))
                return MakeForeignHandle(pid, *found);
            continue;
        }
        // No whole listing to go by: ask the program itself.
        FindWindowRequest request{wantedClass.has_value(), wantedClass.value_or(std::u16string()),
                                  wantedTitle.has_value(), wantedTitle.value_or(std::u16string())};
        PeerReply reply = Call(pid, Encode(request));
        if (!reply.Ok())
            continue;
        Reader reader = reply.Fields();
        auto found = ReadFields<HandleReply>(reader);
        if (found && IsLocalHandleShape(found->window))
            return MakeForeignHandle(pid, static_cast<std::uint32_t>(found->window));
    }
    return nullptr;
}

} // namespace

HWND FindWindowInPeers(LPCWSTR className, LPCWSTR windowName)
{
    bool hasClass = className != nullptr && !IS_INTRESOURCE(className);
    std::optional<std::u16string> wantedClass = hasClass ? std::optional<std::u16string>(className) : std::nullopt;
    std::optional<std::u16string> wantedTitle = windowName ? std::optional<std::u16string>(windowName) : std::nullopt;
    // Longer than any program publishes or is asked for: nothing matches.
    if ((wantedClass && wantedClass->size() > kMaxFindText) || (wantedTitle && wantedTitle->size() > kMaxFindText))
        return nullptr;
    // A copy of this program that is starting too may be about to make the
    // window asked for (a single-instance program looks for its own).
    HWND found = nullptr;
    LookWhileEarlierCopiesStart([&] { return (found = LookThroughPeers(wantedClass, wantedTitle)) != nullptr; });
    return found;
}

std::optional<BOOL> ForwardShowWindow(HWND window, int command)
{
    return ForwardFlag(window, ShowWindowRequest{0, command});
}

std::optional<BOOL> ForwardSetForegroundWindow(HWND window)
{
    return ForwardFlag(window, SetForegroundRequest{});
}

std::optional<BOOL> ForwardIsWindow(HWND window)
{
    return ForwardFlag(window, IsWindowRequest{});
}

std::optional<int> ForwardGetWindowText(HWND window, LPWSTR buffer, int maxCount)
{
    auto foreign = Foreign(window);
    if (!foreign)
        return std::nullopt;
    if (buffer == nullptr || maxCount <= 0)
        return 0;
    buffer[0] = 0;
    auto reply = AskOwner(*foreign, GetWindowTextRequest{0, std::min(maxCount, 65536)});
    if (!reply)
        return 0;
    const std::u16string& text = reply->text;
    std::size_t count = std::min<std::size_t>(text.size(), static_cast<std::size_t>(maxCount) - 1);
    std::copy_n(text.begin(), count, buffer);
    buffer[count] = 0;
    return static_cast<int>(count);
}

void BroadcastToPeers(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!CrossesProcesses(message, lParam))
        return;
    auto request =
        Encode(BroadcastRequest{message, static_cast<std::uint64_t>(wParam), static_cast<std::int64_t>(lParam)});
    for (pid_t pid : ListedPeers())
        Call(pid, request);
}

} // namespace ce::session
