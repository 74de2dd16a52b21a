// Where Xlib keeps the compose table it read for the SDL display: a private
// folder of the device's cache, unless the user chose a place (XCOMPOSECACHE,
// or ~/.compose-cache, which Xlib uses itself) or the device root is not to
// be trusted.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "display/compose_cache.h"
#include "support/device_root.h"
#include "support/scoped_environment.h"

namespace {

namespace fs = std::filesystem;

struct ComposePlace {
    const char* what;
    std::function<void(const fs::path& root, const fs::path& home, testing_support::ScopedEnvironment&)> make;
    // The folder XCOMPOSECACHE names afterwards, under the root; empty for
    // the variable as it was.
    const char* folder;
};

TEST(ComposeCache, XlibCachesInTheDevicesCacheUnlessTheUserChoseAPlace)
{
    const ComposePlace cases[] = {
        {"nothing chosen", [](const fs::path&, const fs::path&, auto&) {}, "cache/compose"},
        {"XCOMPOSECACHE set",
         [](const fs::path&, const fs::path&, auto& environment) { environment.Set("XCOMPOSECACHE", "/chosen"); }, ""},
        {"a compose cache in the home folder",
         [](const fs::path&, const fs::path& home, auto&) { fs::create_directories(home / ".compose-cache"); }, ""},
        {"a device root others may write",
         [](const fs::path& root, const fs::path&, auto&) { ::chmod(root.c_str(), 0777); }, ""},
        {"a device root not made yet",
         [](const fs::path& root, const fs::path&, auto& environment) {
             environment.Set("CE_DEVICE_ROOT", (root / "not-yet").string());
         },
         ""},
    };
    for (const ComposePlace& place : cases) {
        SCOPED_TRACE(place.what);
        testing_support::TempDeviceRoot root;
        const fs::path home = root.path() / "home";
        fs::create_directories(home);
        testing_support::ScopedEnvironment environment;
        environment.Set("HOME", home.string());
        environment.Set("XCOMPOSECACHE", std::nullopt);
        place.make(root.path(), home, environment);
        const char* before = std::getenv("XCOMPOSECACHE");
        const std::optional<std::string> was = before ? std::optional<std::string>(before) : std::nullopt;

        ce::display::UseComposeCache();
        const char* after = std::getenv("XCOMPOSECACHE");
        if (*place.folder == 0) {
            EXPECT_EQ(after ? std::optional<std::string>(after) : std::nullopt, was);
            EXPECT_FALSE(ce::display::ComposeCacheFolder());
        } else {
            const fs::path folder = root.path() / place.folder;
            ASSERT_NE(after, nullptr);
            EXPECT_EQ(fs::path(after), folder);
            EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
        }
        ::chmod(root.path().c_str(), 0700);
    }
}

} // namespace
