// The device's package installer: puts a cabinet package into the device
// root, calling its setup library's entry points in the installer's order,
// records what it installed, and removes an installed package again. Each
// installation, upgrade and removal is one transaction with a journal
// (journal.h): a failure at any step, or an installer killed at any step,
// leaves the device as it was before or as it is after, never between. Every
// command first finishes or rolls back what an installer that died left.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/expected.h"

namespace ce::installer {

struct Options {
    // The installer's own program, started again to run a setup library's
    // entry point in a process of its own (setup_process.h).
    std::filesystem::path helper = "/proc/self/exe";
    // How long one entry point may take, and how long the programs of a
    // package have to close before an upgrade or a removal.
    std::chrono::milliseconds bound = std::chrono::seconds(30);
};

// What a command came to, and what it found and put right first: an
// earlier installer's interrupted work.
struct CommandResult {
    Expected<std::string> result; // what was done, or why nothing was
    std::vector<std::string> notes;
};

// Installs the package, or upgrades it when it is installed already. On
// failure the device is left as it was.
CommandResult InstallPackage(const std::filesystem::path& cabinet, const Options& options);

// Removes an installed package by its name.
CommandResult RemovePackage(std::string_view name, const Options& options);

struct Listing {
    std::vector<std::string> names;
    std::vector<std::string> notes;
};
// The names of the installed packages.
Listing ListPackages(const Options& options);

} // namespace ce::installer
