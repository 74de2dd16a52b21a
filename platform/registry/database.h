// The registry database file: one SQLite connection, its schema, and the
// transactions that every registry call runs in.
#pragma once

#include <filesystem>
#include <memory>

#include <sqlite3.h>

#include "registry/outcome.h"
#include "registry/sqlite_failure.h"
#include "registry/statement.h"

namespace ce::registry {

// What a call does with the database: read it, change it, or change it and
// make it first when the device has none yet.
enum class Access { Read, Write, Create };

class Database {
public:
    // Opens the registry at file. A missing file gives ERROR_FILE_NOT_FOUND
    // unless access is Create. A file that is not a sound registry database is
    // only ever read, never changed.
    static Outcome<Database> Open(const std::filesystem::path& file, Access access);

    sqlite3* connection() const { return connection_.get(); }

    // Runs work in one transaction and commits when it succeeds. Writers take
    // the write lock up front; a run that meets a busy database is repeated a
    // bounded number of times.
    template <typename Work>
    auto Transact(Access access, Work&& work) -> decltype(work());

    struct Closer {
        void operator()(sqlite3* connection) const noexcept { sqlite3_close_v2(connection); }
    };
    using Connection = std::unique_ptr<sqlite3, Closer>;

private:
    static constexpr int kAttempts = 3;

    explicit Database(Connection connection) : connection_(std::move(connection)) {}

    // Rolls back a transaction that did not commit.
    class Rollback {
    public:
        explicit Rollback(sqlite3* connection) : connection_(connection) {}
        ~Rollback();
        Rollback(const Rollback&) = delete;
        Rollback& operator=(const Rollback&) = delete;
        void Release() { connection_ = nullptr; }

    private:
        sqlite3* connection_;
    };

    template <typename Work>
    auto TransactOnce(Access access, Work& work) -> decltype(work());

    Connection connection_;
};

template <typename Work>
auto Database::Transact(Access access, Work&& work) -> decltype(work())
{
    for (int attempt = 1;; ++attempt) {
        auto result = TransactOnce(access, work);
        if (result || !IsBusy(result.failure()) || attempt >= kAttempts)
            return result;
    }
}

template <typename Work>
auto Database::TransactOnce(Access access, Work& work) -> decltype(work())
{
    auto begun = Execute(connection(), access == Access::Read ? "BEGIN" : "BEGIN IMMEDIATE");
    if (!begun)
        return begun.failure();
    Rollback rollback(connection());
    auto result = work();
    if (!result)
        return result;
    if (auto committed = Execute(connection(), "COMMIT"); !committed)
        return committed.failure();
    rollback.Release();
    return result;
}

} // namespace ce::registry
