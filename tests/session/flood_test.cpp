// A program crowded by peers that connect and say nothing, or that cannot
// answer at all, is still listed, reported and found.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "peer_processes.h"
#include "session/inspector.h"
#include "session/peer_directory.h"
#include "session/unix_socket.h"
#include "support/device_root.h"
#include "support/session_flood.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct CommandRun {
    int status = -1;
    std::string output;
};

// Runs ceinspect with the arguments; its exit status and standard output.
CommandRun Inspect(const std::string& arguments)
{
    CommandRun run;
    FILE* pipe = popen((std::string(CEINSPECT_PATH) + " " + arguments).c_str(), "r");
    if (pipe == nullptr)
        return run;
    char buffer[4096];
    while (std::size_t got = fread(buffer, 1, sizeof(buffer), pipe))
        run.output.append(buffer, got);
    int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

class SessionFlood : public PeerProcessTest {};

// Forty connections held (each made again as soon as it is dropped) and
// peers connecting and hanging up over and over: every list is whole,
// reports come, and the program is found and brought forward.
TEST_F(SessionFlood, CrowdedProgramIsListedReportedFoundAndBroughtForward)
{
    pid_t crowded = peers.Start([] {
        MakePeerWindow(u"Crowded");
        MakePeerWindow(u"Above"); // made later, so it is the foreground window
    });
    pid_t quiet = peers.Start([] { MakePeerWindow(u"Quiet"); });
    ASSERT_NE(crowded, 0);
    ASSERT_NE(quiet, 0);
    testing_support::SilentFlood flood(ce::session::SocketPath(crowded), 40, 4);
    // Past the program's request bound, so the held ones were dropped and
    // made again at least once.
    ASSERT_TRUE(flood.WaitConnections(40, 10s));
    const auto dropped = flood.Dropped();
    auto waited = std::chrono::steady_clock::now();
    while (flood.Dropped() < dropped + 40 && std::chrono::steady_clock::now() - waited < 20s)
        std::this_thread::sleep_for(10ms);
    ASSERT_GE(flood.Dropped(), dropped + 40) << "the program never dropped the silent connections";

    for (int round = 0; round < 5; ++round) {
        CommandRun list = Inspect("list");
        EXPECT_EQ(list.status, 0) << list.output;
        EXPECT_NE(list.output.find(std::to_string(crowded) + " test_session windows=2"), std::string::npos)
            << list.output;
        EXPECT_NE(list.output.find(std::to_string(quiet) + " test_session windows=1"), std::string::npos)
            << list.output;
    }
    CommandRun report = Inspect("report " + std::to_string(crowded));
    EXPECT_EQ(report.status, 0);
    EXPECT_NE(report.output.find("Crowded"), std::string::npos) << report.output;

    HWND found = FindWindow(nullptr, u"Crowded");
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(SetForegroundWindow(found));
    EXPECT_TRUE(fs::exists(MarkPath(crowded, "Crowded", "activated")));
    auto after = ce::session::Inspector().Report(crowded);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->windows.front().text, u"Crowded") << "brought to the top";
}

// With its descriptors used up by silent peers, a program still takes a new
// connection: the one that has waited longest for its request gives way.
TEST_F(SessionFlood, ProgramOutOfDescriptorsStillServesWhoeverSpeaks)
{
    pid_t cramped = peers.Start([] {
        rlimit few{64, 64};
        setrlimit(RLIMIT_NOFILE, &few);
        MakePeerWindow(u"Cramped");
    });
    ASSERT_NE(cramped, 0);
    testing_support::SilentFlood flood(ce::session::SocketPath(cramped), 100, 0);
    ASSERT_TRUE(flood.WaitConnections(100, 10s));

    ce::session::Inspector inspector(5s);
    for (int round = 0; round < 5; ++round) {
        const auto report = inspector.Report(cramped);
        EXPECT_TRUE(report) << report.Why();
    }
    EXPECT_GT(flood.Dropped(), 0u) << "no silent peer gave way";
}

// A program whose backlog is full is busy, not gone: a call waits, within
// its bound, until the program takes it.
TEST_F(SessionFlood, ACallWaitsForAFullBacklogToFreeUp)
{
    pid_t busy = peers.Start([] { MakePeerWindow(u"Busy"); });
    ASSERT_NE(busy, 0);
    ASSERT_TRUE(peers.Stop(busy));
    std::vector<ce::UniqueFd> waiting;
    for (;;) {
        ce::UniqueFd socket;
        auto result = ce::session::ConnectTo(ce::session::SocketPath(busy), socket);
        if (result == ce::session::ConnectResult::Busy)
            break;
        ASSERT_EQ(result, ce::session::ConnectResult::Connected);
        waiting.push_back(std::move(socket));
        ASSERT_LT(waiting.size(), 4096u) << "the backlog never filled";
    }
    auto resume = std::async(std::launch::async, [busy] {
        std::this_thread::sleep_for(300ms);
        kill(busy, SIGCONT);
    });
    const auto report = ce::session::Inspector(5s).Report(busy);
    EXPECT_TRUE(report) << report.Why();
}

TEST_F(SessionFlood, ListNamesAProgramThatCannotAnswerAndFails)
{
    pid_t stopped = peers.Start([] { MakePeerWindow(u"Stopped"); });
    pid_t awake = peers.Start([] { MakePeerWindow(u"Awake"); });
    ASSERT_NE(stopped, 0);
    ASSERT_NE(awake, 0);
    ASSERT_TRUE(peers.Stop(stopped));

    auto survey = ce::session::Inspector(500ms).Survey();
    EXPECT_FALSE(survey.Complete());
    ASSERT_EQ(survey.reached.size(), 1u);
    EXPECT_EQ(survey.reached[0].pid, awake);
    ASSERT_EQ(survey.unreached.size(), 1u);
    EXPECT_EQ(survey.unreached[0].pid, stopped);
    EXPECT_EQ(survey.unreached[0].program, "test_session") << "named as it published itself";
    EXPECT_NE(survey.unreached[0].error.find("did not answer"), std::string::npos) << survey.unreached[0].error;

    CommandRun list = Inspect("list");
    EXPECT_EQ(list.status, 1) << list.output;
    EXPECT_NE(list.output.find(std::to_string(stopped) + " test_session unreachable: "), std::string::npos)
        << list.output;
    EXPECT_NE(list.output.find(std::to_string(awake) + " test_session windows=1"), std::string::npos) << list.output;

    kill(stopped, SIGCONT);
    CommandRun again = Inspect("list");
    EXPECT_EQ(again.status, 0) << again.output;
}

} // namespace
