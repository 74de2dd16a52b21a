// What programs leave in the run folder: a window listing FindWindow reads
// without reaching its owner, and leftovers of dead programs that the next
// program to start clears away.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "peer_processes.h"
#include "session/peer_directory.h"
#include "support/device_root.h"

namespace {

namespace fs = std::filesystem;

class RunFolder : public PeerProcessTest {};

pid_t OwnerOf(HWND window)
{
    // A window handle carries its owner's pid in the upper 32 bits: for pid 1234 (0x4D2) the
    // handle is 0x4D2 followed by eight hex digits for the window itself.
    return static_cast<pid_t>(reinterpret_cast<std::uintptr_t>(window) >> 32);
}

TEST_F(RunFolder, FindWindowFindsAProgramThatCannotAnswerAndReachingItBringsItForward)
{
    pid_t owner = peers.Start([] {
        MakePeerWindow(u"Quorvik Tallyport");
        MakePeerWindow(u"Other"); // made later, so it is the foreground window
    });
    ASSERT_NE(owner, 0);
    // From here the owner can answer nothing, so whatever FindWindow returns must come from the
    // listing it left.
    ASSERT_TRUE(peers.Stop(owner));

    // Lower case on purpose: the title must match whatever its case.
    HWND byTitle = FindWindow(nullptr, u"quorvik tallyport");
    ASSERT_NE(byTitle, nullptr) << "the listing answers without the owner";
    EXPECT_EQ(OwnerOf(byTitle), owner);
    EXPECT_EQ(FindWindow(u"SessionPeer", nullptr), FindWindow(nullptr, u"Other")) << "the topmost of the class";
    EXPECT_EQ(FindWindow(u"SessionPeer", u"Quorvik Tallyport"), byTitle);
    // Class and title must both match; the right title under another class finds nothing.
    EXPECT_EQ(FindWindow(u"OtherClass", u"Quorvik Tallyport"), nullptr);
    EXPECT_FALSE(SetForegroundWindow(byTitle)) << "a stopped owner cannot be brought forward";

    auto activated = MarkPath(owner, "Quorvik Tallyport", "activated");
    // Without this, the mark from the window's creation would satisfy the last check even if the
    // second activation never happened.
    fs::remove(activated); // made visible, it was activated once already
    kill(owner, SIGCONT);
    EXPECT_TRUE(SetForegroundWindow(byTitle));
    // Checked with no wait, so SetForegroundWindow must not return before the owner has handled
    // the activation.
    EXPECT_TRUE(fs::exists(activated));
}

TEST_F(RunFolder, ListingFollowsRenamesAndDestruction)
{
    pid_t owner = peers.Start([] {
        MakePeerWindow(u"First Name");
        MakePeerWindow(u"Kept");
    });
    ASSERT_NE(owner, 0);
    ASSERT_NE(FindWindow(nullptr, u"First Name"), nullptr);

    // A broadcast returns once every window has handled it.
    SendMessage(HWND_BROADCAST, kRenamePeerWindow, 0, 0);
    // Both old titles must be gone, as the broadcast renamed both windows; the lookup of the new
    // title may then return either one.
    EXPECT_EQ(FindWindow(nullptr, u"First Name"), nullptr);
    EXPECT_EQ(FindWindow(nullptr, u"Kept"), nullptr);
    HWND renamed = FindWindow(nullptr, u"Renamed");
    EXPECT_NE(renamed, nullptr);

    SendMessage(HWND_BROADCAST, kDestroyPeerWindow, 0, 0);
    EXPECT_EQ(FindWindow(nullptr, u"Renamed"), nullptr);
    EXPECT_EQ(FindWindow(u"SessionPeer", nullptr), nullptr);

    // Losing its windows does not end the peer, which still waits in its message loop. It must
    // therefore read as live with an empty listing, not as gone.
    auto record = ce::session::ReadPeerRecord(owner);
    EXPECT_EQ(record.presence, ce::session::Presence::Live);
    ASSERT_TRUE(record.listing);
    EXPECT_TRUE(record.listing->windows.empty());
}

// A socket file with nobody listening on it.
void DeadSocket(const fs::path& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address starts zeroed and the copy stops one byte short, so the path stays terminated.
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    // Binding creates the socket file and closing the descriptor does not remove it, which leaves
    // the file with no listener.
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    close(fd);
}

TEST_F(RunFolder, AStartingProgramRemovesWhatDeadProgramsLeft)
{
    using ce::session::ListingPath;
    using ce::session::SocketPath;
    pid_t live = peers.Start([] { MakePeerWindow(u"Live"); });
    pid_t killed = peers.Start([] { MakePeerWindow(u"Killed"); });
    ASSERT_NE(live, 0);
    ASSERT_NE(killed, 0);
    // Killed only after both peers have started, so neither start could clear its files. SIGKILL
    // gives it no chance to remove them itself, so its socket and listing stay for the next
    // program.
    peers.Kill(killed);

    // Left by programs that crashed: under a pid nobody has, under the pid
    // of a process outside the session, and half-made.
    const pid_t nobody = 4000000, outsider = 1;
    fs::path runFolder = ce::RunFolder();
    // A pid that exists is not enough to keep the files: pid 1 is running but is no peer, so its
    // files count as leftovers as well.
    for (pid_t pid : {nobody, outsider}) {
        DeadSocket(SocketPath(pid));
        std::ofstream(ListingPath(pid)) << "left behind";
    }
    DeadSocket(runFolder / ".4000001.sock.new");
    std::ofstream(runFolder / ".4000001.windows.new") << "half made";
    std::ofstream(runFolder / "notes.txt") << "not the session's";
    const fs::path leftovers[] = {SocketPath(killed),
                                  ListingPath(killed),
                                  SocketPath(nobody),
                                  ListingPath(nobody),
                                  SocketPath(outsider),
                                  ListingPath(outsider),
                                  runFolder / ".4000001.sock.new",
                                  runFolder / ".4000001.windows.new"};
    // Makes sure each leftover is really there first; otherwise a file that was never made would
    // pass as one cleared away. The status is that of the path itself, without following links.
    for (const auto& path : leftovers)
        ASSERT_TRUE(fs::exists(fs::symlink_status(path))) << path;

    pid_t started = peers.Start([] { MakePeerWindow(u"Started"); });
    ASSERT_NE(started, 0);

    for (const auto& path : leftovers)
        EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << path << " is still there";
    // The cleanup must spare the files of running peers, both the one that started earlier and the
    // one that did the clearing.
    for (pid_t pid : {live, started}) {
        EXPECT_TRUE(fs::exists(SocketPath(pid))) << pid;
        EXPECT_EQ(ce::session::ReadPeerRecord(pid).presence, ce::session::Presence::Live) << pid;
    }
    // A file that does not follow the session's naming is left alone.
    EXPECT_TRUE(fs::exists(runFolder / "notes.txt"));
}

void CALLBACK RenameOnTick(HWND window, UINT, UINT_PTR, DWORD)
{
    static int ticks = 0;
    // The title changes on every tick, so the listing has to be written anew: "Tick 1" up to "Tick
    // 9", then "Tick 0" on the tenth tick, as only the last digit is kept.
    SetWindowText(window, (u"Tick " + std::u16string(1, static_cast<char16_t>(u'0' + ++ticks % 10))).c_str());
}

// The owner replaces its listing every 10 ms; whoever looks meanwhile sees
// it live every time, and gone once the owner is killed.
TEST_F(RunFolder, AListingBeingReplacedIsLiveAndOneNobodyHoldsIsGone)
{
    // The timer is set in the child, whose message loop dispatches the ticks while the parent
    // reads.
    pid_t owner = peers.Start([] { SetTimer(MakePeerWindow(u"Owner"), 1, 10, RenameOnTick); });
    ASSERT_NE(owner, 0);
    int looks = 0;
    // Reads without pausing for a second, about a hundred timer periods, to land on as many
    // moments of a replacement as it can. The first look that is not live ends the test and names
    // its number.
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
         std::chrono::steady_clock::now() < until; ++looks)
        ASSERT_EQ(ce::session::ReadPeerRecord(owner).presence, ce::session::Presence::Live) << "look " << looks;
    peers.Kill(owner);
    // A killed owner leaves its listing behind, which reads as gone; a pid with no listing at all
    // reads as unknown.
    EXPECT_EQ(ce::session::ReadPeerRecord(owner).presence, ce::session::Presence::Gone);
    EXPECT_EQ(ce::session::ReadPeerRecord(4000000).presence, ce::session::Presence::Unknown) << "no listing";
}

} // namespace
