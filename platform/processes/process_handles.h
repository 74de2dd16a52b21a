// The process's process and thread handles. A handle carries a slot number and
// that slot's generation, so a closed or foreign handle is refused by a table
// lookup and never dereferenced.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "processes/child_process.h"
#include "windef.h"

namespace ce::processes {

enum class HandleKind { Process, Thread };

class ProcessHandles {
public:
    static ProcessHandles& Instance();

    HANDLE Add(HandleKind kind, std::shared_ptr<ChildProcess> child);
    // The child behind a live handle of that kind; null otherwise.
    std::shared_ptr<ChildProcess> Find(HANDLE handle, HandleKind kind) const;
    // The child behind a live handle of either kind.
    std::shared_ptr<ChildProcess> FindAny(HANDLE handle) const;
    // False when the handle was not live.
    bool Close(HANDLE handle);

private:
    struct Slot {
        std::uint32_t generation = 1;
        HandleKind kind = HandleKind::Process;
        std::shared_ptr<ChildProcess> child;
    };

    const Slot* Lookup(HANDLE handle) const;

    mutable std::mutex mutex_;
    std::vector<Slot> slots_;
    std::vector<std::size_t> free_;
};

} // namespace ce::processes
