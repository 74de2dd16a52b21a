// The Pocket PC's system colours.
#pragma once

#include <optional>

#include "windef.h"

namespace ce::gdi {

constexpr int kSysColorCount = 27;

// Nothing for an index that names no colour.
std::optional<COLORREF> SysColor(int index);

} // namespace ce::gdi
