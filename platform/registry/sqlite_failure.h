// Turns SQLite result codes into registry failures.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <sqlite3.h>

#include "base/expected.h"

namespace ce::registry {

// A failure of the database at file, with SQLite's own words for it.
Error SqliteFailure(const std::filesystem::path& file, int result, std::string_view message);

// SQLite's words for a failure on a connection, with the system's error
// where SQLite could not open or read a file.
std::string SqliteWords(sqlite3* connection, int result);

// The same, for a failure on an open connection.
Error SqliteFailure(sqlite3* connection, int result);

// A failure that another process holding the database caused; worth a retry.
bool IsBusy(const Error& failure);

} // namespace ce::registry
