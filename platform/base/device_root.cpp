/*
 * Picks the host folder that holds the device's files and turns device paths into host paths below
 * it. The folder is worked out afresh from the environment on each call, so nothing is cached
 * here. TrustedDeviceRoot adds an ownership and privacy check for the effective user, and
 * PrepareDeviceRoot builds on that to create the folder and test that it can be written.
 * MapDevicePath works on text alone and neither checks nor creates the folder.
 */
#include "base/device_root.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/private_folder.h"
#include "base/said_once.h"
#include "base/text_convert.h"

namespace ce {

std::filesystem::path DeviceRoot()
{
    // A variable set to an empty string counts as unset, so the search moves on to the next one.
    if (const char* root = std::getenv(kDeviceRootVariable); root && *root)
        return std::filesystem::path(root);
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        return std::filesystem::path(data) / "ce-device";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "ce-device";
    return {};
}

namespace {

// Says the line once, or hands it to the caller who asked for it.
void Tell(std::string* why, std::string line)
{
    // A caller that passes a string gets the reason there, replacing its contents, and nothing is
    // said.
    if (why != nullptr)
        *why = std::move(line);
    else
        SayOnce(line);
}

} // namespace

std::optional<std::filesystem::path> TrustedDeviceRoot(std::string* why)
{
    std::filesystem::path root = DeviceRoot();
    if (root.empty()) {
        Tell(why, std::string("no device root: HOME is not set, nor ") + kDeviceRootVariable + " or XDG_DATA_HOME");
        return std::nullopt;
    }
    if (auto trusted = CheckPrivateFolder(root, ::geteuid()); !trusted) {
        Tell(why, "refusing the device root " + root.string() + ": " + trusted.error().message);
        return std::nullopt;
    }
    return root;
}

std::optional<std::filesystem::path> PrepareDeviceRoot(std::string* why)
{
    std::optional<std::filesystem::path> root = TrustedDeviceRoot(why);
    if (!root)
        return std::nullopt;
    std::error_code ignored;
    // A relative root is taken from the current directory; if that fails the path is empty and is
    // reported as ENOENT.
    std::filesystem::path absolute = root->is_absolute() ? *root : std::filesystem::absolute(*root, ignored);
    int error = absolute.empty() ? ENOENT : MakePrivateFolders(absolute);
    if (error != 0) {
        Tell(why, "cannot make the device root " + root->string() + ": " + std::strerror(error));
        return std::nullopt;
    }
    // Someone else may have made it first, between the look and the making.
    if (auto trusted = CheckPrivateFolder(*root, ::geteuid()); !trusted) {
        Tell(why, "refusing the device root " + root->string() + ": " + trusted.error().message);
        return std::nullopt;
    }
    if (::access(absolute.c_str(), W_OK | X_OK) != 0) {
        Tell(why, "cannot write the device root " + root->string() + ": " + std::strerror(errno));
        return std::nullopt;
    }
    return root;
}

std::optional<std::filesystem::path> MapDevicePath(std::u16string_view devicePath)
{
    std::vector<std::u16string_view> parts;
    std::size_t start = 0;
    // Runs one step past the end so the last part is closed without a trailing separator:
    // "\Windows\a.dll" gives "Windows" and "a.dll". Leading and doubled separators add no part.
    for (std::size_t i = 0; i <= devicePath.size(); ++i) {
        if (i == devicePath.size() || devicePath[i] == u'\\' || devicePath[i] == u'/') {
            if (i > start)
                parts.push_back(devicePath.substr(start, i - start));
            start = i + 1;
        }
    }
    std::filesystem::path mapped = DeviceRoot();
    if (mapped.empty())
        return std::nullopt;
    for (std::u16string_view part : parts) {
        if (part == u".")
            continue;
        // A ".." could climb out of the root, and a NUL would cut the path short in system calls.
        if (part == u".." || part.find(u':') != std::u16string_view::npos ||
            part.find(u'\0') != std::u16string_view::npos)
            return std::nullopt;
        mapped /= ToUtf8(part);
    }
    if (parts.empty())
        return std::nullopt;
    return mapped;
}

} // namespace ce
