// today.exe as it is started: a small process with no windows that runs the
// Today screen as its child (today.exe --screen) and starts it again when an
// item took it down. The screen marks each call into an item (item_mark.h);
// when the screen dies inside one, or stays in one past a bound (it is then
// killed), the supervisor switches that item off with the reason, says so in
// one line on standard error and starts the screen again without it. Any
// other end of the screen is the supervisor's end too: closed, its status;
// Ctrl+C or SIGTERM, passed on to the screen, then that signal.
#pragma once

#include <optional>

namespace ce::today {

// The option that makes today.exe the screen itself.
inline constexpr char16_t kScreenOption[] = u"--screen";

// Runs the screen until it ends; the process's status. None when no screen
// can be supervised here (no shared page): the caller then is the screen.
std::optional<int> Supervise();

} // namespace ce::today
