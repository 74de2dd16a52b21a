// Writers of one registry take turns in the order they asked, across
// processes. SQLite's own busy wait polls with growing sleeps, so a writer
// can lose every race to others for as long as they keep writing; here the
// lock is handed straight to the longest waiter instead.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>

#include "base/expected.h"

namespace ce::registry {

class WriteTurn {
public:
    // Opens the turn file beside the database (file-turn), making it when it
    // is missing. Anything there that is not a regular turn file is refused.
    static Expected<WriteTurn> Open(const std::filesystem::path& database);

    // The turn while it is held; gives it to the next waiter when it goes.
    class Held {
    public:
        Held(Held&& other) noexcept;
        Held& operator=(Held&&) = delete;
        ~Held();

    private:
        friend class WriteTurn;
        explicit Held(void* mutex) : mutex_(mutex) {}
        void* mutex_;
    };

    // Waits for the turn at most wait; ERROR_TIMEOUT when it does not come.
    // A holder that died leaves the turn to the next writer, which goes on.
    Expected<Held> Take(std::chrono::milliseconds wait);

    // What the turn file holds.
    struct Shared;

private:
    struct Unmapper {
        void operator()(Shared* shared) const noexcept;
    };

    explicit WriteTurn(std::unique_ptr<Shared, Unmapper> shared) : shared_(std::move(shared)) {}

    std::unique_ptr<Shared, Unmapper> shared_;
    std::filesystem::path file_;
};

} // namespace ce::registry
