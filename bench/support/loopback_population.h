// A known number of TCP table entries on loopback, held open by forked
// children so that no process runs out of files.
#pragma once

#include <sys/types.h>

#include <vector>

namespace bench_support {

// Exactly `entries` TCP table entries in the current namespace: per child a
// listener and established connections to it over 127.0.<child>.1, so the
// first child's (up to 16,000 entries) are all 127.0.0.1; both ends are held
// until destruction.
class LoopbackPopulation {
public:
    explicit LoopbackPopulation(int entries);
    ~LoopbackPopulation();
    LoopbackPopulation(const LoopbackPopulation&) = delete;
    LoopbackPopulation& operator=(const LoopbackPopulation&) = delete;
    bool ok() const { return ok_; }

private:
    std::vector<pid_t> children_;
    bool ok_ = false;
};

} // namespace bench_support
