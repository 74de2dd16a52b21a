/*
 * Carries out the commands to install or upgrade a cabinet, remove a package and list what is
 * installed. The public functions at the end check the device root, take the device lock and
 * recover interrupted work, in that order, before they act. Install and Remove first stage and
 * check in a work folder, where a failure just returns a message; then they hand that folder to a
 * Transaction, where a failure also rolls back. The setup library is called before and after the
 * files change, and the commit comes last.
 */
#include "device_programs/installer/installer.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <optional>
#include <system_error>

#include <ce_setup.h>

#include "base/device_root.h"
#include "base/unique_fd.h"
#include "device_programs/installer/destinations.h"
#include "device_programs/installer/install_plan.h"
#include "device_programs/installer/package_manifest.h"
#include "device_programs/installer/package_record.h"
#include "device_programs/installer/running_programs.h"
#include "device_programs/installer/setup_library.h"
#include "device_programs/installer/setup_process.h"
#include "device_programs/installer/staging.h"
#include "device_programs/installer/transaction.h"
#include "device_programs/installer/work_folder.h"
#include "registry/store_failures.h"
#include "registry/write_check.h"

namespace ce::installer {
namespace {

namespace fs = std::filesystem;

Error Refused(std::string why)
{
    return Failure(std::move(why));
}

// What the setup library writes into the registry is part of the outcome: a
// registry that cannot be written refuses the work before anything changes.
Expected<void> UnwritableRegistry()
{
    const auto writable = registry::CheckWritable();
    if (writable)
        return Done();
    return Failure("the registry cannot be written (" + registry::FailureWords(writable.error()) + ")");
}

// One installation or removal at a time in a device: a lock on the device
// root's folder itself, so that taking it leaves nothing behind.
class DeviceLock {
public:
    // O_CLOEXEC keeps the descriptor out of programs started by exec: one that inherited it would
    // share the lock and could hold it after this installer ended.
    DeviceLock() : folder_(open(DeviceRoot().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (folder_.Valid())
            while (flock(folder_.Get(), LOCK_EX) != 0 && errno == EINTR) {
            }
    }

private:
    UniqueFd folder_;
};

std::vector<InstalledFile> InstalledFiles(const PackageRecord& record)
{
    std::vector<InstalledFile> files;
    // A recorded path without a host path is left out, so the result can be shorter than
    // record.files.
    for (const std::u16string& file : record.files)
        if (const auto host = HostPathOf(file))
            files.push_back({file, *host});
    return files;
}

// Staging and checks: nothing outside the work folder changes.
Expected<std::string> Install(const fs::path& cabinet, const Options& options, const SetupProcess& setup)
{
    Staging staged;
    // Variables such as refused and wrong are named for the failure, yet they test true on
    // success, so the !refused branch is the one where the step failed.
    if (auto refused = staged.Open(cabinet); !refused)
        return Refused(refused.error().message);

    Expected<WorkFolder> made = WorkFolder::Make();
    if (!made)
        return Refused("the package cannot be unpacked: " + made.error().message);
    // The optional lets the folder be given up later, when the transaction takes it. It is
    // declared before the guard, so the guard is destroyed first.
    std::optional<WorkFolder> work(std::move(*made));
    const StagingGuard staging{work};

    InstallPlan plan;
    if (auto refused = staged.UnpackManifest(*work, plan.manifest); !refused)
        return Refused(refused.error().message);
    if (auto wrong = MakePlan(staged.Entries(), *work, plan); !wrong)
        return Refused(cabinet.string() + ": " + wrong.error().message);
    // This is a reference into plan, used by the messages to the end, so plan must not be moved
    // from below.
    const std::string& name = plan.manifest.name;
    if (auto refused = staged.UnpackFiles(*work, plan.setupEntry, plan.fileEntries); !refused)
        return Refused(refused.error().message);

    // The library is tried before programs are closed, so one that fails the check costs the user
    // no running program. Only a failure matters here; the returned number is ignored.
    if (Expected<long> checked = setup.Call(StagedSetup(*work), EntryPoint::Check); !checked)
        return Refused(cabinet.string() + ": " + checked.error().message);
    if (plan.earlier)
        if (auto running = CloseRunningPrograms(InstalledFiles(*plan.earlier), options.bound); !running)
            return Refused("cannot upgrade " + name + ": " + running.error().message + "; nothing was changed");
    if (auto failed = StageRecord(plan, *work); !failed)
        return Refused("the package cannot be unpacked: " + failed.error().message);
    if (auto unwritable = UnwritableRegistry(); !unwritable)
        return Refused(unwritable.error().message +
                       (plan.earlier ? "; the installed version stays" : "; nothing was installed"));

    // From here the journal speaks for the work folder.
    Transaction transaction(std::move(*work), plan.journal, setup);
    // Moving out of *work leaves the optional holding a moved-from folder, so it is emptied here.
    work.reset();
    if (auto begun = transaction.Begin(); !begun) {
        // No entry point has been called yet, so there are only files to take back.
        transaction.RollBack(TakeBack::Files);
        return Refused("the installation cannot begin: " + begun.error().message);
    }
    const bool upgrade = plan.earlier.has_value();
    const std::string nothing = upgrade ? "; the installed version stays" : "; nothing was installed";
    // Rolling back is part of making the message, so each return through failed also undoes the
    // work. The text is the cause, then the state of the device, then what RollBack adds: "copying
    // Tallyport failed: ...; nothing was installed" on a first installation.
    auto failed = [&](const std::string& what, TakeBack takeBack) {
        return Refused(what + nothing + transaction.RollBack(takeBack));
    };

    const Expected<long> init = transaction.Call(EntryPoint::InstallInit, upgrade);
    if (!init)
        return failed("the setup library of " + name + " failed: " + init.error().message, TakeBack::FilesAndSetup);
    // An answer other than continue is the library's own decision, so only the files are taken
    // back. When the call itself fails, as above, it is unknown how far the library got, and its
    // part is taken back too.
    if (*init != codeINSTALL_INIT_CONTINUE)
        return failed("the setup library of " + name + " cancelled the installation", TakeBack::Files);
    if (auto copy = transaction.ApplyFiles(); !copy)
        return failed("copying " + name + " failed: " + copy.error().message, TakeBack::FilesAndSetup);
    const Expected<long> exit = transaction.Call(EntryPoint::InstallExit);
    if (!exit)
        return failed("the setup library of " + name + " failed: " + exit.error().message, TakeBack::FilesAndSetup);
    // This is the one answer that undoes the installation; any other number goes on to the commit.
    if (*exit == codeINSTALL_EXIT_UNINSTALL)
        return failed("the setup library of " + name + " asked to take the installation back", TakeBack::FilesAndSetup);
    if (auto commit = transaction.Commit(); !commit)
        return failed("the installation cannot be committed: " + commit.error().message, TakeBack::FilesAndSetup);
    return std::string(upgrade ? "Upgraded " : "Installed ") + name + ": " + std::to_string(plan.destinations.size()) +
           " files";
}

Expected<std::string> Remove(std::string_view packageName, const Options& options, const SetupProcess& setup)
{
    const std::string name(packageName);
    const std::optional<PackageRecord> record = ReadRecord(name);
    if (!record)
        return Refused(name + " is not installed");

    Expected<WorkFolder> made = WorkFolder::Make();
    if (!made)
        return Refused("the removal cannot begin: " + made.error().message);
    std::optional<WorkFolder> work(std::move(*made));
    const StagingGuard staging{work};

    // A removal has no cabinet to unpack: the setup library comes from the package's record, and
    // it has to pass the same check as in Install.
    if (auto wrong = StageRecordedSetup(name, *work); !wrong)
        return Refused(name + ": " + wrong.error().message);
    if (Expected<long> checked = setup.Call(StagedSetup(*work), EntryPoint::Check); !checked)
        return Refused(name + ": " + checked.error().message);
    if (auto running = CloseRunningPrograms(InstalledFiles(*record), options.bound); !running)
        return Refused("cannot remove " + name + ": " + running.error().message + "; nothing was changed");
    if (auto unwritable = UnwritableRegistry(); !unwritable)
        return Refused(unwritable.error().message + "; " + name + " stays installed");

    const RemovalPlan plan = MakeRemovalPlan(*record);
    Transaction transaction(std::move(*work), plan.journal, setup);
    work.reset();
    if (auto begun = transaction.Begin(); !begun) {
        transaction.RollBack(TakeBack::Files);
        return Refused("the removal cannot begin: " + begun.error().message);
    }
    auto failed = [&](const std::string& what, TakeBack takeBack) {
        return Refused(what + "; " + name + " stays installed" + transaction.RollBack(takeBack));
    };
    const Expected<long> init = transaction.Call(EntryPoint::UninstallInit);
    if (!init)
        return failed("the setup library of " + name + " failed: " + init.error().message, TakeBack::FilesAndSetup);
    if (*init != codeUNINSTALL_INIT_CONTINUE)
        return failed("the setup library of " + name + " kept the package installed", TakeBack::Files);
    if (auto removal = transaction.ApplyFiles(); !removal)
        return failed("removing " + name + " failed: " + removal.error().message, TakeBack::FilesAndSetup);
    const Expected<long> exit = transaction.Call(EntryPoint::UninstallExit);
    if (!exit)
        return failed("the setup library of " + name + " failed: " + exit.error().message, TakeBack::FilesAndSetup);
    if (auto commit = transaction.Commit(); !commit)
        return failed("the removal cannot be committed: " + commit.error().message, TakeBack::FilesAndSetup);
    // The count is the plan's own, not the length of record.files, and the plan's trouble text
    // ends the message.
    return "Removed " + name + ": " + std::to_string(plan.present) + " files" + plan.trouble;
}

} // namespace

CommandResult InstallPackage(const fs::path& cabinet, const Options& options)
{
    // A fresh device starts as an empty folder, the user's alone.
    std::string why;
    if (!PrepareDeviceRoot(&why))
        return {Refused(why), {}};
    // The root must exist by now, since the lock opens it. The lock lasts until the return, so
    // recovery and installation run under one hold.
    DeviceLock lock;
    const SetupProcess setup(options.helper, options.bound);
    std::vector<std::string> notes = Recover(setup);
    return {Install(cabinet, options, setup), std::move(notes)};
}

CommandResult RemovePackage(std::string_view name, const Options& options)
{
    // The name is checked by reading it as part of a small manifest, so the manifest's rule for
    // names holds here too: Tallyport becomes "name Tallyport", followed by a setup line with a
    // filler name.
    const PackageManifest check = ReadManifest("name " + std::string(name) + "\nsetup x\n");
    if (!check.error.empty())
        return {Refused("\"" + std::string(name) + "\" is not a package name"), {}};
    std::string why;
    if (!TrustedDeviceRoot(&why))
        return {Refused(why), {}};
    std::error_code rootError;
    // Without a root folder there can be no package. This is settled before the lock, which needs
    // the folder.
    if (!fs::is_directory(DeviceRoot(), rootError))
        return {Refused(std::string(name) + " is not installed"), {}};
    DeviceLock lock;
    const SetupProcess setup(options.helper, options.bound);
    std::vector<std::string> notes = Recover(setup);
    return {Remove(name, options, setup), std::move(notes)};
}

// Listing can change the device: it recovers first, under the lock, so the names are those left
// once interrupted work is settled. A refused root is told in notes, with names empty.
Listing ListPackages(const Options& options)
{
    Listing listing;
    std::string why;
    if (!TrustedDeviceRoot(&why)) {
        listing.notes.push_back(why);
        return listing;
    }
    std::error_code rootError;
    if (!fs::is_directory(DeviceRoot(), rootError))
        return listing; // nothing was ever installed
    DeviceLock lock;
    listing.notes = Recover(SetupProcess(options.helper, options.bound));
    for (const PackageRecord& record : ReadRecords())
        listing.names.push_back(record.name);
    return listing;
}

} // namespace ce::installer
