/*
 * Wraps one prepared statement so that a caller can chain its binds and check for errors once.
 * Preparing and binding keep the first failing code, and Step returns it before running anything.
 * The column readers apply to the row for which Step last returned true.
 */
#include "registry/statement.h"

#include "registry/sqlite_failure.h"

namespace ce::registry {

Statement::Statement(sqlite3* connection, std::string_view sql) : connection_(connection)
{
    // A failed prepare leaves this null: the binds then skip their SQLite calls, and Step returns
    // the remembered error before it touches the statement.
    sqlite3_stmt* raw = nullptr;
    Remember(sqlite3_prepare_v2(connection, sql.data(), static_cast<int>(sql.size()), &raw, nullptr));
    statement_.reset(raw);
}

void Statement::Remember(int result)
{
    if (firstError_ == SQLITE_OK && result != SQLITE_OK)
        firstError_ = result;
}

Statement& Statement::Bind(int index, std::int64_t value)
{
    if (statement_)
        Remember(sqlite3_bind_int64(statement_.get(), index, value));
    return *this;
}

Statement& Statement::Bind(int index, std::string_view text)
{
    // SQLITE_TRANSIENT makes SQLite copy the text during the call, so the caller's buffer may go
    // away before Step.
    if (statement_)
        Remember(sqlite3_bind_text64(statement_.get(), index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
    return *this;
}

Statement& Statement::BindBytes(int index, std::span<const BYTE> bytes)
{
    if (!statement_)
        return *this;
    // A null pointer would bind NULL; empty data stays an empty blob.
    if (bytes.empty())
        Remember(sqlite3_bind_zeroblob(statement_.get(), index, 0));
    else
        Remember(sqlite3_bind_blob64(statement_.get(), index, bytes.data(), bytes.size(), SQLITE_TRANSIENT));
    return *this;
}

Expected<bool> Statement::Step()
{
    if (firstError_ != SQLITE_OK)
        return SqliteFailure(connection_, firstError_);
    const int result = sqlite3_step(statement_.get());
    if (result == SQLITE_ROW)
        return true;
    if (result == SQLITE_DONE)
        return false;
    return SqliteFailure(connection_, result);
}

std::int64_t Statement::Integer(int column) const
{
    return sqlite3_column_int64(statement_.get(), column);
}

std::string Statement::Text(int column) const
{
    const auto* text = sqlite3_column_text(statement_.get(), column);
    // The size is asked for after the text, because sqlite3_column_text may convert the value to
    // UTF-8 and change its byte count. Using that size also keeps embedded zeros.
    const int size = sqlite3_column_bytes(statement_.get(), column);
    if (text == nullptr)
        return {};
    return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size));
}

std::vector<BYTE> Statement::Bytes(int column) const
{
    const auto* bytes = static_cast<const BYTE*>(sqlite3_column_blob(statement_.get(), column));
    const int size = sqlite3_column_bytes(statement_.get(), column);
    // SQLite gives a null pointer for a zero-length blob as well as for NULL, so both read back as
    // an empty vector.
    if (bytes == nullptr)
        return {};
    return std::vector<BYTE>(bytes, bytes + size);
}

Expected<void> Execute(sqlite3* connection, const char* sql)
{
    const int result = sqlite3_exec(connection, sql, nullptr, nullptr, nullptr);
    if (result != SQLITE_OK)
        return SqliteFailure(connection, result);
    return Done();
}

} // namespace ce::registry
