// What a process learns of its registry calls beyond their codes: the first
// failure of the store since it last forgot, and whether the registry can be
// written before anything is.
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "registry/connection.h"
#include "registry/store_failures.h"
#include "registry/write_check.h"
#include "registry_fixture.h"
#include "support/output_capture.h"

namespace registry_test {
namespace {

using testing_support::StderrCapture;

class RegistryStoreFailures : public RegistryTest {};

void MakeGarbage(const std::filesystem::path& file)
{
    std::ofstream(file, std::ios::binary) << "not a database, only words";
}

TEST_F(RegistryStoreFailures, OnlyTheStoresOwnFailuresAreKeptAndTheFirstOfThem)
{
    ce::registry::ForgetStoreFailures();
    // Answers that are no failure of the store: a key that is not there, a
    // handle that is not open.
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Missing", 0, 0, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(SetDword(reinterpret_cast<HKEY>(0x1234), u"V", 1), ERROR_INVALID_HANDLE);
    EXPECT_EQ(ce::registry::FirstStoreFailure(), std::nullopt);

    MakeGarbage(DatabaseFile());
    ce::registry::ResetForTesting();
    StderrCapture quiet;
    EXPECT_NE(SetDword(HKEY_LOCAL_MACHINE, u"V", 1), ERROR_SUCCESS);
    EXPECT_NE(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Missing", 0, 0, &key), ERROR_SUCCESS);
    const std::optional<ce::Error> first = ce::registry::FirstStoreFailure();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->code, ERROR_BADDB);
    const std::string words = ce::registry::FailureWords(*first);
    EXPECT_EQ(words, DatabaseFile().string() + ": file is not a database");

    ce::registry::ForgetStoreFailures();
    EXPECT_EQ(ce::registry::FirstStoreFailure(), std::nullopt);
}

TEST_F(RegistryStoreFailures, TheWriteCheckMakesAMissingRegistryAndRefusesABrokenOne)
{
    ASSERT_TRUE(ce::registry::CheckWritable());
    EXPECT_TRUE(std::filesystem::exists(DatabaseFile()));
    HKEY key = CreateKey(u"Kept");
    ASSERT_NE(key, nullptr);
    RegCloseKey(key);
    ASSERT_TRUE(ce::registry::CheckWritable());
    key = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Kept", 0, 0, &key), ERROR_SUCCESS);
    RegCloseKey(key);

    ce::registry::ResetForTesting();
    for (const char* suffix : {"", "-wal", "-shm"})
        std::filesystem::remove(DatabaseFile().string() + suffix);
    MakeGarbage(DatabaseFile());
    const auto checked = ce::registry::CheckWritable();
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error().code, ERROR_BADDB);
    EXPECT_EQ(ce::registry::FailureWords(checked.error()), DatabaseFile().string() + ": file is not a database");
    // The check says nothing itself and keeps nothing among the failures.
    EXPECT_EQ(ce::registry::FirstStoreFailure(), std::nullopt);
}

} // namespace
} // namespace registry_test
