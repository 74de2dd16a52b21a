/*
 * Names the two copies of a setup library, links the recorded one into the work folder, and works
 * out from the journal which calls Transaction::RollBack makes to undo an operation.
 */
#include "device_programs/installer/setup_library.h"

#include <unistd.h>

#include <cerrno>

#include "device_programs/installer/destinations.h"
#include "device_programs/installer/durable_files.h"
#include "device_programs/installer/package_record.h"

namespace ce::installer {

std::u16string StagedSetup(const WorkFolder& work)
{
    return work.DevicePath("setup.dll");
}

std::u16string RecordedSetup(const std::string& package)
{
    return RecordFile(package, kRecordSetup);
}

Expected<void> StageRecordedSetup(const std::string& package, const WorkFolder& work)
{
    const Expected<std::filesystem::path> recorded = HostPathOf(RecordedSetup(package));
    // A hard link needs no copying and keeps the library's content after the record's own name is
    // removed, but both names must lie in one file system. errno is read only when the path was
    // resolved, since otherwise link was not called.
    if (!recorded || link(recorded->c_str(), work.SetupLibrary().c_str()) != 0)
        return Failure("the setup library cannot be loaded: " +
                       (recorded ? Why(*recorded, errno) : recorded.error().message));
    return Done();
}

// Transaction::Call writes its mark before the entry point starts, so a marked one may have run
// partly or not at all; it is taken back all the same.
std::vector<TakingBack> TakingBackCalls(const Journal& journal, const WorkFolder& work)
{
    switch (journal.operation) {
    case Operation::Install:
        if (journal.Called(EntryPointName(EntryPoint::InstallInit)))
            return {{StagedSetup(work), EntryPoint::UninstallInit}, {StagedSetup(work), EntryPoint::UninstallExit}};
        break;
    case Operation::Upgrade:
        if (journal.Called(EntryPointName(EntryPoint::InstallInit)))
            return {{RecordedSetup(journal.package), EntryPoint::InstallInit},
                    {RecordedSetup(journal.package), EntryPoint::InstallExit}};
        break;
    case Operation::Remove:
        if (journal.Called(EntryPointName(EntryPoint::UninstallInit)))
            return {{RecordedSetup(journal.package), EntryPoint::InstallInit},
                    {RecordedSetup(journal.package), EntryPoint::InstallExit}};
        break;
    }
    // Without that mark no entry point needs taking back, and the files alone are restored.
    return {};
}

} // namespace ce::installer
