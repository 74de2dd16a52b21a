#include "registry/database.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/private_folder.h"
#include "base/unique_fd.h"

namespace ce::registry {

namespace {

// Marks a SQLite file as ours ("CERG") and names its layout.
#define CE_REGISTRY_APPLICATION_ID 1128616519
// Only an exactly equal version is accepted, so raising this number makes existing files
// unreadable unless a migration comes with it.
#define CE_REGISTRY_SCHEMA_VERSION 1
#define CE_REGISTRY_TEXT(x) #x
// The extra step expands the argument before # turns it into text; using # directly would put the
// macro's name into the SQL.
#define CE_REGISTRY_NUMBER(x) CE_REGISTRY_TEXT(x)

// Keys form a tree under the four predefined roots (ids 1 to 4); names are
// kept as written and folded for lookups. Ids never come back, so a handle
// can tell that its key was deleted even after a new key took its name.
constexpr const char* kSchema =
    "BEGIN;"
    "CREATE TABLE registry_keys("
    "  id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "  parent INTEGER,"
    "  name TEXT NOT NULL,"
    "  folded TEXT NOT NULL,"
    "  written INTEGER NOT NULL DEFAULT 0);"
    "CREATE UNIQUE INDEX registry_keys_by_name ON registry_keys(parent, folded);"
    "CREATE TABLE registry_values("
    "  key INTEGER NOT NULL,"
    "  name TEXT NOT NULL,"
    "  folded TEXT NOT NULL,"
    "  type INTEGER NOT NULL,"
    "  data BLOB NOT NULL,"
    "  PRIMARY KEY(key, folded)) WITHOUT ROWID;"
    "INSERT INTO registry_keys(id, parent, name, folded) VALUES"
    "  (1, NULL, 'HKEY_CLASSES_ROOT', 'HKEY_CLASSES_ROOT'),"
    "  (2, NULL, 'HKEY_CURRENT_USER', 'HKEY_CURRENT_USER'),"
    "  (3, NULL, 'HKEY_LOCAL_MACHINE', 'HKEY_LOCAL_MACHINE'),"
    "  (4, NULL, 'HKEY_USERS', 'HKEY_USERS');"
    "PRAGMA application_id = " CE_REGISTRY_NUMBER(CE_REGISTRY_APPLICATION_ID) ";"
    "PRAGMA user_version = " CE_REGISTRY_NUMBER(CE_REGISTRY_SCHEMA_VERSION) ";"
    "COMMIT;";

// A file that exists only until the object goes.
class TemporaryFile {
public:
    explicit TemporaryFile(std::filesystem::path path) : path_(std::move(path)) {}
    ~TemporaryFile()
    {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

Error SystemFailure(LONG code, const std::filesystem::path& where, std::string_view what, int error)
{
    std::string line = "registry: ";
    line += where.string();
    line += ": ";
    line += what;
    line += ": ";
    line += std::strerror(error);
    return Failure(code, std::move(line));
}

Expected<Database::Handle> Connect(const std::filesystem::path& file, int flags)
{
    sqlite3* raw = nullptr;
    const int result = sqlite3_open_v2(file.c_str(), &raw, flags, nullptr);
    Database::Handle connection(raw);
    if (result != SQLITE_OK) {
        return SqliteFailure(file, result, connection ? SqliteWords(connection.get(), result) : sqlite3_errstr(result));
    }
    sqlite3_busy_timeout(connection.get(), static_cast<int>(WaitBound().count()));
    return connection;
}

// Opening a FIFO for reading waits for a writer, and SQLite would wait with
// the registry's lock held; so the file is looked at without blocking first.
Expected<void> RefuseIrregular(const std::filesystem::path& file, bool mayBeMissing)
{
    UniqueFd fd(open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) {
        if (errno == ENOENT && mayBeMissing)
            return Done();
        if (errno == EISDIR)
            return SystemFailure(ERROR_CANTOPEN, file, "not a regular file", errno);
        return SystemFailure(ERROR_CANTOPEN, file, "cannot open", errno);
    }
    struct stat status {};
    if (fstat(fd.Get(), &status) != 0)
        return SystemFailure(ERROR_CANTOPEN, file, "cannot open", errno);
    if (!S_ISREG(status.st_mode))
        return Failure(ERROR_CANTOPEN, "registry: " + file.string() + ": not a regular file");
    return Done();
}

Expected<std::int64_t> PragmaNumber(sqlite3* connection, std::string_view sql)
{
    Statement statement(connection, sql);
    auto row = statement.Step();
    if (!row)
        return row.error();
    return *row ? statement.Integer(0) : 0;
}

Expected<void> ExamineReadOnly(const std::filesystem::path& file)
{
    auto connection = Connect(file, SQLITE_OPEN_READONLY);
    if (!connection)
        return connection.error();
    sqlite3* db = connection->get();

    auto application = PragmaNumber(db, "PRAGMA application_id");
    if (!application)
        return application.error();
    if (*application != CE_REGISTRY_APPLICATION_ID)
        return SqliteFailure(file, SQLITE_NOTADB, "not a registry database");
    auto version = PragmaNumber(db, "PRAGMA user_version");
    if (!version)
        return version.error();
    if (*version != CE_REGISTRY_SCHEMA_VERSION)
        return SqliteFailure(file, SQLITE_NOTADB, "registry layout " + std::to_string(*version) + " is not known");

    Statement check(db, "PRAGMA quick_check(1)");
    auto row = check.Step();
    if (!row)
        return row.error();
    if (!*row || check.Text(0) != "ok")
        return SqliteFailure(file, SQLITE_CORRUPT, "damaged: " + check.Text(0));
    return Done();
}

std::filesystem::path Beside(const std::filesystem::path& file, const char* suffix)
{
    std::filesystem::path path = file;
    path += suffix;
    return path;
}

// Looks at the file read-only, so that a file that is not ours stays as it
// is. Reading a file marked for WAL makes empty -wal and -shm files; when the
// file proves unusable, those that were not there before go again.
Expected<void> Examine(const std::filesystem::path& file)
{
    const std::filesystem::path wal = Beside(file, "-wal");
    const std::filesystem::path shm = Beside(file, "-shm");
    std::error_code error;
    const bool hadWal = std::filesystem::exists(wal, error);
    const bool hadShm = std::filesystem::exists(shm, error);

    auto examined = ExamineReadOnly(file);
    if (examined || hadWal || hadShm)
        return examined;
    const LONG code = examined.error().code;
    if (code != ERROR_BADDB && code != ERROR_REGISTRY_CORRUPT)
        return examined;
    if (std::filesystem::exists(wal, error) && std::filesystem::file_size(wal, error) == 0) {
        std::filesystem::remove(wal, error);
        std::filesystem::remove(shm, error);
    }
    return examined;
}

Expected<void> SyncFile(const std::filesystem::path& path, int flags)
{
    UniqueFd fd(open(path.c_str(), flags | O_CLOEXEC));
    if (fd.Get() < 0 || fsync(fd.Get()) != 0)
        return SystemFailure(ERROR_CANTWRITE, path, "cannot flush", errno);
    return Done();
}

// Builds a complete database beside the final name and links it into place,
// so other processes see either no registry or a whole one.
Expected<void> Create(const std::filesystem::path& file)
{
    const std::filesystem::path folder = file.parent_path();
    if (const int error = MakePrivateFolders(folder); error != 0)
        return SystemFailure(ERROR_CANTOPEN, folder, "cannot make the folder", error);

    std::string pattern = (folder / ".registry-new-XXXXXX").string();
    {
        UniqueFd fd(mkostemp(pattern.data(), O_CLOEXEC));
        if (fd.Get() < 0)
            return SystemFailure(ERROR_CANTOPEN, folder, "cannot make a new registry", errno);
    }
    TemporaryFile fresh(pattern);
    {
        auto connection = Connect(fresh.path(), SQLITE_OPEN_READWRITE);
        if (!connection)
            return connection.error();
        for (const char* sql : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL", kSchema}) {
            if (auto done = Execute(connection->get(), sql); !done)
                return done.error();
        }
    }
    if (auto synced = SyncFile(fresh.path(), O_RDONLY); !synced)
        return synced;
    if (link(fresh.path().c_str(), file.c_str()) != 0 && errno != EEXIST)
        return SystemFailure(ERROR_CANTOPEN, file, "cannot create", errno);
    return SyncFile(folder, O_RDONLY | O_DIRECTORY);
}

} // namespace

Database::Rollback::~Rollback()
{
    // Release clears the pointer after a commit. SQLite rolls back by itself after some errors,
    // and the autocommit test then skips a ROLLBACK that would fail for want of a transaction.
    if (connection_ && sqlite3_get_autocommit(connection_) == 0)
        sqlite3_exec(connection_, "ROLLBACK", nullptr, nullptr, nullptr);
}

Expected<Database> Database::Open(const std::filesystem::path& file, Access access)
{
    std::error_code error;
    const auto status = std::filesystem::status(file, error);
    if (status.type() == std::filesystem::file_type::not_found) {
        if (access != Access::Create)
            return Failure(ERROR_FILE_NOT_FOUND, {});
        if (auto created = Create(file); !created)
            return created.error();
    } else if (error) {
        return SystemFailure(ERROR_CANTOPEN, file, "cannot reach", error.value());
    }

    if (auto regular = RefuseIrregular(file, false); !regular)
        return regular.error();
    for (const char* suffix : {"-wal", "-shm"}) {
        if (auto regular = RefuseIrregular(Beside(file, suffix), true); !regular)
            return regular.error();
    }
    if (auto examined = Examine(file); !examined)
        return examined.error();

    auto connection = Connect(file, SQLITE_OPEN_READWRITE);
    if (!connection)
        return connection.error();
    for (const char* sql : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL"}) {
        if (auto done = Execute(connection->get(), sql); !done)
            return done.error();
    }
    return Database(std::move(*connection), file);
}

std::chrono::milliseconds Database::Deadline::Left() const
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end_ - std::chrono::steady_clock::now());
    return std::max(left, std::chrono::milliseconds(0));
}

Expected<WriteTurn::Held> Database::TakeTurn(std::chrono::milliseconds wait)
{
    if (!turn_) {
        auto opened = WriteTurn::Open(file_);
        if (!opened)
            return opened.error();
        turn_.emplace(std::move(*opened));
    }
    return turn_->Take(wait);
}

} // namespace ce::registry
