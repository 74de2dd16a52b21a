// A prepared SQLite statement with bound parameters, owned for its lifetime.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <sqlite3.h>

#include "base/expected.h"
#include "windef.h"

namespace ce::registry {

class Statement {
public:
    Statement(sqlite3* connection, std::string_view sql);

    // Binding never fails on its own: the first problem surfaces at Step().
    Statement& Bind(int index, std::int64_t value);
    Statement& Bind(int index, std::string_view text);
    Statement& BindBytes(int index, std::span<const BYTE> bytes);

    // Moves to the next row: true when there is one, false at the end.
    Expected<bool> Step();

    std::int64_t Integer(int column) const;
    std::string Text(int column) const;
    std::vector<BYTE> Bytes(int column) const;

private:
    struct Finalizer {
        void operator()(sqlite3_stmt* statement) const noexcept { sqlite3_finalize(statement); }
    };

    void Remember(int result);

    sqlite3* connection_;
    std::unique_ptr<sqlite3_stmt, Finalizer> statement_;
    int firstError_ = SQLITE_OK;
};

// Runs fixed SQL that takes no parameters and returns no rows.
Expected<void> Execute(sqlite3* connection, const char* sql);

} // namespace ce::registry
