/*
 * Puts damaged, missing or irregular files where the registry database belongs and checks what the
 * registry calls answer. Two parameterized suites run the same list of calls: one against files
 * with bad content, in this process, the other against FIFOs and a folder, in a forked child. The
 * other tests cover a database that does not exist yet or was removed after damage. In each suite
 * the damage must be done before the first call under test.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/device_root.h"
#include "base/text_convert.h"
#include "registry/connection.h"
#include "registry_fixture.h"
#include "support/output_capture.h"

namespace registry_test {
namespace {

using testing_support::StderrCapture;

void WriteFile(const std::filesystem::path& file, const std::vector<BYTE>& bytes)
{
    // Truncating drops the old content, so the file ends up as long as the vector; an empty vector
    // leaves a file of zero bytes.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void MakeGarbage(const std::filesystem::path& file)
{
    std::vector<BYTE> bytes(8192);
    // A fixed pattern gives every run the same file: 0, 37, 74 and so on, with byte 7 at 259 % 251
    // = 8. The first byte already differs from the text that opens an SQLite file.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<BYTE>(i * 37 % 251);
    WriteFile(file, bytes);
}

void MakeEmpty(const std::filesystem::path& file)
{
    // SQLite by itself takes a file of zero bytes for a new, empty database, yet the suite expects
    // ERROR_BADDB for it.
    WriteFile(file, {});
}

void MakeForeignDatabase(const std::filesystem::path& file)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // EXPECT rather than ASSERT, so that a failed statement still reaches the close below.
    EXPECT_EQ(
        sqlite3_exec(db, "CREATE TABLE notes(text); INSERT INTO notes VALUES('hello');", nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);
}

// A real registry whose file lost its second half.
void MakeTruncatedRegistry(const std::filesystem::path& file)
{
    // The 40 values carry 60,000 bytes; with SQLite's own overhead the file has to pass 65,536
    // bytes, as asserted below, so that the cut removes many pages.
    for (int i = 0; i < 40; ++i) {
        HKEY key = CreateKey(ce::ToUtf16("Bulk\\Key" + std::to_string(i)).c_str());
        ASSERT_NE(key, nullptr);
        ASSERT_EQ(SetBytes(key, u"Data", REG_BINARY, std::vector<BYTE>(1500, BYTE(i))), ERROR_SUCCESS);
    }
    // Without the reset, the calls under test could go on with the connection that wrote the keys
    // instead of opening the cut file.
    ce::registry::ResetForTesting();
    std::vector<BYTE> bytes = FileBytes(file);
    ASSERT_GT(bytes.size(), 16u * 4096u);
    // The first half keeps the SQLite header, so the file still passes for a database while later
    // pages are gone. That is why its row expects ERROR_REGISTRY_CORRUPT and not ERROR_BADDB.
    bytes.resize(bytes.size() / 2);
    WriteFile(file, bytes);
}

struct Damage {
    const char* name;
    void (*make)(const std::filesystem::path& file);
    LONG expected;
};

struct Call {
    const char* name;
    std::function<LONG()> run;
};

// Each call starts from a predefined root and owns its buffers, so none needs a key opened
// beforehand. The names are more than trace labels: the irregular-file test tells reads from
// writes by them, so a renamed or added entry must still sort correctly there.
std::vector<Call> EveryCall()
{
    return {
        {"open",
         [] {
             HKEY key = nullptr;
             return RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Bulk", 0, 0, &key);
         }},
        {"create",
         [] {
             HKEY key = nullptr;
             return RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"New", 0, nullptr, 0, 0, nullptr, &key, nullptr);
         }},
        {"set", [] { return SetDword(HKEY_LOCAL_MACHINE, u"V", 1); }},
        {"query", [] { return Read(HKEY_LOCAL_MACHINE, u"V").result; }},
        {"delete value", [] { return RegDeleteValue(HKEY_LOCAL_MACHINE, u"V"); }},
        {"delete key", [] { return RegDeleteKey(HKEY_LOCAL_MACHINE, u"Bulk"); }},
        {"enumerate keys",
         [] {
             WCHAR name[32];
             DWORD count = 32;
             return RegEnumKeyEx(HKEY_LOCAL_MACHINE, 0, name, &count, nullptr, nullptr, nullptr, nullptr);
         }},
        {"enumerate values",
         [] {
             WCHAR name[32];
             DWORD count = 32;
             return RegEnumValue(HKEY_LOCAL_MACHINE, 0, name, &count, nullptr, nullptr, nullptr, nullptr);
         }},
    };
}

std::vector<std::string> FolderListing(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no set order; sorting makes two listings comparable.
    std::sort(names.begin(), names.end());
    return names;
}

class RegistryDamagedFile : public RegistryTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(RegistryDamagedFile, EveryCallFailsWithOneLineAndLeavesTheFile)
{
    GetParam().make(DatabaseFile());
    // An ASSERT inside a damage function only returns from that function, so the test has to stop
    // itself here.
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<BYTE> before = FileBytes(DatabaseFile());
    // The listing catches side files that a failing call might leave next to the database.
    const std::vector<std::string> listing = FolderListing(root_.path());

    for (const Call& call : EveryCall()) {
        SCOPED_TRACE(call.name);
        StderrCapture capture;
        const LONG result = call.run();
        const std::string said = capture.Finish();
        EXPECT_EQ(result, GetParam().expected);
        // One line per call, for the last as for the first: a repeated failure is neither silenced
        // nor reported twice.
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_NE(said.find(DatabaseFile().string()), std::string::npos) << said;
    }
    EXPECT_EQ(FileBytes(DatabaseFile()), before);
    EXPECT_EQ(FolderListing(root_.path()), listing);
}

INSTANTIATE_TEST_SUITE_P(Files, RegistryDamagedFile,
                         ::testing::Values(Damage{"Garbage", MakeGarbage, ERROR_BADDB},
                                           Damage{"Empty", MakeEmpty, ERROR_BADDB},
                                           Damage{"ForeignDatabase", MakeForeignDatabase, ERROR_BADDB},
                                           Damage{"TruncatedRegistry", MakeTruncatedRegistry, ERROR_REGISTRY_CORRUPT}),
                         [](const auto& info) { return std::string(info.param.name); });

using RegistryMissingFile = RegistryTest;

TEST_F(RegistryMissingFile, ReadsFindNothingAndMakeNoFile)
{
    StderrCapture capture;
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Software\\Quorvik\\Tallyport", 0, KEY_ALL_ACCESS, &key),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Read(HKEY_LOCAL_MACHINE, u"V").result, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, u"Software"), ERROR_FILE_NOT_FOUND);
    // A missing file is not damage: the calls report nothing found and print nothing, and the
    // delete does not create the file either.
    EXPECT_EQ(capture.Finish(), "");
    EXPECT_TRUE(std::filesystem::is_empty(root_.path()));

    ASSERT_NE(CreateKey(u"Software\\Quorvik\\Tallyport"), nullptr);
    EXPECT_TRUE(std::filesystem::is_regular_file(DatabaseFile()));
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Software\\Quorvik\\Tallyport", 0, KEY_ALL_ACCESS, &key),
              ERROR_SUCCESS);
}

TEST_F(RegistryMissingFile, FirstWriteMakesTheDeviceFolder)
{
    const std::filesystem::path device = root_.path() / "new" / "device";
    // The new root counts from the next call on, without a reset; both folders below root_ are
    // still missing then.
    setenv(ce::kDeviceRootVariable, device.c_str(), 1);
    ASSERT_EQ(SetDword(HKEY_LOCAL_MACHINE, u"First", 1), ERROR_SUCCESS);
    EXPECT_TRUE(std::filesystem::is_regular_file(device / "registry.db"));
    EXPECT_EQ(Read(HKEY_LOCAL_MACHINE, u"First").result, ERROR_SUCCESS);
}

TEST_F(RegistryMissingFile, RepairedFileIsUsedAgain)
{
    MakeGarbage(DatabaseFile());
    {
        StderrCapture quiet;
        ASSERT_EQ(SetDword(HKEY_LOCAL_MACHINE, u"V", 1), ERROR_BADDB);
    }
    std::filesystem::remove(DatabaseFile());
    // The same write that failed now succeeds without a reset, so the earlier failure must not be
    // remembered.
    EXPECT_EQ(SetDword(HKEY_LOCAL_MACHINE, u"V", 1), ERROR_SUCCESS);
}

struct Irregular {
    const char* name;
    // Makes what stands in the way; a sound registry is there before.
    void (*make)(const std::filesystem::path& database);
    // What reads and writes then answer.
    LONG reads;
    LONG writes;
};

void FifoAsDatabase(const std::filesystem::path& database)
{
    std::filesystem::remove(database);
    ASSERT_EQ(mkfifo(database.c_str(), 0600), 0);
}

void FolderAsDatabase(const std::filesystem::path& database)
{
    std::filesystem::remove(database);
    std::filesystem::create_directory(database);
}

void FifoAsLog(const std::filesystem::path& database)
{
    // Appending with += keeps the text in one file name, as in registry.db-wal, where / would name
    // a child of the database. SQLite keeps its write-ahead log under that name.
    std::filesystem::path wal = database;
    wal += "-wal";
    std::filesystem::remove(wal);
    ASSERT_EQ(mkfifo(wal.c_str(), 0600), 0);
}

// Only writes are expected to fail over this file; reads have to get by without it.
void FifoAsTurn(const std::filesystem::path& database)
{
    std::filesystem::path turn = database;
    turn += "-turn";
    std::filesystem::remove(turn);
    ASSERT_EQ(mkfifo(turn.c_str(), 0600), 0);
}

class RegistryIrregularFile : public RegistryTest, public ::testing::WithParamInterface<Irregular> {};

// A FIFO opened for reading waits for a writer forever; every call must come
// back with an error instead. The calls run in a child with an alarm, so a
// hang fails the test rather than stalling the run.
TEST_P(RegistryIrregularFile, EveryCallAnswersWithoutWaiting)
{
    ASSERT_EQ(SetDword(HKEY_LOCAL_MACHINE, u"V", 1), ERROR_SUCCESS);
    // The connection must go before the fork, because an SQLite connection may not be used in a
    // child process. It also makes the child open what make has put there.
    ce::registry::ResetForTesting();
    GetParam().make(DatabaseFile());
    ASSERT_FALSE(HasFatalFailure());

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // One limit for all eight calls together. SIGALRM ends the child by default, which the
        // parent sees as WIFEXITED being false.
        alarm(20);
        int wrong = 0;
        for (const Call& call : EveryCall()) {
            // For "enumerate keys" find gives 0, so it is a read; for "set" it gives npos, so it
            // is a write. Create, set and both deletes count as writes.
            const bool writes = std::string_view(call.name) != "open" && std::string_view(call.name) != "query" &&
                                std::string_view(call.name).find("enumerate") != 0;
            StderrCapture capture;
            const LONG result = call.run();
            const std::string said = capture.Finish();
            const LONG expected = writes ? GetParam().writes : GetParam().reads;
            // ERROR_SUCCESS in a row means only that the call must return. With FifoAsTurn, for
            // instance, opening Bulk finds no such key, which is no fault here.
            if (expected == ERROR_SUCCESS)
                continue;
            if (result != expected || std::count(said.begin(), said.end(), '\n') != 1) {
                std::fprintf(stderr, "%s: %ld, said \"%s\"\n", call.name, long(result), said.c_str());
                ++wrong;
            }
        }
        // Failures recorded in the child would not reach the parent, so the exit status carries
        // the verdict. _exit skips exit handlers and destructors, leaving the fixture's cleanup to
        // the parent.
        _exit(wrong == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "the calls hung or crashed";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

INSTANTIATE_TEST_SUITE_P(Files, RegistryIrregularFile,
                         ::testing::Values(Irregular{"FifoAsDatabase", FifoAsDatabase, ERROR_CANTOPEN, ERROR_CANTOPEN},
                                           Irregular{"FolderAsDatabase", FolderAsDatabase, ERROR_CANTOPEN,
                                                     ERROR_CANTOPEN},
                                           Irregular{"FifoAsLog", FifoAsLog, ERROR_CANTOPEN, ERROR_CANTOPEN},
                                           Irregular{"FifoAsTurn", FifoAsTurn, ERROR_SUCCESS, ERROR_CANTOPEN}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace registry_test
