// The copies of a program that are starting (session/start_slot.h), as the
// test sees them from outside.
#pragma once

#include <sys/types.h>

#include <string_view>
#include <vector>

namespace testing_support {

// The processes that hold a start slot of the program in the device root in
// effect, lowest slot first. The test process must hold no slot of it: a
// process's record locks go when it closes any descriptor of the file.
std::vector<pid_t> StartingCopies(std::string_view program);

} // namespace testing_support
