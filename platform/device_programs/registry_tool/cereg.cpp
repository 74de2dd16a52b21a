// cereg: reads, writes and removes registry values of the device from a
// shell, for scripts that set a device up by hand or look at it.
//   cereg get <root> <key> <name>
//   cereg set <root> <key> <name> dword <number>
//   cereg set <root> <key> <name> sz <text>
//   cereg delete <root> <key>
// <root> is HKLM or HKCU; text is UTF-8 on the command line, UTF-16 stored.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <windows.h>

#include "base/device_root.h"

namespace {

constexpr const char* kUsage =
    "usage: cereg get HKLM|HKCU <key> <name>\n"
    "       cereg set HKLM|HKCU <key> <name> dword <number>\n"
    "       cereg set HKLM|HKCU <key> <name> sz <text>\n"
    "       cereg delete HKLM|HKCU <key>\n";

int Usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

// Asks for the length first, then converts. The -1 makes both calls count the closing zero, so
// "abc" gives a length of 4 and the last resize cuts it to 3. A failed conversion yields an empty
// string, not an error.
std::u16string Wide(const char* text)
{
    int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (length <= 0)
        return {};
    std::u16string wide(static_cast<std::size_t>(length), u'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), length);
    wide.resize(static_cast<std::size_t>(length - 1));
    return wide;
}

// Matches exact upper case only; nullptr stands for an unknown name, which main answers with the
// usage text.
HKEY Root(std::string_view name)
{
    if (name == "HKLM")
        return HKEY_LOCAL_MACHINE;
    if (name == "HKCU")
        return HKEY_CURRENT_USER;
    return nullptr;
}

// Returns 1 so that callers can return it directly, while Usage() returns 2 for a malformed
// command line.
int Fail(const char* what, LONG status)
{
    std::fprintf(stderr, "cereg: %s failed with error %ld\n", what, static_cast<long>(status));
    return 1;
}

// Reads argv up to index 6 unchecked, so main must have seen exactly seven arguments.
int SetValue(HKEY root, char** argv)
{
    std::u16string path = Wide(argv[3]);
    std::u16string name = Wide(argv[4]);
    std::string_view type = argv[5];
    HKEY key;
    // Opens the key or creates it when missing, so a script can set a value under a new key in one
    // step.
    LONG status = RegCreateKeyEx(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS)
        return Fail("opening the key", status);
    if (type == "dword") {
        char* end = nullptr;
        // Base 0 lets the prefix choose: "16", "0x10" and "020" all give 16.
        unsigned long number = std::strtoul(argv[6], &end, 0);
        // Refuses text without digits, trailing characters such as "12a", and numbers the cast
        // below would cut: where unsigned long has 64 bits, 4294967296 would become 0.
        if (end == argv[6] || *end != 0 || number > 0xFFFFFFFFul) {
            RegCloseKey(key);
            return Usage();
        }
        DWORD value = static_cast<DWORD>(number);
        status = RegSetValueEx(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    } else if (type == "sz") {
        std::u16string text = Wide(argv[6]);
        // The size is in bytes and includes the closing zero: "ab" is stored as (2 + 1) * 2 = 6
        // bytes.
        status = RegSetValueEx(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                               static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR)));
    } else {
        RegCloseKey(key);
        return Usage();
    }
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? 0 : Fail("writing the value", status);
}

// Prints a value: a number in decimal, text as UTF-8, other types as the
// hexadecimal bytes stored.
int GetValue(HKEY root, char** argv)
{
    HKEY key;
    LONG status = RegOpenKeyEx(root, Wide(argv[3]).c_str(), 0, KEY_READ, &key);
    if (status != ERROR_SUCCESS)
        return Fail("opening the key", status);
    std::u16string name = Wide(argv[4]);
    DWORD type = 0;
    DWORD size = 0;
    // With no buffer this only reports the size; the second query fills a buffer of that size.
    status = RegQueryValueEx(key, name.c_str(), nullptr, &type, nullptr, &size);
    std::string data(size, '\0');
    if (status == ERROR_SUCCESS)
        status = RegQueryValueEx(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS)
        return Fail("reading the value", status);
    data.resize(size);
    // A number whose stored size is not four bytes falls through to the hexadecimal branch, as
    // does text with an odd byte count.
    if (type == REG_DWORD && data.size() == sizeof(DWORD)) {
        DWORD value;
        std::memcpy(&value, data.data(), sizeof value);
        std::printf("%lu\n", static_cast<unsigned long>(value));
    } else if (type == REG_SZ && data.size() % sizeof(WCHAR) == 0) {
        std::u16string text(data.size() / sizeof(WCHAR), u'\0');
        std::memcpy(text.data(), data.data(), data.size());
        // Drops the stored closing zeros, however many there are; text stored without one works
        // too.
        while (!text.empty() && text.back() == u'\0')
            text.pop_back();
        int length = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
        // A failed conversion leaves a single zero here, so an empty line is printed.
        std::string narrow(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
        if (length > 0)
            WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, narrow.data(), length, nullptr, nullptr);
        std::printf("%s\n", narrow.c_str());
    } else {
        // Unsigned, so that a byte of 0xff prints as "ff" and is not sign-extended.
        for (unsigned char byte : data)
            std::printf("%02x", byte);
        std::printf("\n");
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (!ce::TrustedDeviceRoot())
        return 1;
    if (argc < 4)
        return Usage();
    std::string_view command = argv[1];
    HKEY root = Root(argv[2]);
    if (root == nullptr)
        return Usage();
    // The exact counts protect the handlers' argv indexes; a missing or extra argument ends in the
    // usage text.
    if (command == "get" && argc == 5)
        return GetValue(root, argv);
    if (command == "set" && argc == 7)
        return SetValue(root, argv);
    if (command == "delete" && argc == 4) {
        LONG status = RegDeleteKey(root, Wide(argv[3]).c_str());
        return status == ERROR_SUCCESS ? 0 : Fail("deleting the key", status);
    }
    return Usage();
}
