// Text files under the calling thread's own /proc net folder, which follow
// the thread's network namespace.
#pragma once

#include <string>

namespace ce::net {

// Reads the whole file into text; returns 0 or an errno value.
int ReadProcNetFile(const char* name, std::string& text);

} // namespace ce::net
