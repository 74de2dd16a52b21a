// Whether the registry of the device root can be changed now: asked by a
// program before it begins work whose outcome includes registry writes, so
// that it can refuse before anything changed.
#pragma once

#include "base/expected.h"

namespace ce::registry {

// Opens the database on a connection of its own (making it when the device
// has none yet), takes the writers' turn and runs a write that changes
// nothing. The store's failure, when it cannot.
Expected<void> CheckWritable();

} // namespace ce::registry
