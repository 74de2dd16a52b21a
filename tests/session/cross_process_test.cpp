#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <vector>

#include <todaycmn.h>

#include "peer_processes.h"
#include "processes/entry/termination_signals.h"
#include "session/inspector.h"
#include "session/peer_directory.h"
#include "session/unix_socket.h"
#include "support/device_root.h"
#include "support/output_capture.h"

namespace {

namespace fs = std::filesystem;

class CrossProcess : public PeerProcessTest {};

TEST_F(CrossProcess, SecondProcessFindsTheFirstByTitleAndBringsItForward)
{
    pid_t first = peers.Start([] {
        MakePeerWindow(u"Quorvik Tallyport");
        MakePeerWindow(u"Other"); // made later, so it is the foreground window
    });
    ASSERT_NE(first, 0);

    HWND found = FindWindow(nullptr, u"Quorvik Tallyport");
    ASSERT_NE(found, nullptr);
    // A handle carries its owner's pid in the upper 32 bits, so a handle from pid 1234 gives 1234
    // after the shift.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(found) >> 32, static_cast<std::uintptr_t>(first));
    EXPECT_TRUE(IsWindow(found));
    WCHAR text[64] = {};
    EXPECT_EQ(GetWindowText(found, text, 64), 17);
    EXPECT_EQ(std::u16string(text), u"Quorvik Tallyport");
    EXPECT_EQ(FindWindow(nullptr, u"Nobody Has This Title"), nullptr);

    auto activated = MarkPath(first, "Quorvik Tallyport", "activated");
    fs::remove(activated); // made visible, it was activated once already
    ShowWindow(found, SW_SHOW);
    EXPECT_TRUE(SetForegroundWindow(found));
    EXPECT_TRUE(fs::exists(activated)) << "the owner's window procedure saw WM_ACTIVATE";

    auto report = ce::session::Inspector().Report(first);
    ASSERT_TRUE(report);
    ASSERT_FALSE(report->windows.empty());
    // "Other" was made later and began on top, so finding this window first shows that the
    // stacking order changed in the owner too.
    EXPECT_EQ(report->windows.front().text, u"Quorvik Tallyport") << "brought to the top";
    EXPECT_TRUE(report->windows.front().foreground);

    peers.Kill(first);
    // The handle still names the dead pid, so IsWindow must notice that its owner is gone.
    EXPECT_FALSE(IsWindow(found));
}

TEST_F(CrossProcess, BroadcastReachesEveryTopLevelWindowOfEveryProcessBeforeItReturns)
{
    std::vector<pid_t> pids;
    for (int i = 0; i < 3; ++i) {
        pids.push_back(peers.Start([] {
            MakePeerWindow(u"First");
            MakePeerWindow(u"Second");
        }));
        ASSERT_NE(pids.back(), 0);
    }

    SendMessage(HWND_BROADCAST, WM_WININICHANGE, TODAY_RELOAD_ITEMS, 0);

    for (pid_t pid : pids)
        for (const char* title : {"First", "Second"})
            EXPECT_TRUE(fs::exists(MarkPath(pid, title, "setting-242"))) << pid << " " << title;
}

TEST_F(CrossProcess, BroadcastCarryingAPointerStaysInItsProcess)
{
    pid_t peer = peers.Start([] { MakePeerWindow(u"Peer"); });
    ASSERT_NE(peer, 0);

    SendMessage(HWND_BROADCAST, WM_WININICHANGE, TODAY_RELOAD_ITEMS, reinterpret_cast<LPARAM>(u"intl"));
    SendMessage(HWND_BROADCAST, WM_WININICHANGE, 0xF3, 0); // handled after the first, had it gone out

    EXPECT_TRUE(fs::exists(MarkPath(peer, "Peer", "setting-243")));
    EXPECT_FALSE(fs::exists(MarkPath(peer, "Peer", "setting-242")));
}

// A socket file left behind with nobody listening on it.
fs::path OrphanSocket(pid_t pid)
{
    fs::create_directories(ce::RunFolder());
    fs::path path = ce::session::SocketPath(pid);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The structure starts zeroed and the last byte is left out of the copy, so the path stays
    // terminated even when it is cut.
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    // bind creates the socket file, and closing the descriptor does not remove it. As listen is
    // never called, connecting to it is refused.
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    close(fd);
    return path;
}

TEST_F(CrossProcess, DeadPeersAreSkippedAndTheirSocketsRemoved)
{
    pid_t live = peers.Start([] { MakePeerWindow(u"Live"); });
    pid_t killed = peers.Start([] { MakePeerWindow(u"Killed"); });
    ASSERT_NE(live, 0);
    ASSERT_NE(killed, 0);
    peers.Kill(killed);
    fs::path orphan = OrphanSocket(4000000);
    // Both files must exist beforehand, or their absence later would not show that the lookup
    // removed them.
    ASSERT_TRUE(fs::exists(ce::session::SocketPath(killed)));
    ASSERT_TRUE(fs::exists(orphan));

    // This lookup is also what triggers the cleanup: it tries each peer's socket and finds these
    // two dead.
    EXPECT_EQ(FindWindow(nullptr, u"Killed"), nullptr);

    EXPECT_FALSE(fs::exists(ce::session::SocketPath(killed)));
    EXPECT_FALSE(fs::exists(orphan));
    EXPECT_TRUE(fs::exists(ce::session::SocketPath(live)));
    EXPECT_NE(FindWindow(nullptr, u"Live"), nullptr);
}

// Ctrl+C or SIGTERM: the program leaves the session before its signal ends
// it, so no other program meets its socket or listing.
TEST_F(CrossProcess, APeerEndedByATerminationSignalLeavesTheSessionFirst)
{
    for (int signal : {SIGINT, SIGTERM}) {
        pid_t peer = peers.Start([] {
            // Runs inside the peer, before its window is made, so the signal handling is in place
            // by the time the test sends a signal.
            ce::processes::EndOnTerminationSignals();
            MakePeerWindow(u"Ending");
        });
        ASSERT_NE(peer, 0);
        ASSERT_TRUE(fs::exists(ce::session::SocketPath(peer)));
        int status = peers.End(peer, signal);
        // The peer must die of the signal itself after its cleanup. A normal exit would hide from
        // its parent that it was interrupted.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "ended by its own signal: " << status;
        EXPECT_FALSE(fs::exists(ce::session::SocketPath(peer))) << signal;
        EXPECT_FALSE(fs::exists(ce::session::ListingPath(peer))) << signal;
    }
}

TEST_F(CrossProcess, PeerThatNeverAnswersDoesNotHoldTheSender)
{
    pid_t stopped = peers.Start([] { MakePeerWindow(u"Stopped"); });
    pid_t awake = peers.Start([] { MakePeerWindow(u"Awake"); });
    ASSERT_NE(stopped, 0);
    ASSERT_NE(awake, 0);
    ASSERT_TRUE(peers.Stop(stopped));

    testing_support::StderrCapture errors;
    auto sender =
        std::async(std::launch::async, [] { SendMessage(HWND_BROADCAST, WM_WININICHANGE, TODAY_RELOAD_ITEMS, 0); });
    bool returned = sender.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    EXPECT_TRUE(fs::exists(ce::session::SocketPath(stopped))) << "a stopped peer is alive; its socket stays";
    peers.Kill(stopped); // frees a sender that waited on, so the test ends either way
    sender.wait();
    std::string written = errors.Finish();

    EXPECT_TRUE(returned) << "the sender waited beyond its bound";
    EXPECT_NE(written.find("process " + std::to_string(stopped) + " "), std::string::npos) << written;
    EXPECT_TRUE(fs::exists(MarkPath(awake, "Awake", "setting-242"))) << "the sender went on to the others";
}

// Peers that connect and say nothing cost only themselves: another peer's
// request is answered at once, not after each silent one's deadline.
TEST_F(CrossProcess, SilentConnectionsDoNotDelayOtherPeers)
{
    pid_t busy = peers.Start([] { MakePeerWindow(u"Crowded"); });
    ASSERT_NE(busy, 0);
    // The descriptors stay open until the test ends, so all twelve connections are still silent
    // during the lookup.
    std::vector<ce::UniqueFd> silent(12);
    for (ce::UniqueFd& socket : silent)
        ASSERT_EQ(ce::session::ConnectTo(ce::session::SocketPath(busy), socket), ce::session::ConnectResult::Connected);

    const auto started = std::chrono::steady_clock::now();
    EXPECT_NE(FindWindow(nullptr, u"Crowded"), nullptr);
    const auto took = std::chrono::steady_clock::now() - started;
    // One silent connection alone used to hold every other for 2 s.
    EXPECT_LT(took, std::chrono::seconds(4))
        << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
}

} // namespace
