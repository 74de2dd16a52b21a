// The process's open key handles: each HKEY stands for one key of the
// database, by id, and is checked against this table before any use.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "windef.h"

namespace ce::registry {

using KeyId = std::int64_t;

// The predefined roots are the database's first keys, ids 1 to 4.
std::optional<KeyId> PredefinedKeyId(HKEY key);
bool IsPredefinedKeyId(KeyId id);

class KeyHandles {
public:
    // A new handle for the key; no handle value is ever given out twice.
    HKEY Issue(KeyId id);
    // The key a handle stands for: a predefined root or an open handle.
    std::optional<KeyId> Find(HKEY key) const;
    // Forgets an open handle; false when it was not open.
    bool Close(HKEY key);
    // Forgets every open handle.
    void Clear();

private:
    mutable std::mutex mutex_;
    std::unordered_map<std::uintptr_t, KeyId> open_;
    std::uintptr_t next_ = 0x10000;
};

} // namespace ce::registry
