#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <windows.h>

#include "device_programs/installer/cabinet.h"
#include "support/device_root.h"
#include "support/read_file.h"
#include "support/running_program.h"

namespace install_tests {

// Copies a built file into the device at a device path below its root.
void PutIntoDevice(const std::filesystem::path& built, const std::string& hostRelative);

// A program of the device that runs until the object goes.
class RunningProgram : public testing_support::RunningProgram {
public:
    explicit RunningProgram(const char16_t* devicePath, std::vector<std::string> arguments = {});
    // Waits (bounded) until the program has ended.
    bool Ended(int timeoutMs);
};

// Whether the program answered the desktop session once started.
bool AnswersSession(const RunningProgram& program);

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
    DWORD Pid() const { return program_.Pid(); }
    // Waits (bounded) until an item window of the class is shown, or gone.
    bool WaitForItem(const char16_t* className, bool shown, int timeoutMs = 5000) const;

private:
    RunningProgram program_;
    bool ready_ = false;
};

// Lines of a text file in the device root; none when it is missing.
std::vector<std::string> LinesOf(const std::filesystem::path& file);

long long MonotonicMs();

struct InstallerRun {
    int status = -1; // the exit status, or 128 + the signal that ended it
    std::string output;
};
inline constexpr int kKilled = 128 + 9;

// Runs ceinstall with the arguments, after the environment assignments, its
// standard output and error together.
InstallerRun Installer(const std::string& arguments, const std::string& environment = "");

using testing_support::ReadFile;
void WriteBytes(const std::filesystem::path& path, const std::string& bytes);
bool KeyExists(const char16_t* path);

// The Today item's registration key, which the setup libraries write.
inline constexpr char16_t kItemKey[] = u"Software\\Microsoft\\Today\\Items\\\"Tallyport\"";

// Everything in a folder, links not followed: what each entry is and holds.
// The registry, the desktop session and the recorders' logs are left out.
std::map<std::string, std::string> Snapshot(const std::filesystem::path& folder);

// The files of the built Tallyport package, and ways to change them.
using ce::installer::CabinetFile;
std::vector<CabinetFile> PackageFiles();
CabinetFile* Find(std::vector<CabinetFile>& files, const std::string& name);
// The manifest's text, to read or to change.
std::string ManifestOf(std::vector<CabinetFile>& files);
void SetManifest(std::vector<CabinetFile>& files, const std::string& text);
// Adds a file and its manifest line.
void AddFile(std::vector<CabinetFile>& files, const std::string& name, const std::string& data,
             const std::string& folder);
// Moves a file of the manifest into another device folder.
void MoveFile(std::vector<CabinetFile>& files, const std::string& name, const std::string& folder);
// Gives a file another name, in the cabinet and the manifest.
void RenameFile(std::vector<CabinetFile>& files, const std::string& name, const std::string& newName);
// Replaces the setup library with a built one.
void UseSetupLibrary(std::vector<CabinetFile>& files, const std::filesystem::path& built);
void Write(const std::filesystem::path& package, const std::vector<CabinetFile>& files);

} // namespace install_tests
