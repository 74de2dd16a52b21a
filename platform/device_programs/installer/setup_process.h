// A package's setup library runs in a process of its own, a second start of
// the installer's own program, so that a crash, a hang or an exit() in an
// entry point ends only that process. The installer waits for an answer
// within a bound and then stops the process; the process dies with the
// installer, and holds none of the installer's descriptors, its lock least of
// all.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include "base/expected.h"

namespace ce::installer {

enum class EntryPoint { Check, InstallInit, InstallExit, UninstallInit, UninstallExit };

const char* EntryPointName(EntryPoint entry);

class SetupProcess {
public:
    // helper: the installer's own program, which takes kSetupEntryOption.
    SetupProcess(std::filesystem::path helper, std::chrono::milliseconds bound)
        : helper_(std::move(helper)), bound_(bound)
    {}

    // Loads the library (a device path) in a new process, checks that it has
    // all four entry points and calls the one asked (Check calls none). The
    // caller counts the step (change_steps.h) before an entry point runs.
    // The entry point's answer when it returned and every registry call it
    // made reached the registry's store (an entry point answers the same
    // whatever happened inside it, so its registry writes are checked here);
    // otherwise what happened, naming the entry point.
    Expected<long> Call(const std::u16string& library, EntryPoint entry, bool previouslyInstalled = false) const;

private:
    std::filesystem::path helper_;
    std::chrono::milliseconds bound_;
};

// The option of the installer's program that makes it the setup process:
//   PROGRAM --setup-entry LIBRARY ENTRY-NUMBER PREVIOUSLY-INSTALLED
// It answers one line on descriptor 3, and after an answer a second line
// ("registry ...") when a registry call of the entry point failed in the
// store.
inline constexpr const char* kSetupEntryOption = "--setup-entry";
int RunSetupEntry(int argc, char** argv);

} // namespace ce::installer
