// Whether the process can draw text at all: the face that the system font
// maps to is found through fontconfig and opens with FreeType.
#pragma once

#include "base/expected.h"

namespace ce::gdi {

// Done when text can be drawn; else the cause, in one line.
Expected<void> CheckTextCanBeDrawn();

} // namespace ce::gdi
