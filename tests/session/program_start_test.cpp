// A program's start: the slots copies of a program take as they start, the
// wait in FindWindow for the copies that began earlier, and a single-instance
// program started twice in quick succession.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "base/run_folder.h"
#include "base/settable_clock.h"
#include "peer_processes.h"
#include "session/inspector.h"
#include "session/peer_directory.h"
#include "session/program_start.h"
#include "session/start_slot.h"
#include "support/child_processes.h"
#include "support/device_root.h"
#include "support/running_program.h"
#include "support/starting_copies.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ce::session::ExecutableName;
using testing_support::StartingCopies;

// Polls until the condition holds, within the bound.
bool Within(std::chrono::milliseconds bound, const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// A forked child that takes a start slot of the test's own program and
// holds it until told otherwise; it ends with the test.
class CopyInStart {
public:
    CopyInStart()
    {
        int toChild[2], fromChild[2];
        if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0)
            return;
        const pid_t test = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            testing_support::EndWithTest(test);
            close(toChild[1]);
            close(fromChild[0]);
            HoldSlot(toChild[0], fromChild[1]);
        }
        close(toChild[0]);
        close(fromChild[1]);
        commands_ = toChild[1];
        answers_ = fromChild[0];
        Taken taken{};
        if (read(answers_, &taken, sizeof taken) == sizeof taken && taken.slot >= 0)
            taken_ = taken;
    }
    ~CopyInStart() { Kill(); }
    CopyInStart(const CopyInStart&) = delete;
    CopyInStart& operator=(const CopyInStart&) = delete;

    pid_t Pid() const { return pid_; }
    bool Took() const { return taken_.has_value(); }
    off_t Slot() const { return taken_ ? taken_->slot : -1; }
    // How many slots below its own were held when it took it.
    int EarlierSeen() const { return taken_ ? taken_->earlier : -1; }

    // The copy lets its slot go, as a copy does once its first window is
    // published, and lives on.
    void LetGo()
    {
        const char command = 'g';
        ASSERT_EQ(write(commands_, &command, 1), 1);
        char done = 0;
        ASSERT_EQ(read(answers_, &done, 1), 1);
    }
    // The copy ends by itself, its slot still held.
    void Exit()
    {
        const char command = 'x';
        ASSERT_EQ(write(commands_, &command, 1), 1);
        int status = 0;
        ASSERT_EQ(waitpid(pid_, &status, 0), pid_);
        pid_ = -1;
    }
    void Kill()
    {
        for (int* fd : {&commands_, &answers_}) {
            if (*fd >= 0)
                close(*fd);
            *fd = -1;
        }
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }

private:
    struct Taken {
        off_t slot = -1;
        int earlier = 0;
    };

    [[noreturn]] static void HoldSlot(int commands, int answer)
    {
        Taken taken;
        auto folder = ce::PrepareRunFolder();
        auto slot =
            folder ? ce::session::StartSlot::Take(ce::session::StartFilePath(*folder, ExecutableName())) : std::nullopt;
        if (slot) {
            taken.slot = slot->Slot();
            taken.earlier = static_cast<int>(slot->Earlier().size());
        }
        if (write(answer, &taken, sizeof taken) != sizeof taken || !slot)
            _exit(1);
        char command = 0;
        while (read(commands, &command, 1) == 1) {
            if (command == 'g') {
                slot->LetGo();
                if (write(answer, &command, 1) != 1)
                    _exit(1);
            }
            if (command == 'x')
                _exit(0);
        }
        _exit(0);
    }

    pid_t pid_ = -1;
    int commands_ = -1;
    int answers_ = -1;
    std::optional<Taken> taken_;
};

// The test process itself as a program that starts, on the platform's clock
// set by the test.
class ProgramStart : public ::testing::Test {
protected:
    void TearDown() override
    {
        ce::session::EndProgramStart();
        ce::session::SetStartWaitBoundForTesting(ce::session::kStartWaitBound);
    }

    // FindWindow's wait, on a thread of its own, with a look that finds
    // nothing; returns once the first look is done.
    void StartWaiting()
    {
        std::promise<void> looked;
        auto firstLook = looked.get_future();
        waiting_ = std::async(std::launch::async, [this, looked = std::move(looked)]() mutable {
            ce::session::LookWhileEarlierCopiesStart([&] {
                if (looks_.fetch_add(1) == 0)
                    looked.set_value();
                return false;
            });
        });
        ASSERT_EQ(firstLook.wait_for(20s), std::future_status::ready);
    }
    bool StillWaiting() { return waiting_.wait_for(100ms) == std::future_status::timeout; }
    bool Ended() { return waiting_.wait_for(20s) == std::future_status::ready; }

