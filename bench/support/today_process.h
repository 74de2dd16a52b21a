// A Today screen of its own for a benchmark: a fresh device root with
// today.exe and the Tallyport item beside the benchmark program, the item
// registered (enabled or not), and today.exe started headless with its
// output discarded. The program and the device go with the object.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace bench_support {

class TodayProcess {
public:
    // `name` tells the device folder apart from those of other runs.
    TodayProcess(const std::string& name, bool withItem);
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
};

// The main of a Today benchmark: its options, then the benchmarks in a
// private network namespace, so that the item counts only what they open.
int RunTodayBenchmarks(int argc, char** argv, const char* name);

} // namespace bench_support
