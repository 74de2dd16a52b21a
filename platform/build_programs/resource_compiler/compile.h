// Compiles one resource script.
#pragma once

#include <filesystem>
#include <string_view>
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

// A script's text held in memory; the files it names are looked up beside
// scriptPath, which also names the script in errors.
std::variant<Compiled, Diagnostic> CompileText(std::string_view text, const std::filesystem::path& scriptPath);

} // namespace cerc
