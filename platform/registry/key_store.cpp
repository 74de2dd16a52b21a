#include "registry/key_store.h"

#include <chrono>

#include "base/text_convert.h"

namespace ce::registry {

namespace {

std::int64_t Now()
{
    // FILETIME counts from 1601; the system clock from 1970.
    constexpr std::int64_t kFrom1601To1970 = 116444736000000000LL;
    const auto since1970 = std::chrono::system_clock::now().time_since_epoch();
    // FILETIME ticks are 100 nanoseconds long, hence the division: one second after the start of
    // 1970 adds 10,000,000 to the constant.
    return kFrom1601To1970 + std::chrono::duration_cast<std::chrono::nanoseconds>(since1970).count() / 100;
}

Expected<void> Run(Statement& statement)
{
    auto row = statement.Step();
    if (!row)
        return row.error();
    return Done();
}

// Reads columns by position: name, type, data, folded. The SELECT lists in FindValue and NthValue
// must keep that order.
StoredValue ValueFrom(const Statement& row)
{
    return StoredValue{ToUtf16(row.Text(0)), row.Text(3), static_cast<DWORD>(row.Integer(1)), row.Bytes(2)};
}

// Picks the rows of one parent in name order from the index-th on: a seek
// from a known position when there is one that fits, an offset otherwise.
// columns and table name what to read; the parent is ?1.
Statement NthInOrder(sqlite3* db, const char* columns, const char* table, const char* parent, std::int64_t id,
                     DWORD index, const Position* known)
{
    std::string sql = "SELECT ";
    sql += columns;
    sql += " FROM ";
    sql += table;
    sql += " WHERE ";
    sql += parent;
    sql += " = ?1 ";
    // With index 5 known, asking for 5 again seeks from its name inclusively and asking for 6
    // seeks strictly past it. Asking for 4 or 7 has to count rows with OFFSET.
    const bool same = known != nullptr && known->index == index;
    // Widened before adding, because a known index of 0xFFFFFFFF would otherwise wrap to 0 and
    // make index 0 look like the next one.
    const bool next = known != nullptr && std::int64_t{known->index} + 1 == std::int64_t{index};
    if (same || next) {
        sql += same ? "AND folded >= ?2 " : "AND folded > ?2 ";
        sql += "ORDER BY folded LIMIT 1";
        Statement statement(db, sql);
        statement.Bind(1, id).Bind(2, known->folded);
        return statement;
    }
    sql += "ORDER BY folded LIMIT 1 OFFSET ?2";
    Statement statement(db, sql);
    statement.Bind(1, id).Bind(2, std::int64_t{index});
    return statement;
}

} // namespace

Expected<bool> KeyStore::Exists(KeyId key)
{
    Statement statement(db_, "SELECT 1 FROM registry_keys WHERE id = ?1");
    return statement.Bind(1, key).Step();
}

Expected<std::optional<KeyId>> KeyStore::FindSubkey(KeyId parent, const Name& name)
{
    Statement statement(db_, "SELECT id FROM registry_keys WHERE parent = ?1 AND folded = ?2");
    auto row = statement.Bind(1, parent).Bind(2, name.folded).Step();
    if (!row)
        return row.error();
    if (!*row)
        return std::optional<KeyId>();
    return std::optional<KeyId>(statement.Integer(0));
}

Expected<KeyId> KeyStore::AddSubkey(KeyId parent, const Name& name)
{
    Statement statement(db_,
                        "INSERT INTO registry_keys(parent, name, folded, written) "
                        "VALUES (?1, ?2, ?3, ?4)");
    statement.Bind(1, parent).Bind(2, name.written).Bind(3, name.folded).Bind(4, Now());
    if (auto done = Run(statement); !done)
        return done.error();
    return KeyId{sqlite3_last_insert_rowid(db_)};
}

Expected<void> KeyStore::DeleteTree(KeyId key)
{
    static constexpr const char* kDeletes[] = {
        "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL "
        "  SELECT k.id FROM registry_keys k JOIN tree ON k.parent = tree.id) "
        "DELETE FROM registry_values WHERE key IN tree",
        "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL "
        "  SELECT k.id FROM registry_keys k JOIN tree ON k.parent = tree.id) "
        "DELETE FROM registry_keys WHERE id IN tree",
    };
    for (const char* sql : kDeletes) {
        Statement statement(db_, sql);
        if (auto done = Run(statement.Bind(1, key)); !done)
            return done;
    }
    return Done();
}

Expected<std::optional<StoredKey>> KeyStore::NthSubkey(KeyId parent, DWORD index, const Position* known)
{
    Statement statement = NthInOrder(db_, "name, written, folded", "registry_keys", "parent", parent, index, known);
    auto row = statement.Step();
    if (!row)
        return row.error();
    if (!*row)
        return std::optional<StoredKey>();
    return std::optional<StoredKey>(
        StoredKey{ToUtf16(statement.Text(0)), statement.Text(2), static_cast<std::uint64_t>(statement.Integer(1))});
}

Expected<std::optional<StoredValue>> KeyStore::FindValue(KeyId key, const Name& name)
{
    Statement statement(db_,
                        "SELECT name, type, data, folded FROM registry_values "
                        "WHERE key = ?1 AND folded = ?2");
    auto row = statement.Bind(1, key).Bind(2, name.folded).Step();
    if (!row)
        return row.error();
    if (!*row)
        return std::optional<StoredValue>();
    return std::optional<StoredValue>(ValueFrom(statement));
}

Expected<void> KeyStore::PutValue(KeyId key, const Name& name, DWORD type, std::span<const BYTE> data)
{
    // An overwrite keeps the name as first written.
    Statement statement(db_,
                        "INSERT INTO registry_values(key, name, folded, type, data) "
                        "VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT(key, folded) "
                        "DO UPDATE SET type = excluded.type, data = excluded.data");
    statement.Bind(1, key).Bind(2, name.written).Bind(3, name.folded);
    statement.Bind(4, std::int64_t{type}).BindBytes(5, data);
    if (auto done = Run(statement); !done)
        return done;
    return Touch(key);
}

Expected<bool> KeyStore::DeleteValue(KeyId key, const Name& name)
{
    Statement statement(db_, "DELETE FROM registry_values WHERE key = ?1 AND folded = ?2");
    if (auto done = Run(statement.Bind(1, key).Bind(2, name.folded)); !done)
        return done.error();
    if (sqlite3_changes(db_) == 0)
        return false;
    if (auto touched = Touch(key); !touched)
        return touched.error();
    return true;
}

Expected<std::optional<StoredValue>> KeyStore::NthValue(KeyId key, DWORD index, const Position* known)
{
    Statement statement = NthInOrder(db_, "name, type, data, folded", "registry_values", "key", key, index, known);
    auto row = statement.Step();
    if (!row)
        return row.error();
    if (!*row)
        return std::optional<StoredValue>();
    return std::optional<StoredValue>(ValueFrom(statement));
}

Expected<void> KeyStore::Touch(KeyId key)
{
    Statement statement(db_, "UPDATE registry_keys SET written = ?2 WHERE id = ?1");
    return Run(statement.Bind(1, key).Bind(2, Now()));
}

} // namespace ce::registry
