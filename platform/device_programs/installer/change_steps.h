// The installer's steps that change the device's files, counted so that a
// test can stop the installer at any one of them. With CEINSTALL_TRACE naming
// a file, each step appends "N what" to it; with CEINSTALL_KILL_AT=N the
// installer kills itself with SIGKILL just before step N, as a power cut or
// an impatient user would. Without either, a step costs one look at each.
#pragma once

#include <string_view>

namespace ce::installer {

inline constexpr const char* kTraceVariable = "CEINSTALL_TRACE";
inline constexpr const char* kKillAtVariable = "CEINSTALL_KILL_AT";

// Called just before each change; numbers the steps from 1.
void BeforeChange(std::string_view what);

} // namespace ce::installer
