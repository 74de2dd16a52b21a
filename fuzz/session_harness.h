// A window tree on a windows' thread of its own, and the desktop session's
// request path over it, for the fuzz targets of the session's requests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace session_fuzz {

// Starts the windows' thread and loads what a first paint loads.
void Initialize();

// Reads the stream as the connection loop reads a peer's bytes, slice by
// slice, and handles a complete request on a fresh tree as a worker does;
// aborts on a frame or a reply that breaks the session's rules.
void Run(std::span<const std::uint8_t> stream, std::size_t slice);

} // namespace session_fuzz
