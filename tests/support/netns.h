#pragma once

#include <optional>
#include <string>

namespace testing_support {

// Moves the calling process (a single-threaded test, or a forked child)
// into a fresh network namespace whose loopback interface is up. Each call
// makes a new, empty namespace. Without the right to make one (an ordinary
// user), the namespace is made inside a new user namespace in which the
// process is root, so that it and the programs it starts hold every
// capability over that network, and nothing beyond it. Returns the reason
// when neither is possible, for example where the kernel refuses user
// namespaces or the process already runs threads.
std::optional<std::string> EnterPrivateNetwork();

// The ordinary user's way alone, whoever calls it: a network namespace in
// a new user namespace in which the process is root. For the tests of it.
std::optional<std::string> EnterPrivateNetworkAsOwnUser();

} // namespace testing_support
