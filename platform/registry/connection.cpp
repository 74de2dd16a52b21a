#include "registry/connection.h"

#include "base/device_root.h"
#include "registry/store_failures.h"

namespace ce::registry {

Connection& Connection::Instance()
{
    static Connection connection;
    return connection;
}

void Connection::Reset()
{
    std::lock_guard lock(mutex_);
    database_.reset();
    handles_.Clear();
    cursors_.clear();
    root_.reset();
    trusted_ = false;
    file_.clear();
}

void Connection::FollowDeviceRoot()
{
    std::filesystem::path root = DeviceRoot();
    if (root_ && root == *root_)
        return;
    database_.reset();
    handles_.Clear();
    cursors_.clear();
    root_ = std::move(root);
    // A root the process may not trust has no registry to read; why is said
    // once, as the root is judged.
    trusted_ = TrustedDeviceRoot() == root_;
    file_ = *root_ / "registry.db";
}

Expected<Database*> Connection::Connect(Access access)
{
    if (!trusted_)
        return Failure(ERROR_ACCESS_DENIED, {});
    if (!database_) {
        // The first write into a fresh device makes its root, privately.
        if (access == Access::Create && !PrepareDeviceRoot())
            return Failure(ERROR_ACCESS_DENIED, {});
        auto opened = Database::Open(file_, access);
        if (!opened)
            return opened.error();
        database_.emplace(std::move(*opened));
    }
    return &*database_;
}

bool Connection::Close(HKEY handle)
{
    std::lock_guard lock(mutex_);
    cursors_.erase({handle, Walk::Values});
    cursors_.erase({handle, Walk::Subkeys});
    return handles_.Close(handle);
}

template <typename Entry, typename Find>
Expected<Entry> Connection::Nth(HKEY handle, Walk walk, DWORD index, Find&& find)
{
    // OnKey holds mutex_ while the work runs, so the cursors are ours here.
    return OnKey(handle, Access::Read, [&](KeyStore& store, KeyId id) -> Expected<Entry> {
        // Another connection's commit moves data_version; this one's own
        // writes move its change count. Either makes a stored position stale.
        sqlite3* db = database_->connection();
        Statement version(db, "PRAGMA data_version");
        auto row = version.Step();
        if (!row)
            return row.error();
        const std::int64_t others = *row ? version.Integer(0) : 0;
        const std::int64_t own = sqlite3_total_changes64(db);

        const auto slot = std::make_pair(handle, walk);
        const auto cursor = cursors_.find(slot);
        const bool fresh = cursor != cursors_.end() && cursor->second.key == id &&
                           cursor->second.othersVersion == others && cursor->second.ownChanges == own;
        auto found = find(store, id, fresh ? &cursor->second.position : nullptr);
        if (!found)
            return found.error();
        if (!*found) {
            cursors_.erase(slot);
            return Failure(ERROR_NO_MORE_ITEMS, {});
        }
        cursors_[slot] = Cursor{id, others, own, Position{index, (*found)->folded}};
        return std::move(**found);
    });
}

Expected<StoredValue> Connection::NthValue(HKEY handle, DWORD index)
{
    return Nth<StoredValue>(handle, Walk::Values, index, [&](KeyStore& store, KeyId id, const Position* known) {
        return store.NthValue(id, index, known);
    });
}

Expected<StoredKey> Connection::NthSubkey(HKEY handle, DWORD index)
{
    return Nth<StoredKey>(handle, Walk::Subkeys, index, [&](KeyStore& store, KeyId id, const Position* known) {
        return store.NthSubkey(id, index, known);
    });
}

void ResetForTesting()
{
    Connection::Instance().Reset();
    ForgetStoreFailures();
}

} // namespace ce::registry
