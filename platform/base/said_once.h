// Lines for standard error that a process says once however often the
// trouble comes back: a refused device root is met on every call that needs it.
#pragma once

#include <string>

namespace ce {

// Writes line and a newline to standard error, unless this line was said
// already.
void SayOnce(const std::string& line);

// Forgets what was said, for tests that look for a line again.
void ForgetSaidForTesting();

} // namespace ce
