#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/device_root.h"
#include "winreg.h"

namespace registry_test {

// A fresh device root and a registry that knows nothing of earlier tests.
class RegistryTest : public ::testing::Test {
protected:
    RegistryTest();
    ~RegistryTest() override;

    std::filesystem::path DatabaseFile() const { return root_.path() / "registry.db"; }

    testing_support::TempDeviceRoot root_;
};

// Creates (or opens) a key under HKEY_LOCAL_MACHINE; null on failure.
HKEY CreateKey(const char16_t* path, HKEY parent = HKEY_LOCAL_MACHINE);
LONG SetBytes(HKEY key, const char16_t* name, DWORD type, const std::vector<BYTE>& data);
LONG SetDword(HKEY key, const char16_t* name, DWORD value);

struct ReadBack {
    LONG result = ERROR_GEN_FAILURE;
    DWORD type = 0;
    std::vector<BYTE> data;
};
// Reads a value with a buffer of the size the registry reports.
ReadBack Read(HKEY key, const char16_t* name);

std::vector<BYTE> Bytes(std::u16string_view text);
std::vector<BYTE> FileBytes(const std::filesystem::path& file);

} // namespace registry_test
