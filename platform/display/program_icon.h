// The running program's own icon, for the desktop's taskbar and window list.
#pragma once

#include <optional>

#include "drawing/dib.h"

namespace ce::display {

// The first icon group among the program's resources, in its largest image
// up to 64 pixels, with an alpha channel (from the image's own, or from its
// mask); nothing when the program has no icon.
std::optional<gdi::DibImage> ProgramIcon();

} // namespace ce::display