    testing_support::TempDeviceRoot root;
    ce::SettableClockInUse clock{ce::WallTime{}};
    std::atomic<int> looks_{0};
    std::future<void> waiting_;
};

TEST_F(ProgramStart, SlotsOrderTheCopiesAsTheyTookThem)
{
    CopyInStart first, second, third;
    ASSERT_TRUE(first.Took() && second.Took() && third.Took());
    EXPECT_EQ(first.Slot(), 0);
    EXPECT_EQ(second.Slot(), 1);
    EXPECT_EQ(third.Slot(), 2);
    EXPECT_EQ(third.EarlierSeen(), 2);
    EXPECT_EQ(StartingCopies(ExecutableName()), (std::vector<pid_t>{first.Pid(), second.Pid(), third.Pid()}));

    // A slot let go is not taken again while a later one is held: a new copy
    // comes after every copy still starting.
    second.LetGo();
    CopyInStart fourth;
    EXPECT_EQ(fourth.Slot(), 3);
    EXPECT_EQ(fourth.EarlierSeen(), 2);
    third.Kill();
    EXPECT_EQ(StartingCopies(ExecutableName()), (std::vector<pid_t>{first.Pid(), fourth.Pid()}));
}

TEST_F(ProgramStart, NoSlotInAStartFileThatIsNotThisUsersOwnFile)
{
    auto folder = ce::PrepareRunFolder();
    ASSERT_TRUE(folder);
    const fs::path target = root.path() / "elsewhere";
    const fs::path linked = ce::session::StartFilePath(*folder, "Linked.exe");
    const fs::path folderInstead = ce::session::StartFilePath(*folder, "Folder.exe");
    ASSERT_EQ(symlink(target.c_str(), linked.c_str()), 0);
    fs::create_directory(folderInstead);
    for (const fs::path& path : {linked, folderInstead}) {
        SCOPED_TRACE(path.string());
        EXPECT_FALSE(ce::session::StartSlot::Take(path));
    }
    EXPECT_FALSE(fs::exists(target)) << "a slot was taken through a link";
}

// However the earlier copy's start ends, the wait looks again and ends, with
// the clock standing still.
enum class StartEnd { LetGo, Exit, Kill };
class EarlierCopyEnds : public ProgramStart, public ::testing::WithParamInterface<StartEnd> {};

TEST_P(EarlierCopyEnds, AndTheWaitLooksAgainAndEnds)
{
    CopyInStart earlier;
    ASSERT_TRUE(earlier.Took());
    ce::session::BeginProgramStart();
    ASSERT_TRUE(ce::session::ProgramStarting());
    StartWaiting();
    EXPECT_TRUE(StillWaiting()) << "the wait ended while an earlier copy was starting";
    switch (GetParam()) {
    case StartEnd::LetGo:
        earlier.LetGo();
        break;
    case StartEnd::Exit:
        earlier.Exit();
        break;
    case StartEnd::Kill:
        earlier.Kill();
        break;
    }
    ASSERT_TRUE(Ended());
    EXPECT_GE(looks_.load(), 2);
}

INSTANTIATE_TEST_SUITE_P(Ends, EarlierCopyEnds, ::testing::Values(StartEnd::LetGo, StartEnd::Exit, StartEnd::Kill),
                         [](const auto& info) {
                             switch (info.param) {
                             case StartEnd::LetGo:
                                 return std::string("LetsItsSlotGo");
                             case StartEnd::Exit:
                                 return std::string("Exits");
                             case StartEnd::Kill:
                                 break;
                             }
                             return std::string("IsKilled");
                         });

TEST_F(ProgramStart, AWaitForAStuckCopyEndsAtTheBoundWithALastLook)
{
    CopyInStart stuck;
    ASSERT_TRUE(stuck.Took());
    ce::session::SetStartWaitBoundForTesting(800ms);
    ce::session::BeginProgramStart();
    StartWaiting();
    clock->Advance(799ms);
    EXPECT_TRUE(StillWaiting()) << "the wait ended before its bound";
    EXPECT_EQ(looks_.load(), 1);
    clock->Advance(1ms);
    ASSERT_TRUE(Ended());
    EXPECT_EQ(looks_.load(), 2);
}

