// Turns SQLite result codes into registry failures.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <sqlite3.h>

#include "registry/outcome.h"

namespace ce::registry {

// A failure of the database at file, with SQLite's own words for it.
Failure SqliteFailure(const std::filesystem::path& file, int result, std::string_view message);

// SQLite's words for a failure on a connection, with the system's error
// where SQLite could not open or read a file.
std::string SqliteWords(sqlite3* connection, int result);

// The same, for a failure on an open connection.
Failure SqliteFailure(sqlite3* connection, int result);

// A failure that another process holding the database caused; worth a retry.
bool IsBusy(const Failure& failure);

} // namespace ce::registry
