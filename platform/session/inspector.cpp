#include "session/inspector.h"
#include "session/report_wire.h"

#include <fstream>
#include <sstream>

#include "session/peer_call.h"
#include "session/peer_directory.h"
#include "session/requests.h"

namespace ce::session {

namespace {

// The parent of a process, from /proc; 0 when unknown.
pid_t ParentOf(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return 0;
    // The name in parentheses may hold anything; the fields follow the last ')'.
    const auto end = line.rfind(')');
    if (end == std::string::npos)
        return 0;
    // For "42 (a) b) S 7" the last ')' leaves " S 7", so the state reads as S and the parent as 7.
    std::istringstream fields(line.substr(end + 1));
    char state = 0;
    pid_t parent = 0;
    fields >> state >> parent;
    return fields ? parent : 0;
}

// The process that serves a pid: itself, or when it has no socket, the one
// program of the session it runs as its child (a supervisor's program,
// such as today.exe's screen).
pid_t Served(pid_t pid)
{
    std::error_code error;
    if (pid <= 0 || std::filesystem::exists(SocketPath(pid), error))
        return pid;
    pid_t served = 0;
    for (pid_t peer : ListedPeers()) {
        if (ParentOf(peer) != pid)
            continue;
        // A second child makes the choice ambiguous, so the pid is kept as given rather than
        // sending the request to a guessed program.
        if (served != 0)
            return pid;
        served = peer;
    }
    return served != 0 ? served : pid;
}

std::string ProcessText(pid_t pid)
{
    return "process " + std::to_string(pid);
}

Expected<void> Describe(const PeerReply& reply, pid_t pid)
{
    switch (reply.outcome) {
    case CallOutcome::Answered:
        if (reply.status == Status::Ok)
            return Done();
        return Failure(reply.status == Status::Refused ? ERROR_INVALID_PARAMETER : ERROR_GEN_FAILURE,
                       reply.reason.empty() ? "refused" : reply.reason);
    case CallOutcome::Gone:
        return Failure(ERROR_NOT_FOUND, ProcessText(pid) + " is not in the session");
    case CallOutcome::Silent:
        return Failure(ERROR_TIMEOUT, ProcessText(pid) + " did not answer in time");
    case CallOutcome::Unreachable:
        break;
    }
    return Failure(ProcessText(pid) + " cannot be reached");
}

Error Malformed(std::string what)
{
    return Failure(ERROR_INVALID_DATA, std::move(what));
}

// A done request whose reply carries nothing more.
Expected<void> Expect(const PeerReply& reply, pid_t pid)
{
    CE_TRY(Describe(reply, pid));
    if (!reply.Fields().Finished())
        return Malformed("malformed reply");
    return Done();
}

} // namespace

SessionSurvey Inspector::Survey() const
{
    SessionSurvey survey;
    for (pid_t pid : ListedPeers()) {
        PeerRecord record = ReadPeerRecord(pid);
        if (record.presence == Presence::Gone) {
            RemovePeerSocket(pid);
            continue;
        }
        PeerReply reply = CallPeer(pid, Encode(HelloRequest{}), bound_);
        if (reply.outcome == CallOutcome::Gone)
            continue;
        Expected<void> answered = Describe(reply, pid);
        if (answered) {
            Reader reader = reply.Fields();
            if (auto hello = ReadFields<HelloReply>(reader)) {
                survey.reached.push_back(ProcessInfo{pid, std::move(hello->program), hello->topLevelWindows});
                continue;
            }
            answered = Malformed("malformed reply");
        }
        std::string program = record.listing ? record.listing->program : std::string();
        survey.unreached.push_back(UnreachedProcess{pid, std::move(program), answered.TakeError().message});
    }
    return survey;
}

std::vector<ProcessInfo> Inspector::Processes() const
{
    return Survey().reached;
}

Expected<WindowReport> Inspector::Report(pid_t pid) const
{
    PeerReply reply = CallPeer(Served(pid), Encode(ReportRequest{}), bound_);
    CE_TRY(Describe(reply, pid));
    Reader reader = reply.Fields();
    auto fields = ReadFields<ReportReply>(reader);
    if (!fields)
        return Malformed("malformed report");
    return std::move(fields->report);
}

Expected<void> Inspector::Tap(pid_t pid, int x, int y) const
{
    return Expect(CallPeer(Served(pid), Encode(TapRequest{x, y}), bound_), pid);
}

Expected<void> Inspector::Key(pid_t pid, unsigned virtualKey, std::uint32_t modifiers) const
{
    return Expect(CallPeer(Served(pid), Encode(KeyRequest{virtualKey, modifiers}), bound_), pid);
}

Expected<void> Inspector::Wheel(pid_t pid, int x, int y, int turn) const
{
    return Expect(CallPeer(Served(pid), Encode(WheelRequest{x, y, turn}), bound_), pid);
}

Expected<void> Inspector::Type(pid_t pid, std::u16string_view text) const
{
    for (char16_t unit : text) {
        CE_TRY(Expect(CallPeer(Served(pid), Encode(CharRequest{unit}), bound_), pid));
    }
    return Done();
}

Expected<void> Inspector::Close(pid_t pid) const
{
    return Expect(CallPeer(Served(pid), Encode(CloseRequest{}), bound_), pid);
}

Expected<void> Inspector::WaitIdle(pid_t pid) const
{
    return Expect(CallPeer(Served(pid), Encode(WaitIdleRequest{}), bound_), pid);
}

Expected<void> Inspector::WriteScreenPng(pid_t pid, const std::filesystem::path& path) const
{
    return WriteWindowPng(pid, 0, path);
}

Expected<void> Inspector::WriteWindowPng(pid_t pid, std::uint32_t window, const std::filesystem::path& path) const
{
    std::error_code ignored;
    auto absolute = std::filesystem::absolute(path, ignored);
    return Expect(CallPeer(Served(pid), Encode(WritePngRequest{window, absolute.string()}), bound_), pid);
}

} // namespace ce::session
