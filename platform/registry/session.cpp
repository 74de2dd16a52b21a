/*
 * Ties one database connection and its handles to the registry file under the device root. When
 * that path changes both are dropped, since handles stand for ids in the old file. Connect opens
 * whatever file_ names, so FollowDeviceRoot must run first.
 */
#include "registry/session.h"

#include "base/device_root.h"

namespace ce::registry {

Session& Session::Instance()
{
    static Session session;
    return session;
}

void Session::Reset()
{
    std::lock_guard lock(mutex_);
    database_.reset();
    handles_.Clear();
    file_.clear();
}

void Session::FollowDeviceRoot()
{
    std::filesystem::path file = DeviceRoot() / "registry.db";
    if (file == file_)
        return;
    database_.reset();
    handles_.Clear();
    file_ = std::move(file);
}

Outcome<Database*> Session::Connect(Access access)
{
    // An open database is returned as it is; access matters only when opening.
    if (!database_) {
        auto opened = Database::Open(file_, access);
        if (!opened)
            return opened.failure();
        database_.emplace(std::move(*opened));
    }
    return &*database_;
}

void ResetForTesting()
{
    Session::Instance().Reset();
}

} // namespace ce::registry
