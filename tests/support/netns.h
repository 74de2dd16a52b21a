#pragma once

#include <optional>
#include <string>

namespace testing_support {

// Moves the calling thread (in a single-threaded test or a forked child: the
// process) into a fresh network namespace whose loopback interface is up.
// Each call makes a new, empty namespace. Returns the reason when that is
// not possible, for example without the right to create namespaces.
std::optional<std::string> EnterPrivateNetwork();

} // namespace testing_support
