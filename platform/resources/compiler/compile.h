// Compiles one resource script.
#pragma once

#include <filesystem>
#include <variant>
#include <vector>

#include "diagnostic.h"
#include "resource.h"

namespace cerc {

struct Compiled {
    std::vector<Resource> resources;
    // The script and every file it read, for the build's dependencies.
    std::vector<std::filesystem::path> files;
};

std::variant<Compiled, Diagnostic> Compile(const std::filesystem::path& script);

} // namespace cerc
