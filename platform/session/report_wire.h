// A window report as it travels between processes. A report read from a peer
// is held to the bounds of window_report.h, whatever it claims.
#pragma once

#include <optional>

#include "session/window_report.h"
#include "session/wire.h"

namespace ce::session {

void WriteReport(Writer& writer, const WindowReport& report);
std::optional<WindowReport> ReadReport(Reader& reader);

} // namespace ce::session
