// A device root of any length: sockaddr_un holds 107 bytes of a path, and a
// run folder deeper than that still listens, connects and finds programs.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "peer_processes.h"
#include "session/inspector.h"
#include "session/peer_directory.h"
#include "session/unix_socket.h"
#include "support/device_root.h"

namespace {

namespace fs = std::filesystem;
using ce::session::ConnectResult;

// Comfortably past sun_path, as a root under a deep home folder can be.
constexpr std::size_t kLongRoot = 220;

class LongRootSocket : public ::testing::Test {
protected:
    testing_support::TempDeviceRoot root{kLongRoot};
};

// A path of exactly `length` bytes that ends in `name`, its folders made.
fs::path PathOfLength(fs::path folder, const std::string& name, std::size_t length)
{
    // What the folders below `folder` take, each with its slash.
    std::size_t left = length - folder.native().size() - 1 - name.size();
    while (left > 0) {
        std::size_t part = std::min<std::size_t>(left - 1, 100);
        if (left - part - 1 == 1)
            --part; // a lone slash is no folder
        folder /= std::string(part, 'f');
        fs::create_directories(folder);
        left -= part + 1;
    }
    return folder / name;
}

TEST_F(LongRootSocket, ListensAndConnectsAtPathsOfEveryLength)
{
    const fs::path shortBase = fs::temp_directory_path() / ("ce-short-" + std::to_string(::getpid()));
    fs::create_directories(shortBase);
    const std::size_t lengths[] = {40, 107, 108, 300, 1000};
    for (std::size_t length : lengths) {
        SCOPED_TRACE(length);
        const std::string name = "1234.sock";
        const fs::path base = length > root.path().native().size() + 20 ? root.path() : shortBase;
        const fs::path path = PathOfLength(base, name, length);
        const fs::path folder = path.parent_path();
        ASSERT_EQ(path.native().size(), length);

        ce::session::Listener listener = ce::session::Listen(path);
        ASSERT_TRUE(listener.socket) << listener.failure;
        struct stat info {};
        ASSERT_EQ(::lstat(path.c_str(), &info), 0) << "the socket is not at its own path";
        EXPECT_TRUE(S_ISSOCK(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        EXPECT_FALSE(fs::exists(fs::symlink_status(folder / ".1234.sock.new")));

        ce::UniqueFd client;
        ASSERT_EQ(ce::session::ConnectTo(path, client), ConnectResult::Connected);
        EXPECT_EQ(ce::session::SameUserPeer(client.Get()), ::getpid());

        listener.socket.Reset();
        EXPECT_EQ(ce::session::ConnectTo(path, client), ConnectResult::Refused) << "nobody listens any more";
        fs::remove(path);
        EXPECT_EQ(ce::session::ConnectTo(path, client), ConnectResult::Missing);
        EXPECT_EQ(ce::session::ConnectTo(folder / "gone" / name, client), ConnectResult::Missing);
    }
    std::error_code ignored;
    fs::remove_all(shortBase, ignored);
}

TEST_F(LongRootSocket, AFolderThatCannotBeReachedIsNamedWithItsCause)
{
    fs::path missing = root.path() / "no such folder";
    ce::session::Listener listener = ce::session::Listen(missing / "1234.sock");
    EXPECT_FALSE(listener.socket);
    EXPECT_EQ(listener.failure, "cannot open the folder " + missing.string() + ": No such file or directory");
}

class LongRootSession : public PeerProcessTest {
protected:
    LongRootSession() : PeerProcessTest(kLongRoot) {}
};

TEST_F(LongRootSession, FindWindowReachesAProgramInADeepRootAndBringsItForward)
{
    ASSERT_GE(ce::session::SocketPath(1).native().size(), 108u) << "the root is not deep enough to test anything";
    pid_t first = peers.Start([] {
        MakePeerWindow(u"Deep Program");
        MakePeerWindow(u"Other"); // made later, so it is the foreground window
    });
    ASSERT_NE(first, 0) << "the program never joined the session";
    EXPECT_TRUE(fs::exists(ce::session::SocketPath(first)));

    HWND found = FindWindow(nullptr, u"Deep Program");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(found) >> 32, static_cast<std::uintptr_t>(first));
    // Bringing it forward goes to the owner over its socket.
    auto activated = MarkPath(first, "Deep Program", "activated");
    fs::remove(activated);
    EXPECT_TRUE(SetForegroundWindow(found));
    EXPECT_TRUE(fs::exists(activated)) << "the owner never heard of it";
    auto report = ce::session::Inspector().Report(first);
    ASSERT_TRUE(report);
    ASSERT_FALSE(report->windows.empty());
    EXPECT_EQ(report->windows.front().text, u"Deep Program");
}

} // namespace
