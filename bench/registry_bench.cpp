// Enumerating every value of one key, index by index as callers do, and the
// worst wait of one write while three other processes write too.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "registry/connection.h"
#include "winreg.h"

namespace {

namespace fs = std::filesystem;

// A device root of its own for the life of the object.
class BenchRoot {
public:
    BenchRoot()
    {
        // mkdtemp replaces the six X characters in place, so the pattern needs a writable string
        // of its own.
        std::string pattern = (fs::temp_directory_path() / "registry-bench-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
        setenv("CE_DEVICE_ROOT", path_.c_str(), 1);
        ce::registry::ResetForTesting();
    }
    ~BenchRoot()
    {
        ce::registry::ResetForTesting();
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }

private:
    fs::path path_;
};

// Widens char by char, which is enough because the text is plain ASCII: Name(7) gives u"value7".
std::u16string Name(int index)
{
    const std::string text = "value" + std::to_string(index);
    return std::u16string(text.begin(), text.end());
}

// The names value0 to value(count - 1) are distinct, so the key ends up with one value per index.
// The caller closes the returned key.
HKEY KeyWithValues(int count)
{
    HKEY key = nullptr;
    RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"Bench", 0, nullptr, 0, 0, nullptr, &key, nullptr);
    // One transaction per value is what callers pay; filling is not measured.
    for (int index = 0; index < count; ++index) {
        const DWORD data = static_cast<DWORD>(index);
        RegSetValueEx(key, Name(index).c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
    }
    return key;
}

void BM_EnumerateEveryValue(benchmark::State& state)
{
    // Declared before the key is opened, so the directory is removed only after RegCloseKey below.
    BenchRoot root;
    const int count = static_cast<int>(state.range(0));
    HKEY key = KeyWithValues(count);
    for (auto _ : state) {
        DWORD index = 0;
        for (;; ++index) {
            WCHAR name[32];
            // Capacity on the way in, name length on the way out, so it is set afresh for each
            // call. The longest name here, value39999, takes 10 of the 32 characters.
            DWORD length = 32;
            if (RegEnumValue(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
        }
        // Any failure ends the loop, not just the end of the values. With 5000 values, indexes 0
        // to 4999 must succeed and 5000 must be the first to fail.
        if (index != static_cast<DWORD>(count))
            state.SkipWithError("the enumeration stopped early");
    }
    state.SetItemsProcessed(state.iterations() * count);
    RegCloseKey(key);
}
// 40000 is eight times 5000: a constant cost per index shows as about 8 times the time, a walk
// from the start for each index as about 64 times.
BENCHMARK(BM_EnumerateEveryValue)->Arg(5000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Four processes write as fast as they can; reports the slowest single write
// any of them saw and how many writes were refused.
void BM_FourWriters(benchmark::State& state)
{
    BenchRoot root;
    const int writes = static_cast<int>(state.range(0));
    HKEY crowd = nullptr;
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"Crowd", 0, nullptr, 0, 0, nullptr, &crowd, nullptr) != ERROR_SUCCESS)
        state.SkipWithError("no key to write to");
    RegCloseKey(crowd);
    for (auto _ : state) {
        int results[2];
        if (pipe(results) != 0)
            state.SkipWithError("no pipe");
        std::vector<pid_t> writers;
        ce::registry::ResetForTesting();
        for (int writer = 0; writer < 4; ++writer) {
            const pid_t pid = fork();
            if (pid == 0) {
                HKEY key = nullptr;
                // Opened after the fork, so each writer has a key handle of its own.
                RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Crowd", 0, 0, &key);
                double slowest = 0;
                double refused = 0;
                for (int index = 0; index < writes; ++index) {
                    const DWORD data = static_cast<DWORD>(index);
                    const auto started = std::chrono::steady_clock::now();
                    // Writer 2 cycles through value200 to value299, so no two writers share a
                    // value; they compete only for the store. At 5000 writes each value is written
                    // 50 times.
                    const LONG result = RegSetValueEx(key, Name(writer * 100 + index % 100).c_str(), 0, REG_DWORD,
                                                      reinterpret_cast<const BYTE*>(&data), sizeof data);
                    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
                    slowest = std::max(slowest, took.count());
                    refused += result != ERROR_SUCCESS;
                }
                const double said[2] = {slowest, refused};
                // _exit skips destructors, so a child does not delete the root the others still
                // use. Each 16-byte report is below PIPE_BUF and so arrives whole.
                _exit(write(results[1], said, sizeof said) == sizeof said ? 0 : 1);
            }
            writers.push_back(pid);
        }
        // While the parent held this end open, the read loop below would never see end of file.
        close(results[1]);
        double slowest = 0;
        double refused = 0;
        double said[2];
        while (read(results[0], said, sizeof said) == sizeof said) {
            slowest = std::max(slowest, said[0]);
            refused += said[1];
        }
        close(results[0]);
        for (pid_t pid : writers)
            waitpid(pid, nullptr, 0);
        state.counters["slowest_write_ms"] = slowest * 1000;
        state.counters["refused"] = refused;
    }
    state.SetItemsProcessed(state.iterations() * 4 * writes);
}
// The writing happens in the children, so wall time is used rather than the parent's CPU time.
BENCHMARK(BM_FourWriters)->Arg(5000)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
