/*
 * Checks that several processes can share one registry database, using real child processes made
 * with fork. Children report through their exit code, where 0 is success and other numbers tell
 * which step failed; the starvation test also sends counts through a pipe. Pipes and wait bounds
 * are set up before spawning, because a child has the parent's memory only as it was at the fork.
 * The parent then waits with ExitCode and reads the registry back through its own calls.
 */
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <string>
#include <vector>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/text_convert.h"
#include "registry/connection.h"
#include "registry/wait_bound.h"
#include "registry/write_turn.h"
#include "registry_fixture.h"

namespace registry_test {
namespace {

using RegistryProcesses = RegistryTest;

// Runs body in a child process that starts with no registry connection of
// its own and ends without any cleanup; gives the child's pid.
template <typename Body>
pid_t Spawn(Body body)
{
    // Done in the parent before the fork, because an SQLite connection must not be carried into a
    // child. The parent's next registry call starts afresh too, so a key opened before a Spawn is
    // not used after it.
    ce::registry::ResetForTesting();
    const pid_t pid = fork();
    // Leaving through _exit keeps the child from returning into the test runner and from
    // destroying its copies of the parent's objects, such as a held turn or an SQLite handle.
    if (pid == 0)
        _exit(body());
    return pid;
}

// Waits for the child to end. One killed by a signal gives -1, which cannot be mistaken for an
// exit code, since those run from 0 to 255.
int ExitCode(pid_t pid)
{
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

std::vector<BYTE> WriterData(int writer, int index)
{
    return Bytes(ce::ToUtf16("writer " + std::to_string(writer) + " value " + std::to_string(index)));
}

std::u16string WriterValueName(int writer, int index)
{
    return ce::ToUtf16("w" + std::to_string(writer) + "-" + std::to_string(index));
}

TEST_F(RegistryProcesses, AValueWrittenByOneProcessIsReadByAnother)
{
    const pid_t writer = Spawn([] {
        HKEY key = CreateKey(u"Software\\Quorvik\\Tallyport");
        return key && SetDword(key, u"Refresh", 250) == ERROR_SUCCESS ? 0 : 1;
    });
    ASSERT_EQ(ExitCode(writer), 0);

    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Software\\Quorvik\\Tallyport", 0, KEY_ALL_ACCESS, &key),
              ERROR_SUCCESS);
    EXPECT_EQ(Read(key, u"Refresh").data, (std::vector<BYTE>{250, 0, 0, 0}));

    ASSERT_EQ(SetDword(key, u"Refresh", 500), ERROR_SUCCESS);
    const pid_t reader = Spawn([] {
        HKEY key = nullptr;
        if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Software\\Quorvik\\Tallyport", 0, 0, &key) != ERROR_SUCCESS)
            return 1;
        return Read(key, u"Refresh").data == std::vector<BYTE>{0xF4, 1, 0, 0} ? 0 : 2;
    });
    EXPECT_EQ(ExitCode(reader), 0);
}

TEST_F(RegistryProcesses, ConcurrentWritersLoseNothing)
{
    constexpr int kWriters = 2;
    constexpr int kValuesEach = 200;
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);

