// The Today screen and the programs it starts in the surroundings a shell
// may give them: standard output a pipe whose reader has gone, standard
// descriptors closed, a supervisor killed from outside, another writer
// holding the registry.
#include <poll.h>
#include <signal.h>
#include <sys/pidfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/run_folder.h"
#include "base/unique_fd.h"
#include "registry/write_turn.h"
#include "support/sockets.h"
#include "today_harness.h"
#include "todayitem/strip_layout.h"

namespace today_test {
namespace {

using namespace std::chrono_literals;
using Streams = RunningProgram::Streams;

bool HasItem(const WindowReport& report)
{
    return Find(report, u"Tallyport") != nullptr;
}

// The pid of the one program of the session by that name, once it answers.
std::optional<pid_t> WaitForProgram(const std::string& program)
{
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    do {
        for (const auto& process : ce::session::Inspector().Processes())
            if (process.program == program)
                return process.pid;
        std::this_thread::sleep_for(50ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

// Whether the process ends within the bound, which only ends a failing wait.
bool Ends(pid_t pid)
{
    ce::UniqueFd process(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
    if (!process)
        return errno == ESRCH;
    pollfd ended{process.Get(), POLLIN, 0};
    return poll(&ended, 1, 20000) == 1;
}

// What a process left in the session's run folder.
std::vector<std::string> LeftBy(pid_t pid)
{
    std::vector<std::string> left;
    std::error_code error;
    const std::string prefix = std::to_string(pid) + ".";
    for (const auto& entry : std::filesystem::directory_iterator(ce::RunFolder(), error)) {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, prefix.size(), prefix) == 0)
            left.push_back(name);
    }
    return left;
}

void StoreSettings(DWORD listen)
{
    for (auto [name, value] : {std::pair{u"TCP", 1u},
                               {u"UDP", 1u},
                               {u"ICMP", 1u},
                               {u"Listen", listen},
                               {u"Connected", 0u},
                               {u"Refresh", 1000u}})
        ASSERT_EQ(StoreSetting(name, value), ERROR_SUCCESS);
}

class TodaySurroundings : public TodayTest, public ::testing::WithParamInterface<Streams> {};

// The item prints on every tick of its TCP page; it turns on to the ICMP page
// and stays on. The viewer a tap starts, which prints before it lists a
// refresh's rows, lists them and runs on.
TEST_P(TodaySurroundings, TheItemTurnsItsPagesAndTheViewerItStartsListsItsRows)
{
    StoreSettings(1);
    Registration disabled = kTallyport;
    disabled.enabled = 0;
    ASSERT_EQ(Register(disabled), ERROR_SUCCESS);
    auto listener = testing_support::TcpListener(testing_support::Endpoint("127.0.0.1", 7001));
    RunningProgram today("today.exe", GetParam());
    ASSERT_TRUE(today.Answers());
    Surface background = BackgroundThenItem(today);
    EXPECT_TRUE(WaitForStrip(today, ExpectedStrip(background, Page::Icmp, {u"ICMP", u"0", u"0"})));
    EXPECT_EQ(StoredEnabled(kTallyport.name), 1u);
    EXPECT_EQ(StoredFault(kTallyport.name), std::nullopt);
    EXPECT_TRUE(HasItem(today.Report()));

    ASSERT_TRUE(today.Tap(120, kStripTop + 11));
    const std::optional<pid_t> viewer = WaitForProgram("Tallyport.exe");
    ASSERT_TRUE(viewer);
    const ce::session::Inspector inspector;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    bool listed = false;
    while (!listed && std::chrono::steady_clock::now() < deadline) {
        inspector.WaitIdle(*viewer);
        const auto report = inspector.Report(*viewer);
        const ReportedWindow* list = report ? Find(*report, u"SysListView32", 1001) : nullptr;
        listed = list != nullptr && list->rows && !list->rows->empty();
        if (!listed)
            std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(listed);
    EXPECT_EQ(kill(*viewer, 0), 0) << "the viewer ended";
    EXPECT_TRUE(HasItem(today.Report()));
}

INSTANTIATE_TEST_SUITE_P(Today, TodaySurroundings, ::testing::Values(Streams::OutputToClosedPipe, Streams::Closed),
                         [](const auto& info) {
                             return std::string(info.param == Streams::OutputToClosedPipe
                                                    ? "OutputToAClosedPipe"
                                                    : "StandardDescriptorsClosed");
                         });

// The supervisor killed from outside: its screen gets SIGTERM and goes, and
// the viewer started from the strip goes with it, each leaving the session.
TEST_F(TodayTest, AKilledSupervisorTakesTheViewerItsScreenStartedAlong)
{
    ASSERT_EQ(Register(kTallyport), ERROR_SUCCESS);
    RunningProgram today("today.exe");
    ASSERT_TRUE(HasItem(today.WaitFor(HasItem)));
    const std::optional<pid_t> screen = WaitForProgram("today.exe");
    ASSERT_TRUE(screen);
    ASSERT_NE(*screen, today.Pid()) << "the screen runs under its supervisor";
    ASSERT_TRUE(today.Tap(120, kStripTop + 11));
    const std::optional<pid_t> viewer = WaitForProgram("Tallyport.exe");
    ASSERT_TRUE(viewer);

    ASSERT_EQ(kill(today.Pid(), SIGKILL), 0);
    EXPECT_EQ(today.WaitExit(), 128 + SIGKILL);
    EXPECT_TRUE(Ends(*screen));
    EXPECT_TRUE(Ends(*viewer)) << "the viewer outlived its Today screen";
    EXPECT_EQ(LeftBy(*screen), std::vector<std::string>());
    EXPECT_EQ(LeftBy(*viewer), std::vector<std::string>());
    if (!Ends(*viewer))
        kill(*viewer, SIGKILL);
}

// An item crashes while another process holds the registry's turn for
// longer than one registry call waits: the supervisor goes on trying, and
// once the turn is let go it switches the item off and starts the screen
// again, as it does with the registry free.
TEST_F(TodayTest, TheSupervisorWaitsOutAWriterHoldingTheRegistryToSwitchACrashedItemOff)
{
    ASSERT_EQ(Register(kTallyport), ERROR_SUCCESS);
    const Registration tick{u"Tick", u"\\Windows\\Misfit.dll", 0};
    ASSERT_EQ(Register(tick), ERROR_SUCCESS);
    SignalsEndPrograms signalsEnd;
    RunningProgram today("today.exe");
    ASSERT_TRUE(HasItem(today.WaitFor(HasItem)));
    const std::optional<pid_t> screen = WaitForProgram("today.exe");
    ASSERT_TRUE(screen);
    ASSERT_EQ(SetEnabled(tick.name, 1), ERROR_SUCCESS);

    auto turn = ce::registry::WriteTurn::Open(root.path() / "registry.db");
    ASSERT_TRUE(turn);
    std::optional<ce::registry::WriteTurn::Held> held;
    {
        auto taken = turn->Take(5s);
        ASSERT_TRUE(taken);
        held.emplace(std::move(*taken));
    }
    // The item starts at the reload and crashes at its first tick; the
    // screen's own writes on the way are refused as the turn is held.
    BroadcastReload();
    ASSERT_TRUE(Ends(*screen));
    auto refusals = [&] {
        const std::string errors = today.Errors();
        int count = 0;
        for (auto at = errors.find("another writer holds the registry"); at != std::string::npos;
             at = errors.find("another writer holds the registry", at + 1))
            ++count;
        return count;
    };
    // A refusal after the screen's end is the supervisor's.
    const int byTheScreen = refusals();
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (refusals() == byTheScreen && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(50ms);
    ASSERT_GT(refusals(), byTheScreen) << today.Errors();
    EXPECT_EQ(StoredEnabled(tick.name), 1u);
    held.reset();

    const auto switchedOff = std::chrono::steady_clock::now() + 30s;
    while (StoredEnabled(tick.name) != 0u && std::chrono::steady_clock::now() < switchedOff)
        std::this_thread::sleep_for(50ms);
    EXPECT_EQ(StoredEnabled(tick.name), 0u);
    EXPECT_EQ(StoredFault(tick.name), u"crashed (SIGSEGV) in its window's WM_TIMER");
    EXPECT_TRUE(HasItem(today.WaitFor(HasItem, 30s))) << today.Errors();
    EXPECT_EQ(today.Errors().find("cannot be switched off"), std::string::npos) << today.Errors();
    EXPECT_EQ(today.WaitExit(0ms), std::nullopt) << "the supervisor ended";
}

} // namespace
} // namespace today_test
