// The desktop session as the window manager sees it: the windows of other
// processes, installed at start-up.
#pragma once

#include <memory>

#include "windows/window_hooks.h"

namespace ce::session {

std::unique_ptr<windows::ForeignWindows> MakeForeignWindows();

} // namespace ce::session
