/*
 * Maps SQLite result codes to Windows-style error codes and composes the message that goes with
 * them. The connection overload gathers the main database's file name and SQLite's words, then
 * hands both to the path overload, which picks the code and builds the line.
 */
#include "registry/sqlite_failure.h"

#include <cstring>
#include <string>

namespace ce::registry {

namespace {

LONG ErrorCodeFor(int result)
{
    // Extended result codes keep the primary code in their low byte, so SQLITE_BUSY_SNAPSHOT (517)
    // masks to 5, SQLITE_BUSY, and is reported as a timeout too.
    switch (result & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return ERROR_TIMEOUT;
    case SQLITE_CORRUPT:
        return ERROR_REGISTRY_CORRUPT;
    case SQLITE_NOTADB:
    case SQLITE_SCHEMA:
        return ERROR_BADDB;
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return ERROR_CANTOPEN;
    case SQLITE_READONLY:
    case SQLITE_FULL:
        return ERROR_CANTWRITE;
    case SQLITE_NOMEM:
        return ERROR_OUTOFMEMORY;
    default:
        return ERROR_REGISTRY_IO_FAILED;
    }
}

} // namespace

Error SqliteFailure(const std::filesystem::path& file, int result, std::string_view message)
{
    std::string line = "registry: ";
    line += file.string();
    line += ": ";
    line += message;
    return Failure(ErrorCodeFor(result), std::move(line));
}

std::string SqliteWords(sqlite3* connection, int result)
{
    std::string words = sqlite3_errmsg(connection);
    // SQLite names a file it cannot open, not why; the system's error does.
    const int primary = result & 0xff;
    const int error = sqlite3_system_errno(connection);
    if ((primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR) && error != 0) {
        words += ": ";
        words += std::strerror(error);
    }
    return words;
}

Error SqliteFailure(sqlite3* connection, int result)
{
    const char* file = sqlite3_db_filename(connection, "main");
    // A null file name becomes an empty path, since a path cannot be built from a null pointer.
    return SqliteFailure(file ? file : "", result, SqliteWords(connection, result));
}

bool IsBusy(const Error& failure)
{
    // Only a busy database yields this code.
    return failure.code == ERROR_TIMEOUT;
}

} // namespace ce::registry
