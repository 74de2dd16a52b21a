// The registry's keys and values as rows of the database; every operation
// runs inside the caller's transaction.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "registry/database.h"
#include "registry/key_handles.h"
#include "registry/key_path.h"

namespace ce::registry {

struct StoredValue {
    std::u16string name;
    std::string folded;
    DWORD type = 0;
    std::vector<BYTE> data;
};

struct StoredKey {
    std::u16string name;
    std::string folded;
    // 100-nanosecond intervals since 1601, as in FILETIME.
    std::uint64_t written = 0;
};

// Where a walk in name order stands: the folded name at index, so that the
// next index is found by seeking past that name instead of counting from the
// first one.
struct Position {
    DWORD index = 0;
    std::string folded;
};

class KeyStore {
public:
    explicit KeyStore(Database& database) : db_(database.connection()) {}

    Expected<bool> Exists(KeyId key);
    Expected<std::optional<KeyId>> FindSubkey(KeyId parent, const Name& name);
    Expected<KeyId> AddSubkey(KeyId parent, const Name& name);
    // Removes the key with all keys and values below it.
    Expected<void> DeleteTree(KeyId key);
    // The index-th subkey in name order; known, when given, must describe
    // the same key at this same state of the database.
    Expected<std::optional<StoredKey>> NthSubkey(KeyId parent, DWORD index, const Position* known = nullptr);

    Expected<std::optional<StoredValue>> FindValue(KeyId key, const Name& name);
    Expected<void> PutValue(KeyId key, const Name& name, DWORD type, std::span<const BYTE> data);
    // False when there was no such value.
    Expected<bool> DeleteValue(KeyId key, const Name& name);
    Expected<std::optional<StoredValue>> NthValue(KeyId key, DWORD index, const Position* known = nullptr);

private:
    Expected<void> Touch(KeyId key);

    sqlite3* db_;
};

} // namespace ce::registry
