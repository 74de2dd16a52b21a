/*
 * Chooses a folder for Xlib's compose cache and names it in the environment. When no folder is
 * chosen, made or accepted, the environment stays as it was.
 */
#include "display/compose_cache.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>

#include "base/device_root.h"
#include "base/private_folder.h"

namespace ce::display {

std::optional<std::filesystem::path> ComposeCacheFolder()
{
    if (const char* chosen = std::getenv("XCOMPOSECACHE"); chosen && *chosen)
        return std::nullopt;
    if (const char* home = std::getenv("HOME"); home && *home) {
        std::error_code ignored;
        // With the error_code, a failed lookup counts as no folder and does not throw.
        if (std::filesystem::is_directory(std::filesystem::path(home) / ".compose-cache", ignored))
            return std::nullopt;
    }
    // A device not made yet is not made for this.
    std::string why;
    auto root = TrustedDeviceRoot(&why);
    std::error_code ignored;
    if (!root || !std::filesystem::is_directory(*root, ignored))
        return std::nullopt;
    return *root / "cache" / "compose";
}

void UseComposeCache()
{
    auto folder = ComposeCacheFolder();
    // Named only once made and checked for the effective user; setenv's 0 keeps a value already
    // set.
    if (!folder || MakePrivateFolders(*folder) != 0 || !CheckPrivateFolder(*folder, ::geteuid()))
        return;
    ::setenv("XCOMPOSECACHE", folder->c_str(), 0);
}

} // namespace ce::display
