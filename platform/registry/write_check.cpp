#include "registry/write_check.h"

#include "base/device_root.h"
#include "registry/database.h"

namespace ce::registry {

Expected<void> CheckWritable()
{
    auto database = Database::Open(DeviceRoot() / "registry.db", Access::Create);
    if (!database)
        return database.error();
    // A write that changes no row still needs the file writable: beginning a
    // transaction alone does not, with the log beside it writable.
    sqlite3* connection = database->connection();
    return database->Transact(Access::Create, [connection] {
        return Execute(connection, "UPDATE registry_keys SET written = written WHERE id IS NULL");
    });
}

} // namespace ce::registry
