// cereg: writes and removes registry values of the device from a shell, for
// scripts that set a device up by hand.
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
    "usage: cereg set HKLM|HKCU <key> <name> dword <number>\n"
    "       cereg set HKLM|HKCU <key> <name> sz <text>\n"
    "       cereg delete HKLM|HKCU <key>\n";

int Usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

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

HKEY Root(std::string_view name)
{
    if (name == "HKLM")
        return HKEY_LOCAL_MACHINE;
    if (name == "HKCU")
        return HKEY_CURRENT_USER;
    return nullptr;
}

int Fail(const char* what, LONG status)
{
    std::fprintf(stderr, "cereg: %s failed with error %ld\n", what, static_cast<long>(status));
    return 1;
}

int SetValue(HKEY root, char** argv)
{
    std::u16string path = Wide(argv[3]);
    std::u16string name = Wide(argv[4]);
    std::string_view type = argv[5];
    HKEY key;
    LONG status = RegCreateKeyEx(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS)
        return Fail("opening the key", status);
    if (type == "dword") {
        char* end = nullptr;
        unsigned long number = std::strtoul(argv[6], &end, 0);
        if (end == argv[6] || *end != 0 || number > 0xFFFFFFFFul) {
            RegCloseKey(key);
            return Usage();
        }
        DWORD value = static_cast<DWORD>(number);
        status = RegSetValueEx(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    } else if (type == "sz") {
        std::u16string text = Wide(argv[6]);
        status = RegSetValueEx(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                               static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR)));
    } else {
        RegCloseKey(key);
        return Usage();
    }
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? 0 : Fail("writing the value", status);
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
    if (command == "set" && argc == 7)
        return SetValue(root, argv);
    if (command == "delete" && argc == 4) {
        LONG status = RegDeleteKey(root, Wide(argv[3]).c_str());
        return status == ERROR_SUCCESS ? 0 : Fail("deleting the key", status);
    }
    return Usage();
}
