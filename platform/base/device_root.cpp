#include "base/device_root.h"

#include <cstdlib>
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
        if (part == u"." )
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
