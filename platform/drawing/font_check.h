// Whether the process can draw text at all: the face that the system font
// maps to is found through fontconfig and opens with FreeType.
#pragma once

#include <optional>
#include <string>

namespace ce::gdi {

// Nothing when text can be drawn; else the cause, in one line.
std::optional<std::string> WhyNoText();

} // namespace ce::gdi