TEST_F(ProgramStart, ALookThatFindsEndsTheWait)
{
    CopyInStart earlier;
    ASSERT_TRUE(earlier.Took());
    ce::session::BeginProgramStart();
    int looks = 0;
    auto found =
        std::async(std::launch::async, [&] { ce::session::LookWhileEarlierCopiesStart([&] { return ++looks == 1; }); });
    ASSERT_EQ(found.wait_for(20s), std::future_status::ready);
    EXPECT_EQ(looks, 1);
}

// Who is not waited for: a copy that began later, a process past its start,
// and a copy that started this one.
TEST_F(ProgramStart, ACopyThatBeganLaterIsNotWaitedFor)
{
    ce::session::BeginProgramStart();
    CopyInStart later;
    ASSERT_TRUE(later.Took());
    EXPECT_EQ(later.EarlierSeen(), 1);
    StartWaiting();
    ASSERT_TRUE(Ended());
    EXPECT_EQ(looks_.load(), 1);
}

TEST_F(ProgramStart, AProcessPastItsStartLooksOnce)
{
    CopyInStart earlier;
    ASSERT_TRUE(earlier.Took());
    ce::session::BeginProgramStart();
    ce::session::EndProgramStart();
    EXPECT_FALSE(ce::session::ProgramStarting());
    StartWaiting();
    ASSERT_TRUE(Ended());
    EXPECT_EQ(looks_.load(), 1);
}

TEST_F(ProgramStart, ACopyThatStartedThisOneIsNotWaitedFor)
{
    ce::session::BeginProgramStart();
    ASSERT_TRUE(ce::session::ProgramStarting());
    const pid_t test = getpid();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child starts as a program of its own; were its parent waited
        // for, it would wait far longer than the test.
        testing_support::EndWithTest(test);
        ce::session::EndProgramStart();
        ce::session::BeginProgramStart();
        ce::session::SetStartWaitBoundForTesting(600s);
        int looks = 0;
        ce::session::LookWhileEarlierCopiesStart([&] {
            ++looks;
            return false;
        });
        _exit(ce::session::ProgramStarting() ? looks : 100);
    }
    int status = 0;
    const bool ended = Within(20s, [&] { return waitpid(child, &status, WNOHANG) == child; });
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    ASSERT_TRUE(ended) << "the child waited for its parent";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    // The parent still held its slot all along.
    EXPECT_TRUE(ce::session::ProgramStarting());
}

// A single-instance program of the device (fixtures/single_start.cpp),
// installed in \Windows.
class SingleStart : public PeerProcessTest {
protected:
    void SetUp() override
    {
        PeerProcessTest::SetUp();
        fs::create_directories(root.path() / "Windows");
        fs::copy_file(SINGLE_START_PATH, Program());
    }
    fs::path Program() const { return root.path() / "Windows" / "SingleStart.exe"; }
    using Copy = testing_support::RunningProgram;
    static constexpr Copy::Unawaited kUnawaited{};
};

// The second copy starts at once after the first, or 20 ms after the first
// has begun its start.
class QuickStarts : public SingleStart, public ::testing::WithParamInterface<std::chrono::milliseconds> {};

TEST_P(QuickStarts, LeaveOneCopyWhichTheOtherBringsForward)
{
    const auto gap = GetParam();
    const auto startedAt = std::chrono::steady_clock::now();
    Copy first(kUnawaited, Program(), Copy::StandardError::Kept, {"Twins"});
    if (gap > 0ms) {
        ASSERT_TRUE(Within(20s, [&] {
            auto starting = StartingCopies("SingleStart.exe");
            return std::find(starting.begin(), starting.end(), first.Pid()) != starting.end() ||
                   ce::session::ReadPeerRecord(first.Pid()).presence == ce::session::Presence::Live;
        }));
        std::this_thread::sleep_until(startedAt + gap);
    }
    Copy second(kUnawaited, Program(), Copy::StandardError::Kept, {"Twins"});

    ASSERT_TRUE(Within(20s, [&] { return first.WaitExit(0ms) || second.WaitExit(0ms); }))
        << "neither copy ended: two of them run";
    Copy& ended = first.WaitExit(0ms) ? first : second;
    Copy& running = &ended == &first ? second : first;
    if (gap > 0ms) {
        EXPECT_EQ(&running, &first) << "the copy that began later went on";
    }
    EXPECT_EQ(ended.WaitExit(), std::optional<int>(0));
    EXPECT_EQ(ended.Output(), "found\nforward\n");
    EXPECT_EQ(ended.Errors(), "");
    ASSERT_TRUE(running.AwaitAnswer());
    EXPECT_EQ(running.Output(), "made\n");
    const auto report = running.Report();
    const auto* window = report.Find(u"SingleStart", u"Twins");
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->visible && window->foreground);
    EXPECT_EQ(running.Errors(), "");
}

