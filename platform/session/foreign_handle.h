#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>

#include "windef.h"

namespace ce::session {

// Another process's window is (pid << 32) | its local handle. Local handles
// lie below 2^32 and end in the nibble 2, so a foreign handle never equals a
// local one nor a special value such as HWND_BROADCAST or HWND_TOPMOST.
struct ForeignHandle {
    pid_t pid;
    std::uint32_t local;
};

inline bool IsLocalHandleShape(std::uint64_t value)
{
    return value != 0 && value <= 0xFFFFFFFFu && (value & 0xF) == 0x2;
}

inline HWND MakeForeignHandle(pid_t pid, std::uint32_t local)
{
    return reinterpret_cast<HWND>((static_cast<std::uintptr_t>(static_cast<std::uint32_t>(pid)) << 32) | local);
}

inline std::optional<ForeignHandle> DecodeForeignHandle(HWND handle, pid_t self)
{
    auto value = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(handle));
    auto pid = static_cast<std::int64_t>(value >> 32);
    auto local = static_cast<std::uint32_t>(value & 0xFFFFFFFFu);
    if (pid <= 0 || pid > 0x3FFFFFFF || pid == self || !IsLocalHandleShape(local))
        return std::nullopt;
    return ForeignHandle{static_cast<pid_t>(pid), local};
}

} // namespace ce::session
