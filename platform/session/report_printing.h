// A window report printed for people (indented text) and for programs (JSON).
#pragma once

#include <string>

#include "session/window_report.h"

namespace ce::session {

std::string FormatText(const WindowReport& report);
std::string FormatJson(const WindowReport& report);

} // namespace ce::session
