// The failures of the registry's store that this process's registry calls
// met. A caller of a registry call gets only its error code, and a program
// that runs another's code (the installer running a setup library's entry
// point, which answers the same whatever happened inside it) learns from here
// whether that code's registry calls reached the store.
#pragma once

#include <optional>
#include <string>

#include "base/expected.h"

namespace ce::registry {

// Keeps the failure when it is the first since the last Forget.
void NoteStoreFailure(const Error& failure);
// The first failure of the store since the last Forget, if any.
std::optional<Error> FirstStoreFailure();
void ForgetStoreFailures();

// What a failure says, on one line and without the registry's own label, to
// follow a program's own words.
std::string FailureWords(const Error& failure);

} // namespace ce::registry
