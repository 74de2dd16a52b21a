// A device root of any length: sockaddr_un holds 107 bytes of a path, and a
// run folder deeper than that still listens, connects and finds programs.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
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

        ce::Expected<ce::UniqueFd> listener = ce::session::Listen(path);
        ASSERT_TRUE(listener) << listener.Why();
        struct stat info {};
        ASSERT_EQ(::lstat(path.c_str(), &info), 0) << "the socket is not at its own path";
        EXPECT_TRUE(S_ISSOCK(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        EXPECT_FALSE(fs::exists(fs::symlink_status(folder / ".1234.sock.new")));

        ce::UniqueFd client;
        ASSERT_EQ(ce::session::ConnectTo(path, client), ConnectResult::Connected);
        EXPECT_EQ(ce::session::SameUserPeer(client.Get()), ::getpid());

        listener->Reset();
        EXPECT_EQ(ce::session::ConnectTo(path, client), ConnectResult::Refused) << "nobody listens any more";
        fs::remove(path);
        EXPECT_EQ(ce::session::ConnectTo(path, client), ConnectResult::Missing);
        EXPECT_EQ(ce::session::ConnectTo(folder / "gone" / name, client), ConnectResult::Missing);
    }
    std::error_code ignored;
    fs::remove_all(shortBase, ignored);
}

// Each way to fail, in a short folder and in a long one: the line says
// what stood in the way.
TEST_F(LongRootSocket, WhatKeepsASocketFromListeningIsNamedWithItsCause)
{
    const fs::path shortBase = fs::temp_directory_path() / ("ce-short-" + std::to_string(::getpid()));
    struct Case {
        const char* what;
        const char* blocker; // a folder (with a file in it) where the socket goes, or none
        const char* line;    // "@" stands for the socket's folder
    } cases[] = {
        {"no folder", nullptr, "cannot open the folder @/gone: No such file or directory"},
        {"temporary name taken", ".1234.sock.new", "cannot bind @/.1234.sock.new: Address already in use"},
        {"name taken by a folder", "1234.sock", "cannot move the socket to @/1234.sock: Is a directory"},
    };
    for (const fs::path& folder : {shortBase, root.path()}) {
        for (const Case& row : cases) {
            SCOPED_TRACE(folder.string() + ": " + row.what);
            fs::create_directories(folder);
            fs::path path = (row.blocker ? folder : folder / "gone") / "1234.sock";
            if (row.blocker) {
                fs::create_directories(folder / row.blocker);
                std::ofstream(folder / row.blocker / "kept") << "in the way";
            }
            std::string line = row.line;
            line.replace(line.find('@'), 1, folder.string());

            const ce::Expected<ce::UniqueFd> listener = ce::session::Listen(path);
            EXPECT_FALSE(listener);
            EXPECT_EQ(listener.Why(), line);
            if (row.blocker)
                fs::remove_all(folder / row.blocker);
            EXPECT_FALSE(fs::exists(fs::symlink_status(folder / ".1234.sock.new"))) << "a half-made socket stays";
        }
    }
    std::error_code ignored;
    fs::remove_all(shortBase, ignored);
}

// Without /proc a long path has no shorter name; the line says so. Run in a
// child with a mount namespace of its own where /proc is unmounted.
TEST_F(LongRootSocket, WithoutProcALongPathSaysWhyItCannotListen)
{
    const fs::path path = root.path() / "1234.sock";
    const std::string expected = "the path " + (root.path() / ".1234.sock.new").string() + " is " +
                                 std::to_string(path.native().size() + 5) +
                                 " bytes, longer than a socket address holds (107), and /proc is not mounted to "
                                 "reach it by a shorter name";
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipe[0]);
        std::string said = "skip: no mount namespace";
        if (::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
            ::umount2("/proc", MNT_DETACH) == 0)
            said = ce::session::Listen(path).Why();
        [[maybe_unused]] auto written = ::write(pipe[1], said.data(), said.size());
        ::_exit(0);
    }
    ::close(pipe[1]);
    std::string said;
    char buffer[512];
    for (ssize_t got; (got = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<std::size_t>(got));
    ::close(pipe[0]);
    ::waitpid(child, nullptr, 0);
    if (said.starts_with("skip: "))
        GTEST_SKIP() << said.substr(6);
    EXPECT_EQ(said, expected);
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
