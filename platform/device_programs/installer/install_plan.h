// What an installation, upgrade or removal will change, worked out before the
// device is touched: where each file of the package goes, the folders the
// package owns, the record of what it installed (staged beside its files as
// the last puts) and the journal that says all of it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "base/expected.h"
#include "device_programs/installer/cabinet.h"
#include "device_programs/installer/journal.h"
#include "device_programs/installer/package_manifest.h"
#include "device_programs/installer/package_record.h"
#include "device_programs/installer/work_folder.h"

namespace ce::installer {

struct InstallPlan {
    PackageManifest manifest;
    std::size_t setupEntry = 0;
    std::vector<std::size_t> fileEntries;     // for each file of the manifest
    std::vector<std::u16string> destinations; // for each file of the manifest
    std::optional<PackageRecord> earlier;
    std::vector<std::u16string> ownedFolders; // what the new record lists
    Journal journal;
};

// Fills the plan from its manifest and the cabinet's files: an installation,
// or an upgrade of the version installed, with every destination checked.
// Why the package cannot be installed, otherwise.
Expected<void> MakePlan(const std::vector<CabinetEntry>& entries, const WorkFolder& work, InstallPlan& plan);

// The record's lists, staged beside the package's files as the last puts.
Expected<void> StageRecord(const InstallPlan& plan, const WorkFolder& work);

struct RemovalPlan {
    Journal journal;
    std::size_t present = 0; // the recorded files that are there
    std::string trouble;     // the recorded files out of reach, each after "; "
};

// The removal of an installed package: its files, its record, and the
// folders it made, deepest first.
RemovalPlan MakeRemovalPlan(const PackageRecord& record);

} // namespace ce::installer
