#pragma once

#include <filesystem>
#include <memory>

#include "drawing/surface.h"
#include "windef.h"

namespace ce::display {

// The handheld's whole screen as it stands: every visible top-level window
// in z-order over a white background.
std::shared_ptr<gdi::Surface> ComposeScreen();
// The same into a screen-sized surface kept by the caller.
void ComposeScreenInto(gdi::Surface& screen);
bool WriteScreenPng(const std::filesystem::path& path);
// One top-level window's pixels.
bool WriteWindowPng(HWND topLevel, const std::filesystem::path& path);

} // namespace ce::display