INSTANTIATE_TEST_SUITE_P(Starts, QuickStarts, ::testing::Values(0ms, 20ms), [](const auto& info) {
    return info.param == 0ms ? std::string("AtOnce") : std::string("TwentyMsApart");
});

// A first copy held in its start (stopped) and a second that began behind
// it: let go on, the first makes its window and the second, which waited for
// it, brings it forward. The second's bound is far beyond the test's.
TEST_F(SingleStart, ASecondCopyWaitsForAFirstHeldInItsStartAndBringsItForward)
{
    Copy first(kUnawaited, Program(), Copy::StandardError::Kept, {"stop", "Held"});
    ASSERT_TRUE(Within(20s, [&] { return testing_support::Stopped(first.Pid()); }));
    Copy second(kUnawaited, Program(), Copy::StandardError::Kept, {"bound", "600000", "Held"});
    ASSERT_TRUE(Within(20s, [&] { return StartingCopies("SingleStart.exe").size() == 2; }));
    EXPECT_EQ(StartingCopies("SingleStart.exe"), (std::vector<pid_t>{first.Pid(), second.Pid()}));

    kill(first.Pid(), SIGCONT);
    EXPECT_EQ(second.WaitExit(20s), std::optional<int>(0));
    EXPECT_EQ(second.Output(), "found\nforward\n");
    ASSERT_TRUE(first.AwaitAnswer());
    EXPECT_EQ(first.Output(), "made\n");
    const auto report = first.Report();
    const auto* window = report.Find(u"SingleStart", u"Held");
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->visible && window->foreground);
}

// A first copy stopped before its first window keeps its slot; the second
// waits for it only as long as the bound, then runs; the first, let go on,
// finds the second.
TEST_F(SingleStart, AStoppedFirstCopyHoldsTheSecondBackOnlyForTheBound)
{
    Copy first(kUnawaited, Program(), Copy::StandardError::Kept, {"stop", "Stalled"});
    ASSERT_TRUE(Within(20s, [&] { return testing_support::Stopped(first.Pid()); }));
    EXPECT_EQ(StartingCopies("SingleStart.exe"), std::vector<pid_t>{first.Pid()});

    Copy second(kUnawaited, Program(), Copy::StandardError::Kept, {"Stalled"});
    ASSERT_TRUE(second.AwaitAnswer()) << "the second copy did not run: " << second.Errors();
    EXPECT_EQ(second.Output(), "made\n");
    EXPECT_TRUE(testing_support::Stopped(first.Pid()));
    EXPECT_EQ(StartingCopies("SingleStart.exe"), std::vector<pid_t>{first.Pid()});

    kill(first.Pid(), SIGCONT);
    EXPECT_EQ(first.WaitExit(20s), std::optional<int>(0));
    EXPECT_EQ(first.Output(), "found\nforward\n");
}

// A program that runs itself as its child (a supervisor) and never makes a
// window keeps its slot; the child does not wait for it.
TEST_F(SingleStart, ACopyStartedByAnotherStillStartingDoesNotWaitForIt)
{
    Copy parent(kUnawaited, Program(), Copy::StandardError::Kept, {"parent", "Child"});
    pid_t child = 0;
    ASSERT_TRUE(Within(20s, [&] { return std::sscanf(parent.Output().c_str(), "started %d", &child) == 1; }))
        << parent.Errors();
    ce::session::Inspector inspector;
    const bool made = Within(20s, [&] {
        auto report = inspector.Report(child);
        return report && report->Find(u"SingleStart", u"Child") != nullptr;
    });
    auto starting = StartingCopies("SingleStart.exe");
    kill(child, SIGTERM);
    EXPECT_TRUE(made) << "the child waited for its parent";
    EXPECT_EQ(starting, std::vector<pid_t>{parent.Pid()});
}

} // namespace
