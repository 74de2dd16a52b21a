/*
 * Checks which handles the registry calls refuse and which stay valid. One helper passes a handle
 * to nine calls, and the tests feed it handles that were closed, never issued, or issued by a
 * registry since reset or moved. The last test shows the opposite for the predefined roots, which
 * survive being closed.
 */
#include <cstdlib>
#include <filesystem>

#include "base/device_root.h"
#include "registry/connection.h"
#include "registry_fixture.h"

namespace registry_test {
namespace {

using RegistryHandles = RegistryTest;

// Every call that takes a key refuses the handle without touching it.
void ExpectRefused(HKEY key)
{
    WCHAR name[8];
    DWORD count = 8;
    DWORD size = 4;
    BYTE data[4];
    HKEY out = nullptr;
    EXPECT_EQ(RegQueryValueEx(key, u"V", nullptr, nullptr, data, &size), ERROR_INVALID_HANDLE);
    EXPECT_EQ(SetDword(key, u"V", 1), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegDeleteValue(key, u"V"), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegOpenKeyEx(key, u"Sub", 0, 0, &out), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCreateKeyEx(key, u"Sub", 0, nullptr, 0, 0, nullptr, &out, nullptr), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegDeleteKey(key, u"Sub"), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegEnumKeyEx(key, 0, name, &count, nullptr, nullptr, nullptr, nullptr), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegEnumValue(key, 0, name, &count, nullptr, nullptr, nullptr, nullptr), ERROR_INVALID_HANDLE);
    // Closing is refused too, so a second close of the same handle reports an error.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryHandles, ClosedHandleIsRefused)
{
    HKEY key = CreateKey(u"Closed");
    ASSERT_NE(key, nullptr);
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    ExpectRefused(key);
}

TEST_F(RegistryHandles, ForeignHandlesAreRefused)
{
    ASSERT_NE(CreateKey(u"Some"), nullptr);
    // Its address is readable memory but no key, so a non-null pointer alone must not be accepted.
    int local = 0;
    ExpectRefused(nullptr);
    ExpectRefused(reinterpret_cast<HKEY>(&local));
    ExpectRefused(reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000004u)));
    ExpectRefused(reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0xDEADBEEF)));
}

TEST_F(RegistryHandles, HandlesDieWithTheirRegistry)
{
    HKEY beforeReset = CreateKey(u"Old");
    ASSERT_NE(beforeReset, nullptr);
    ce::registry::ResetForTesting();
    ExpectRefused(beforeReset);

    HKEY beforeMove = CreateKey(u"Old");
    ASSERT_NE(beforeMove, nullptr);
    // The key has the same name as before, but its handle must have a new value; otherwise the
    // stale handle would work again.
    ASSERT_NE(beforeMove, beforeReset);
    const std::filesystem::path other = root_.path() / "other-device";
    setenv(ce::kDeviceRootVariable, other.c_str(), 1);
    // No reset or other call comes between: the refused calls themselves must notice that the
    // device root has changed.
    ExpectRefused(beforeMove);
}

TEST_F(RegistryHandles, PredefinedRootsStayOpen)
{
    for (HKEY root : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS}) {
        EXPECT_EQ(RegCloseKey(root), ERROR_SUCCESS);
        // Closing a root reports success but changes nothing; the write through the same handle
        // proves it.
        EXPECT_EQ(SetDword(root, u"AfterClose", 1), ERROR_SUCCESS);
    }
    // The roots are separate trees.
    ASSERT_NE(CreateKey(u"OnlyHere", HKEY_USERS), nullptr);
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, u"OnlyHere", 0, 0, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegOpenKeyEx(HKEY_USERS, u"OnlyHere", 0, 0, &key), ERROR_SUCCESS);
}

} // namespace
} // namespace registry_test
