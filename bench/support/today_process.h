// A Today screen of its own for a benchmark: a fresh device root with
// today.exe and the Tallyport item beside the benchmark program, the item
// registered (enabled or not), and today.exe started headless with its
// output discarded, or on the terminal display in a pseudo-terminal of its
// own (80 by 24) whose output is read and dropped. The program and the
// device go with the object.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <thread>

#include "base/unique_fd.h"

namespace bench_support {

class TodayProcess {
public:
    enum class Display { kHeadless, kTerminal };

    // `name` tells the device folder apart from those of other runs.
    TodayProcess(const std::string& name, bool withItem, Display display = Display::kHeadless);
    ~TodayProcess();
    TodayProcess(const TodayProcess&) = delete;
    TodayProcess& operator=(const TodayProcess&) = delete;

    // Empty once the screen is up and has nothing waiting; else what failed.
    const std::string& problem() const { return problem_; }
    pid_t pid() const { return pid_; }

private:
    std::filesystem::path root_;
    pid_t pid_ = -1;
    std::string problem_;
    ce::UniqueFd terminal_; // the pseudo-terminal's side the screen draws to
    std::thread drain_;
};

// The main of a Today benchmark: its options, then the benchmarks in a
// private network namespace, so that the item counts only what they open.
int RunTodayBenchmarks(int argc, char** argv, const char* name);

} // namespace bench_support
