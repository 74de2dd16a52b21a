// Names of keys and values as the registry stores them.
#pragma once

#include <string>
#include <vector>

#include "base/expected.h"
#include "windef.h"

namespace ce::registry {

// The longest key or value name, in UTF-16 units.
inline constexpr std::size_t kMaxNameLength = 255;

// A name as written, for enumeration, and folded, for comparison; both UTF-8.
struct Name {
    std::string written;
    std::string folded;
};

// The components of a backslash-separated key path; null or empty gives none.
// An empty component fails with ERROR_BAD_PATHNAME, a name that is too long
// or not valid UTF-16 with ERROR_INVALID_PARAMETER.
Expected<std::vector<Name>> SplitKeyPath(LPCWSTR path);

// A value name; null or empty names the key's default value.
Expected<Name> ValueName(LPCWSTR name);

} // namespace ce::registry
