// A package's setup library where the installer runs it: the copy in the
// work folder, which every entry point of an operation runs from, and the
// copy the package's record keeps; and the entry points that take back what
// an operation's entry points did. Each call goes through the setup process
// (setup_process.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/expected.h"
#include "device_programs/installer/journal.h"
#include "device_programs/installer/setup_process.h"
#include "device_programs/installer/work_folder.h"

namespace ce::installer {

// The copy in the work folder, as the device names it.
std::u16string StagedSetup(const WorkFolder& work);
// The copy the record of an installed package keeps.
std::u16string RecordedSetup(const std::string& package);

// Puts the recorded copy into the work folder: a removal runs the library
// from there, since its record goes before its last entry point runs. Why
// the library cannot be loaded, otherwise.
Expected<void> StageRecordedSetup(const std::string& package, const WorkFolder& work);

// An entry point that takes back part of what an operation's entry points
// did, and the library it is called in.
struct TakingBack {
    std::u16string library;
    EntryPoint entry;
};

// A first installation is taken back by the new library's removal entry
// points, as a failed one always was; an upgrade and a removal by the
// installed version's own installation entry points, which register it
// again. Only when the journal says that the entry point before the files
// may have run. In order: each is called only when the one before answered.
std::vector<TakingBack> TakingBackCalls(const Journal& journal, const WorkFolder& work);

} // namespace ce::installer
