// The device's package installer: puts a cabinet package into the device
// root, calling its setup library's entry points in the installer's order,
// records what it installed, and removes an installed package again.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ce::installer {

struct Outcome {
    bool done = false;
    std::string message; // what was done, or why nothing was
};

// Installs the package, or upgrades it when it is installed already. On
// failure the device is left as it was.
Outcome InstallPackage(const std::filesystem::path& cabinet);

// Removes an installed package by its name.
Outcome RemovePackage(std::string_view name);

// The names of the installed packages.
std::vector<std::string> InstalledPackages();

} // namespace ce::installer
