// The installer's peak memory (its own resident set, the setup library's
// processes apart) installing Tallyport's package as built, and the same
// package holding one more file of 1.2 GB that packs into 2 MB. Unpacked
// file by file into its staging files, the installer's memory should not
// grow with the package.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "packed_bomb.h"
#include "device_programs/installer/cabinet.h"

namespace {

namespace fs = std::filesystem;

// Runs ceinstall on the package in a fresh device; its exit status and peak
// resident set in KiB.
bool Install(const fs::path& device, const fs::path& package, long& peakKiB)
{
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("CE_DEVICE_ROOT", device.c_str(), 1);
        setenv("CE_DISPLAY", "headless", 1);
        execl(CEINSTALL, CEINSTALL, package.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid)
        return false;
    peakKiB = usage.ru_maxrss;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_InstallPeakMemory(benchmark::State& state)
{
    const std::uint64_t bombBytes = static_cast<std::uint64_t>(state.range(0)) << 20;
    const fs::path work = fs::temp_directory_path() / ("installer-bench-" + std::to_string(getpid()));
    fs::create_directories(work);
    fs::path package = PACKAGE;
    if (bombBytes != 0) {
        auto contents = ce::installer::ReadCabinet(PACKAGE);
        for (auto& file : contents.files)
            if (file.name == "package.manifest") {
                const std::string line = "file Bomb.bin \\Windows\n";
                file.data.insert(file.data.end(), line.begin(), line.end());
            }
        package = work / "bomb.cab";
        if (auto written = install_tests::WriteBombCabinet(package, contents.files, "Bomb.bin", bombBytes); !written) {
            state.SkipWithError(written.error().message.c_str());
            return;
        }
    }
    long peakKiB = 0;
    for (auto _ : state) {
        const fs::path device = work / "device";
        fs::remove_all(device);
        const auto start = std::chrono::steady_clock::now();
        if (!Install(device, package, peakKiB)) {
            state.SkipWithError("the installation failed");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["package_MB"] = static_cast<double>(fs::file_size(package)) / (1 << 20);
    state.counters["unpacked_MB"] = static_cast<double>(bombBytes) / (1 << 20);
    state.counters["peak_rss_MB"] = static_cast<double>(peakKiB) / 1024;
    fs::remove_all(work);
}
BENCHMARK(BM_InstallPeakMemory)
    ->Arg(0)
    ->Arg(1200)
    ->ArgName("bomb_MB")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