    std::vector<pid_t> writers;
    for (int writer = 0; writer < kWriters; ++writer) {
        writers.push_back(Spawn([&] {
            // The read below gives 0 only when no process holds the write end any more, so a child
            // that kept its inherited copy would wait for itself forever.
            close(gate[1]);
            char byte;
            // Both start together, when the parent closes the gate.
            if (read(gate[0], &byte, 1) != 0)
                return 1;
            HKEY key = CreateKey(u"Shared");
            if (key == nullptr)
                return 2;
            for (int index = 0; index < kValuesEach; ++index) {
                const std::u16string name = WriterValueName(writer, index);
                if (SetBytes(key, name.c_str(), REG_SZ, WriterData(writer, index)) != ERROR_SUCCESS ||
                    SetBytes(key, u"Both", REG_BINARY, WriterData(writer, 0)) != ERROR_SUCCESS)
                    return 3;
            }
            return 0;
        }));
    }
    close(gate[0]);
    // No byte is ever sent: closing the last write end starts the children, so it must come before
    // waiting for them.
    close(gate[1]);
    for (pid_t writer : writers)
        EXPECT_EQ(ExitCode(writer), 0);

    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Shared", 0, 0, &key), ERROR_SUCCESS);
    for (int writer = 0; writer < kWriters; ++writer) {
        for (int index = 0; index < kValuesEach; ++index) {
            const std::u16string name = WriterValueName(writer, index);
            const ReadBack back = Read(key, name.c_str());
            ASSERT_EQ(back.result, ERROR_SUCCESS) << writer << "/" << index;
            EXPECT_EQ(back.type, static_cast<DWORD>(REG_SZ));
            EXPECT_EQ(back.data, WriterData(writer, index));
        }
    }
    const ReadBack both = Read(key, u"Both");
    EXPECT_TRUE(both.data == WriterData(0, 0) || both.data == WriterData(1, 0));
    WCHAR name[16];
    DWORD count = 16;
    // The writers' own 2 * 200 names and "Both" make 401 values at indexes 0 to 400, so index 401
    // must lie past the end if no extra value appeared.
    EXPECT_EQ(RegEnumValue(key, kWriters * kValuesEach + 1, name, &count, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);

    ce::registry::ResetForTesting();
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(DatabaseFile().c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);
    std::string verdict;
    // A sound database gives the single row "ok". Faults come as other rows, which the callback
    // joins so that the failed comparison shows them.
    sqlite3_exec(
        db.get(), "PRAGMA integrity_check",
        [](void* out, int, char** values, char**) {
            *static_cast<std::string*>(out) += values[0];
            return 0;
        },
        &verdict, nullptr);
    EXPECT_EQ(verdict, "ok");
}

// Writers take turns in order: with four processes writing as fast as they
// can, none is ever kept waiting until its call gives up.
TEST_F(RegistryProcesses, NoWriterIsStarved)
{
    constexpr int kWriters = 4;
    constexpr int kValuesEach = 1500;
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    int refusals[2];
    // Carries one int from each writer. Writes this small enter a pipe whole, so counts from
    // several children cannot mix.
    ASSERT_EQ(pipe(refusals), 0);

    std::vector<pid_t> writers;
    for (int writer = 0; writer < kWriters; ++writer) {
        writers.push_back(Spawn([&] {
            close(gate[1]);
            close(refusals[0]);
            char byte;
            if (read(gate[0], &byte, 1) != 0)
                return 1;
            HKEY key = CreateKey(u"Crowd");
            if (key == nullptr)
                return 2;
            int refused = 0;
            for (int index = 0; index < kValuesEach; ++index) {
                if (SetDword(key, WriterValueName(writer, index % 50).c_str(), static_cast<DWORD>(index)) !=
                    ERROR_SUCCESS)
                    ++refused;
            }
            if (write(refusals[1], &refused, sizeof refused) != sizeof refused)
                return 3;
            return 0;
        }));
    }
    close(gate[0]);
    close(gate[1]);
    // The parent's copy must go too, or the loop below would never see the end of the pipe. The
    // loop ends once all children have exited, even if one returned early without sending its
    // count.
    close(refusals[1]);
    int refusedInAll = 0;
    int refused = 0;
    while (read(refusals[0], &refused, sizeof refused) == sizeof refused)
        refusedInAll += refused;
    close(refusals[0]);
    for (pid_t writer : writers)
        EXPECT_EQ(ExitCode(writer), 0);
    EXPECT_EQ(refusedInAll, 0);

    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Crowd", 0, 0, &key), ERROR_SUCCESS);
    for (int writer = 0; writer < kWriters; ++writer) {
        // The last round has index 1499, and 1499 % 50 is 49, so that name must hold 1499, which
        // is 0x5DB: bytes DB 05 00 00.
        const ReadBack last = Read(key, WriterValueName(writer, (kValuesEach - 1) % 50).c_str());
        ASSERT_EQ(last.result, ERROR_SUCCESS);
        EXPECT_EQ(last.data, (std::vector<BYTE>{(kValuesEach - 1) & 0xFF, (kValuesEach - 1) >> 8, 0, 0}));
    }
}

// A writer waits while another holds the turn, and the waiting writers go in
// the order they came.
TEST_F(RegistryProcesses, WritersWaitForTheirTurnInOrder)
{
    // The writers wait through the sleeps below, longer than a call would.
    ce::registry::SetWaitBoundForTesting(std::chrono::seconds(30));
    ASSERT_EQ(SetDword(HKEY_LOCAL_MACHINE, u"Before", 1), ERROR_SUCCESS);
    auto turn = ce::registry::WriteTurn::Open(DatabaseFile());
    ASSERT_TRUE(turn);
    // Declared outside the block so that the turn outlives taken and can be let go at a chosen
    // moment with reset().
    std::optional<ce::registry::WriteTurn::Held> held;
    {
        auto taken = turn->Take(std::chrono::seconds(5));
        ASSERT_TRUE(taken);
        held.emplace(std::move(*taken));
    }
    std::vector<pid_t> writers;
    // Both children write the same value, so what remains tells who wrote last: 2 if they went in
    // the order they asked, 1 if the second overtook the first.
    for (DWORD order : {1u, 2u}) {
        writers.push_back(
            Spawn([order] { return SetDword(HKEY_LOCAL_MACHINE, u"Order", order) == ERROR_SUCCESS ? 0 : 1; }));
        // Long enough for the first to be waiting before the second asks.
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    EXPECT_EQ(Read(HKEY_LOCAL_MACHINE, u"Order").result, ERROR_FILE_NOT_FOUND)
        << "a writer wrote while another held the turn";
    held.reset();
    for (pid_t writer : writers)
        EXPECT_EQ(ExitCode(writer), 0);
    EXPECT_EQ(Read(HKEY_LOCAL_MACHINE, u"Order").data, (std::vector<BYTE>{2, 0, 0, 0}))
        << "the second writer went first";
}

// What keeps a writer waiting: another writer in its turn, or a connection
// outside the turns that holds the database's write lock. Each holds on
// until released.
struct Blocker {
    const char* name;
    // Starts holding and gives back the function that lets go; an empty function means that the
    // hold could not be had.
    std::function<std::function<void()>(const std::filesystem::path& database)> hold;
};

// std::function needs a callable that can be copied, so both objects sit behind shared pointers
// and all copies release the same turn. The lambda captures turn as well, though it uses only
// held, so that the WriteTurn lives as long as what was taken from it.
std::function<void()> HoldTurn(const std::filesystem::path& database)
{
    auto opened = ce::registry::WriteTurn::Open(database);
    if (!opened)
        return nullptr;
    auto turn = std::make_shared<ce::registry::WriteTurn>(std::move(*opened));
    auto taken = turn->Take(std::chrono::seconds(5));
    if (!taken)
        return nullptr;
    auto held = std::make_shared<std::optional<ce::registry::WriteTurn::Held>>(std::move(*taken));
    return [turn, held] { held->reset(); };
}

// BEGIN IMMEDIATE takes the write lock at once, whereas a plain BEGIN would hold nothing until its
// first statement. The returned function ends the transaction, and the connection closes when the
// last copy of that function is gone.
std::function<void()> HoldWriteLock(const std::filesystem::path& database)
{
    sqlite3* raw = nullptr;
    if (sqlite3_open_v2(database.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(raw);
        return nullptr;
    }
    std::shared_ptr<sqlite3> db(raw, &sqlite3_close);
    if (sqlite3_exec(db.get(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return nullptr;
    return [db] { sqlite3_exec(db.get(), "ROLLBACK", nullptr, nullptr, nullptr); };
}

class RegistryWaits : public RegistryTest, public ::testing::WithParamInterface<Blocker> {};

// A write kept waiting past the bound fails with ERROR_TIMEOUT while the
// other still holds on, and changes nothing; once it lets go, writes go on.
TEST_P(RegistryWaits, AWriteKeptWaitingPastTheBoundFailsAndChangesNothing)
{
    ASSERT_EQ(SetDword(HKEY_LOCAL_MACHINE, u"Kept", 1), ERROR_SUCCESS);
    constexpr std::chrono::milliseconds kBound{100};
    // Set before the child is spawned, since the fork copies the bound. The parent's own writes
    // after the release run under it too.
    ce::registry::SetWaitBoundForTesting(kBound);
    std::function<void()> release = GetParam().hold(DatabaseFile());
    ASSERT_TRUE(release);

    // The child's call returns while the parent holds on; it waited for the
    // bound it was given, not for the default one.
    const pid_t writer = Spawn([&] {
        const auto started = std::chrono::steady_clock::now();
        if (SetDword(HKEY_LOCAL_MACHINE, u"Kept", 2) != ERROR_TIMEOUT)
            return 1;
        const auto waited = std::chrono::steady_clock::now() - started;
        // With the bound of 100 ms, a wait of 90 ms gives 2 and one of 120 ms gives 0, provided
        // that kWaitBound is longer than that.
        return waited < kBound ? 2 : waited >= ce::registry::kWaitBound ? 3 : 0;
    });
    EXPECT_EQ(ExitCode(writer), 0) << "1: not refused, 2: refused before the bound, 3: waited the default bound";
    release();

    EXPECT_EQ(Read(HKEY_LOCAL_MACHINE, u"Kept").data, (std::vector<BYTE>{1, 0, 0, 0}));
    ASSERT_EQ(SetDword(HKEY_LOCAL_MACHINE, u"Kept", 3), ERROR_SUCCESS);
    EXPECT_EQ(Read(HKEY_LOCAL_MACHINE, u"Kept").data, (std::vector<BYTE>{3, 0, 0, 0}));
}

INSTANTIATE_TEST_SUITE_P(Registry, RegistryWaits,
                         ::testing::Values(Blocker{"AnotherWritersTurn", HoldTurn},
                                           Blocker{"AWriteLockOutsideTheTurns", HoldWriteLock}),
                         [](const auto& info) { return std::string(info.param.name); });

// A writer that dies inside its turn does not hold up the next one.
TEST_F(RegistryProcesses, AWriterThatDiesInItsTurnLeavesItToTheNext)
{
    ASSERT_EQ(SetDword(HKEY_LOCAL_MACHINE, u"Before", 1), ERROR_SUCCESS);
    const std::filesystem::path database = DatabaseFile();
    // The explicit _exit inside the body matters: a return would first destroy held and turn, and
    // so give up the turn in the ordinary way.
    const pid_t holder = Spawn([&] {
        auto turn = ce::registry::WriteTurn::Open(database);
        if (!turn)
            return 1;
        auto held = turn->Take(std::chrono::seconds(5));
        if (!held)
            return 2;
        // Ends with the turn held and nothing released.
        _exit(0);
    });
    // Collecting the exit code first makes sure that the holder is gone before the next write
    // starts.
    ASSERT_EQ(ExitCode(holder), 0);

    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(SetDword(HKEY_LOCAL_MACHINE, u"After", 2), ERROR_SUCCESS);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_EQ(Read(HKEY_LOCAL_MACHINE, u"After").result, ERROR_SUCCESS);
}

} // namespace
} // namespace registry_test
