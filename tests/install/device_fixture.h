#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <windows.h>

#include "support/device_root.h"

namespace install_tests {

// Copies a built file into the device at a device path below its root.
void PutIntoDevice(const std::filesystem::path& built, const std::string& hostRelative);

// A program of the device that runs until the object goes.
class RunningProgram {
public:
    explicit RunningProgram(const char16_t* devicePath);
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;
    bool Started() const { return info_.hProcess != nullptr; }
    DWORD Pid() const { return info_.dwProcessId; }

private:
    PROCESS_INFORMATION info_{};
};

// The broadcast recorder, started from the device and waited for until its
// window answers the session.
class BroadcastRecorder {
public:
    BroadcastRecorder();
    bool Ready() const { return ready_; }
    struct Broadcast {
        long long atMs;
        unsigned long long wParam;
        long long lParam;
    };
    std::vector<Broadcast> Received() const;
    // Waits (bounded) until at least count broadcasts have come.
    bool WaitFor(std::size_t count, int timeoutMs = 5000) const;

private:
    RunningProgram program_;
    bool ready_ = false;
};

// The platform's Today screen, started from the device's \Windows.
class TodayScreen {
public:
    TodayScreen();
    bool Ready() const { return ready_; }
    // Waits (bounded) until an item window of the class is shown, or gone.
    bool WaitForItem(const char16_t* className, bool shown, int timeoutMs = 5000) const;

private:
    RunningProgram program_;
    bool ready_ = false;
};

// Lines of a text file in the device root; none when it is missing.
std::vector<std::string> LinesOf(const std::filesystem::path& file);

long long MonotonicMs();

} // namespace install_tests
