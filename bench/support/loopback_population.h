// A known number of TCP table entries on loopback, held open by forked
// children so that no process runs out of files.
#pragma once

#include <sys/types.h>

#include <vector>

namespace bench_support {

// Exactly `entries` TCP table entries in the current namespace: per child a
// listener and established connections to it over 127.0.<child>.1, so the
// first child's (up to 16,000 entries) are all 127.0.0.1; both ends are held
// until destruction. With `resetOnClose` the ends close with a reset, so that
// the entries leave the table at once instead of waiting in time-wait.
class LoopbackPopulation {
public:
    explicit LoopbackPopulation(int entries, bool resetOnClose = false);
    ~LoopbackPopulation();
    LoopbackPopulation(const LoopbackPopulation&) = delete;
    LoopbackPopulation& operator=(const LoopbackPopulation&) = delete;
    bool ok() const { return ok_; }

private:
    std::vector<pid_t> children_;
    bool ok_ = false;
};

} // namespace bench_support
