#include "base/device_root.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "base/text_convert.h"

namespace ce {

std::filesystem::path DeviceRoot()
{
    if (const char* root = std::getenv(kDeviceRootVariable); root && *root)
        return std::filesystem::path(root);
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        return std::filesystem::path(data) / "ce-device";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "ce-device";
    return std::filesystem::path("/tmp") / "ce-device";
}

namespace {

// Makes each missing folder of the path from the top down; the errno of the
// first that cannot be made, or 0.
int MakeFolders(const std::filesystem::path& folder)
{
    std::filesystem::path made;
    for (const auto& part : folder) {
        made /= part;
        if (::mkdir(made.c_str(), 0700) == 0 || errno == EEXIST)
            continue;
        // A folder that cannot be made may still be there (a parent that
        // refuses to be written, say); only a missing one is a failure.
        int error = errno;
        struct stat info {};
        if (::stat(made.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            return error;
    }
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0)
        return errno;
    return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
}

} // namespace

std::optional<std::filesystem::path> PrepareDeviceRoot()
{
    std::filesystem::path root = DeviceRoot();
    std::error_code ignored;
    std::filesystem::path absolute = root.is_absolute() ? root : std::filesystem::absolute(root, ignored);
    int error = absolute.empty() ? ENOENT : MakeFolders(absolute);
    if (error == 0)
        return root;
    // Said once for each root, not on every call that needs one.
    static std::mutex mutex;
    static std::set<std::string> told;
    std::lock_guard lock(mutex);
    if (told.insert(root.string()).second)
        std::fprintf(stderr, "device root: cannot make %s: %s\n", root.c_str(), std::strerror(error));
    return std::nullopt;
}

std::optional<std::filesystem::path> MapDevicePath(std::u16string_view devicePath)
{
    std::vector<std::u16string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= devicePath.size(); ++i) {
        if (i == devicePath.size() || devicePath[i] == u'\\' || devicePath[i] == u'/') {
            if (i > start)
                parts.push_back(devicePath.substr(start, i - start));
            start = i + 1;
        }
    }
    std::filesystem::path mapped = DeviceRoot();
    for (std::u16string_view part : parts) {
        if (part == u".")
            continue;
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
