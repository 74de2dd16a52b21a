// The desktop session's requests as a peer sends them, byte for byte
// (session_harness.h).
//
// Input: the first byte picks the slice size (1 to 64); the rest is what the
// peer sends.
#include <cstddef>
#include <cstdint>
#include <span>

#include "session_harness.h"

// The windows' thread starts, and loads what a first paint loads, before the
// first input.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    session_fuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    session_fuzz::Run(std::span<const std::uint8_t>(data + 1, size - 1), 1 + data[0] % 64);
    return 0;
}
