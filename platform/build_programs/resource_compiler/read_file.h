// Reading the files a script names: only regular files, of a bounded size.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "token.h"

namespace cerc {

// No resource of a handheld comes near this; a larger file is a mistake.
constexpr std::uintmax_t maxFileBytes = 64u << 20;

// The file's bytes; throws CompileError at `where` when the name is empty or
// holds a NUL, names no regular file (a folder, a device, a pipe), is too
// large or cannot be read.
std::vector<std::uint8_t> ReadRawFile(const std::filesystem::path& file, const Location& where);

// A file name from a script, relative to the folder of the file that names
// it; throws CompileError when the name is empty or holds a NUL.
std::filesystem::path FileBeside(const std::string& including, const std::string& name, const Location& where);

} // namespace cerc
