// A package unpacked into the work folder before anything in the device
// changes: the cabinet's list of files checked against itself and against
// the device's room, the manifest unpacked alone, then every file straight
// into its staging name. Each step's error is the whole text that refuses
// the package.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/expected.h"
#include "device_programs/installer/cabinet.h"
#include "device_programs/installer/package_manifest.h"
#include "device_programs/installer/work_folder.h"

namespace ce::installer {

class Staging {
public:
    // Reads the cabinet's header and checks its list of files and the room
    // they need, before any work folder is made.
    Expected<void> Open(const std::filesystem::path& cabinet);
    const std::vector<CabinetEntry>& Entries() const { return reader_.Entries(); }

    // The manifest first, alone, and read.
    Expected<void> UnpackManifest(const WorkFolder& work, PackageManifest& manifest);
    // Then the setup library and the manifest's files (by their places in
    // Entries()) into the work folder's setup.dll and new.N, each one
    // executable and synced.
    Expected<void> UnpackFiles(const WorkFolder& work, std::size_t setupEntry,
                               const std::vector<std::size_t>& fileEntries);

private:
    std::filesystem::path cabinet_;
    CabinetReader reader_;
};

// Until the journal takes it over, the work folder goes on every return.
struct StagingGuard {
    std::optional<WorkFolder>& work;
    ~StagingGuard()
    {
        if (work)
            work->Remove();
    }
};

} // namespace ce::installer
