/*
 * Gives the registry tests a clean state and short wrappers around the registry calls. The
 * wrappers return failures rather than asserting on them, so they also serve in spawned children,
 * where a failure is told by an exit code.
 */
#include "registry_fixture.h"

#include <fstream>
#include <iterator>

#include "registry/connection.h"
#include "registry/wait_bound.h"

namespace registry_test {

RegistryTest::RegistryTest()
{
    ce::registry::ResetForTesting();
    ce::registry::SetWaitBoundForTesting(ce::registry::kWaitBound);
}

// Runs before root_ is destroyed, so the registry is reset while the device root still exists.
RegistryTest::~RegistryTest()
{
    ce::registry::ResetForTesting();
    ce::registry::SetWaitBoundForTesting(ce::registry::kWaitBound);
}

HKEY CreateKey(const char16_t* path, HKEY parent)
{
    HKEY key = nullptr;
    if (RegCreateKeyEx(parent, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

LONG SetBytes(HKEY key, const char16_t* name, DWORD type, const std::vector<BYTE>& data)
{
    return RegSetValueEx(key, name, 0, type, data.data(), static_cast<DWORD>(data.size()));
}

LONG SetDword(HKEY key, const char16_t* name, DWORD value)
{
    return RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

// Asks for the size first, then fetches type and data. If the first call fails, type stays 0 and
// data stays empty; the last resize fits data to the size the second call reported.
ReadBack Read(HKEY key, const char16_t* name)
{
    ReadBack back;
    DWORD size = 0;
    back.result = RegQueryValueEx(key, name, nullptr, nullptr, nullptr, &size);
    if (back.result != ERROR_SUCCESS)
        return back;
    back.data.resize(size);
    back.result = RegQueryValueEx(key, name, nullptr, &back.type, back.data.data(), &size);
    back.data.resize(size);
    return back;
}

std::vector<BYTE> Bytes(std::u16string_view text)
{
    const auto* first = reinterpret_cast<const BYTE*>(text.data());
    return std::vector<BYTE>(first, first + text.size() * sizeof(char16_t));
}

std::vector<BYTE> FileBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace registry_test
