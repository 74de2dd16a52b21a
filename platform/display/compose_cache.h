// Xlib reads the locale's whole compose table (thousands of lines) when SDL
// opens its input method, which is most of what the SDL display's start
// costs. Xlib keeps the table it read in a cache file of its own in the
// folder XCOMPOSECACHE names (or in ~/.compose-cache, when that folder
// exists), checked against the table's file, its owner and its mode; so the
// platform names a private folder of the device's cache for it, unless the
// user chose one. Xlib caches nothing for the superuser.
#pragma once

#include <filesystem>
#include <optional>

namespace ce::display {

// The folder for Xlib's compose cache: cache/compose in the trusted device
// root; nothing when the choice is left to Xlib (XCOMPOSECACHE set, or
// ~/.compose-cache there) or no trusted root exists.
std::optional<std::filesystem::path> ComposeCacheFolder();

// Makes that folder (0700) and names it in XCOMPOSECACHE, before SDL opens
// the display. The process's first change to its environment, so a getenv
// on another thread meanwhile still reads the environment it started with.
void UseComposeCache();

} // namespace ce::display
