// Writes compiled resources as a C++ source file that defines the module's
// resource directory and registers it with the platform while the module is
// loaded.
#pragma once

#include <string>
#include <vector>

#include "resource.h"

namespace cerc {

std::string EmitCpp(const std::vector<Resource>& resources, const std::string& scriptName);

} // namespace cerc
