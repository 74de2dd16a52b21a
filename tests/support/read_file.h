#pragma once

#include <filesystem>
#include <string>

namespace testing_support {

// A file's bytes, or none when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

} // namespace testing_support
