// A report of this process's windows, taken from the live windows.
#pragma once

#include "session/window_report.h"

namespace ce::session {

// Gathers the report of this process's windows; on the thread that owns them.
WindowReport CollectReport();

} // namespace ce::session
