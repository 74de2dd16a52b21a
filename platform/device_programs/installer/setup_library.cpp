/*
 * Names a package's setup library by device path and uses it to reverse an operation that did not
 * complete. StageRecordedSetup gives the recorded library a second name in the work folder.
 * TakeBack picks the library and its entry points from the journal's operation and marks, and
 * gathers failures for its caller.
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

std::optional<std::string> StageRecordedSetup(const std::string& package, const WorkFolder& work)
{
    std::string why;
    const std::optional<std::filesystem::path> recorded = HostPathOf(RecordedSetup(package), why);
    // A hard link needs both names on one file system and fails if setup.dll already exists in the
    // work folder. errno is read only when a host path was found, since otherwise link never ran.
    if (!recorded || link(recorded->c_str(), work.SetupLibrary().c_str()) != 0)
        return "the setup library cannot be loaded: " + (recorded ? Why(*recorded, errno) : why);
    return std::nullopt;
}

std::vector<std::string> TakeBack(const SetupProcess& setup, const Journal& journal, const WorkFolder& work)
{
    std::vector<std::string> failures;
    auto call = [&](const std::u16string& library, EntryPoint entry) {
        // Only a missing answer counts as a failure; the value an entry point returns is not
        // looked at.
        const EntryOutcome outcome = setup.Call(library, entry, true);
        if (!outcome.answered)
            failures.push_back("taking back the setup library's part: " + outcome.failure);
        return outcome.answered;
    };
    switch (journal.operation) {
    case Operation::Install:
        // The exit entry point runs only after the init one answered, so a crash in the first adds
        // one failure, not two.
        if (journal.Called(EntryPointName(EntryPoint::InstallInit)) &&
            call(StagedSetup(work), EntryPoint::UninstallInit))
            call(StagedSetup(work), EntryPoint::UninstallExit);
        break;
    case Operation::Upgrade:
        if (journal.Called(EntryPointName(EntryPoint::InstallInit)) &&
            call(RecordedSetup(journal.package), EntryPoint::InstallInit))
            call(RecordedSetup(journal.package), EntryPoint::InstallExit);
        break;
    case Operation::Remove:
        if (journal.Called(EntryPointName(EntryPoint::UninstallInit)) &&
            call(RecordedSetup(journal.package), EntryPoint::InstallInit))
            call(RecordedSetup(journal.package), EntryPoint::InstallExit);
        break;
    }
    return failures;
}

} // namespace ce::installer
