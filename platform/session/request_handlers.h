#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "session/gui_runner.h"
#include "windef.h"

namespace ce::session {

// Answers one request; the work on windows runs on their thread through the
// runner. An empty reply means the client is gone and nothing is sent.
std::vector<std::uint8_t> HandleRequest(std::span<const std::uint8_t> request, GuiRunner& runner);

// Messages that carry only numbers may cross processes; the others carry
// pointers that mean nothing in another address space.
bool CrossesProcesses(UINT message, LPARAM lParam);

} // namespace ce::session
