// A command line as the arguments of a program.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ce::processes {

// Splits on blanks (spaces and tabs); there is no quoting.
std::vector<std::string> SplitCommandLine(std::u16string_view commandLine);

} // namespace ce::processes
