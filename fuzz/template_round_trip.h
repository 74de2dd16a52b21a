// Whether the platform reads a compiled dialog or menu template back as the
// compiler wrote it: the reader's result, encoded again by the compiler,
// must give the same bytes.
#pragma once

#include <optional>
#include <string>

#include "resource.h"

namespace round_trip {

// Nothing when the resource reads back as written (or is neither a dialog
// nor a menu); else what went wrong.
std::optional<std::string> Mismatch(const cerc::Resource& resource);

} // namespace round_trip
