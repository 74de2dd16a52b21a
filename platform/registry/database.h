// The registry database file: one SQLite connection, its schema, and the
// transactions that every registry call runs in.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

#include <sqlite3.h>

#include "base/expected.h"
#include "registry/sqlite_failure.h"
#include "registry/statement.h"
#include "registry/wait_bound.h"
#include "registry/write_turn.h"

namespace ce::registry {

// What a call does with the database: read it, change it, or change it and
// make it first when the device has none yet.
enum class Access { Read, Write, Create };

class Database {
public:
    // Opens the registry at file. A missing file gives ERROR_FILE_NOT_FOUND
    // unless access is Create. A file that is not a sound registry database is
    // only ever read, never changed; one that is not a regular file (a FIFO, a
    // device, a folder) is not even read, and gives ERROR_CANTOPEN.
    static Expected<Database> Open(const std::filesystem::path& file, Access access);

    sqlite3* connection() const { return connection_.get(); }

    // Runs work in one transaction and commits when it succeeds. Writers wait
    // for their turn, in order, and then take the write lock up front; a run
    // that meets a busy database is repeated a bounded number of times. All
    // the waiting comes out of one bound (wait_bound.h): past it the call
    // fails with ERROR_TIMEOUT.
    template <typename Work>
    auto Transact(Access access, Work&& work) -> decltype(work());

    struct Closer {
        void operator()(sqlite3* connection) const noexcept { sqlite3_close_v2(connection); }
    };
    using Handle = std::unique_ptr<sqlite3, Closer>;

private:
    static constexpr int kAttempts = 3;

    Database(Handle connection, std::filesystem::path file) : connection_(std::move(connection)), file_(std::move(file))
    {}

    Expected<WriteTurn::Held> TakeTurn(std::chrono::milliseconds wait);

    // What is left of a call's bound, from its start.
    class Deadline {
    public:
        Deadline() : end_(std::chrono::steady_clock::now() + WaitBound()) {}
        std::chrono::milliseconds Left() const;

    private:
        std::chrono::steady_clock::time_point end_;
    };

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

    Handle connection_;
    std::filesystem::path file_;
    std::optional<WriteTurn> turn_;
};

template <typename Work>
auto Database::Transact(Access access, Work&& work) -> decltype(work())
{
    const Deadline deadline;
    std::optional<WriteTurn::Held> turn;
    if (access != Access::Read) {
        auto taken = TakeTurn(deadline.Left());
        if (!taken)
            return taken.error();
        turn.emplace(std::move(*taken));
    }
    for (int attempt = 1;; ++attempt) {
        // SQLite waits for a busy database only as long as the call has left.
        const std::chrono::milliseconds left = deadline.Left();
        sqlite3_busy_timeout(connection(), static_cast<int>(left.count()));
        auto result = TransactOnce(access, work);
        if (result || !IsBusy(result.error()) || attempt >= kAttempts || left.count() == 0)
            return result;
    }
}

template <typename Work>
auto Database::TransactOnce(Access access, Work& work) -> decltype(work())
{
    auto begun = Execute(connection(), access == Access::Read ? "BEGIN" : "BEGIN IMMEDIATE");
    if (!begun)
        return begun.error();
    Rollback rollback(connection());
    auto result = work();
    if (!result)
        return result;
    if (auto committed = Execute(connection(), "COMMIT"); !committed)
        return committed.error();
    rollback.Release();
    return result;
}

} // namespace ce::registry
