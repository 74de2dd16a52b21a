// The process's registry: one connection to the database of the current
// device root, and the key handles that belong to it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "registry/database.h"
#include "registry/key_handles.h"
#include "registry/key_store.h"

namespace ce::registry {

class Connection {
public:
    static Connection& Instance();

    // Runs work(store, id) for the key behind handle in one transaction.
    // Fails with ERROR_INVALID_HANDLE for a handle that is not open,
    // ERROR_KEY_DELETED when the key is gone, or the database's own failure.
    template <typename Work>
    auto OnKey(HKEY handle, Access access, Work&& work) -> decltype(work(std::declval<KeyStore&>(), KeyId{}));

    // The index-th value or subkey of the key behind handle, in name order.
    // An enumeration that goes index by index continues where the last call
    // on the same handle stopped, so walking n entries costs n seeks.
    Expected<StoredValue> NthValue(HKEY handle, DWORD index);
    Expected<StoredKey> NthSubkey(HKEY handle, DWORD index);

    HKEY Issue(KeyId id) { return handles_.Issue(id); }
    bool Close(HKEY handle);

    // Closes the connection and forgets every handle.
    void Reset();

private:
    // A new device root means another database: the old connection and its
    // handles no longer apply.
    void FollowDeviceRoot();
    Expected<Database*> Connect(Access access);

    // Where the last enumeration on a handle stopped, valid while the
    // database stays as it was then.
    struct Cursor {
        KeyId key = 0;
        std::int64_t othersVersion = 0;
        std::int64_t ownChanges = 0;
        Position position;
    };
    enum class Walk { Values, Subkeys };
    template <typename Entry, typename Find>
    Expected<Entry> Nth(HKEY handle, Walk walk, DWORD index, Find&& find);

    std::mutex mutex_;
    std::optional<std::filesystem::path> root_; // the device root last followed, and whether it may be used
    bool trusted_ = false;
    std::filesystem::path file_;
    std::optional<Database> database_;
    KeyHandles handles_;
    std::map<std::pair<HKEY, Walk>, Cursor> cursors_;
};

template <typename Work>
auto Connection::OnKey(HKEY handle, Access access, Work&& work) -> decltype(work(std::declval<KeyStore&>(), KeyId{}))
{
    std::lock_guard lock(mutex_);
    FollowDeviceRoot();
    const std::optional<KeyId> id = handles_.Find(handle);
    if (!id)
        return Failure(ERROR_INVALID_HANDLE, {});
    auto database = Connect(access);
    if (!database)
        return database.error();
    return (*database)->Transact(access, [&]() -> decltype(work(std::declval<KeyStore&>(), KeyId{})) {
        KeyStore store(**database);
        auto exists = store.Exists(*id);
        if (!exists)
            return exists.error();
        if (!*exists)
            return Failure(ERROR_KEY_DELETED, {});
        return work(store, *id);
    });
}

// Starts the registry afresh, for tests that change device roots or forks.
void ResetForTesting();

} // namespace ce::registry
