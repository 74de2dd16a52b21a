#include "device_programs/installer/installer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <system_error>

#include <ce_setup.h>

#include "base/device_root.h"
#include "base/text_convert.h"
#include "base/unique_fd.h"
#include "device_programs/installer/cabinet.h"
#include "device_programs/installer/change_steps.h"
#include "device_programs/installer/destinations.h"
#include "device_programs/installer/durable_files.h"
#include "device_programs/installer/file_transaction.h"
#include "device_programs/installer/journal.h"
#include "device_programs/installer/package_manifest.h"
#include "device_programs/installer/package_record.h"
#include "device_programs/installer/running_programs.h"
#include "device_programs/installer/setup_process.h"
#include "device_programs/installer/work_folder.h"

namespace ce::installer {
namespace {

namespace fs = std::filesystem;

// A manifest is a few lines for each file; more than this is no manifest.
constexpr std::uint64_t kMaxManifestBytes = 1u << 20;
// Room for the record, the journal and the folders beside the files.
constexpr std::uint64_t kBookkeepingBytes = 256u << 10;
constexpr std::uint64_t kBookkeepingFiles = 16;
constexpr char kRolledBack[] = "rolled back";

Outcome Refused(std::string why)
{
    return Outcome{false, std::move(why), {}};
}

std::string Lower(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return lower;
}

bool Exists(const fs::path& path)
{
    struct stat status {};
    return lstat(path.c_str(), &status) == 0;
}

// One installation or removal at a time in a device: a lock on the device
// root's folder itself, so that taking it leaves nothing behind.
class DeviceLock {
public:
    DeviceLock() : folder_(open(DeviceRoot().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (folder_.Valid())
            while (flock(folder_.Get(), LOCK_EX) != 0 && errno == EINTR) {
            }
    }

private:
    UniqueFd folder_;
};

// The setup library as the record keeps it.
std::u16string RecordedSetup(const std::string& package)
{
    return RecordFile(package, kRecordSetup);
}

// One transaction from its journal on: the entry points it calls, its file
// steps, and its end, committed or rolled back. The work folder goes with it.
class Transaction {
public:
    Transaction(WorkFolder work, Journal journal, const SetupProcess& setup)
        : work_(std::move(work)), journal_(std::move(journal)), setup_(setup), files_(work_, journal_)
    {}

    const Journal& Plan() const { return journal_; }
    std::optional<std::string> Begin() { return WriteJournal(work_.Journal(), journal_); }

    // Marks the call in the journal first: from then on a rollback also
    // takes back what the entry point may have done.
    EntryOutcome Call(EntryPoint entry, bool previouslyInstalled = false)
    {
        if (auto failed = AppendMark(work_.Journal(), CallMark(EntryPointName(entry)))) {
            EntryOutcome outcome;
            outcome.failure = *failed;
            return outcome;
        }
        journal_.marks.insert(CallMark(EntryPointName(entry)));
        return setup_.Call(work_.DevicePath("setup.dll"), entry, previouslyInstalled);
    }

    std::optional<std::string> ApplyFiles() { return files_.Apply(); }

    std::optional<std::string> Commit()
    {
        if (auto failed = AppendMark(work_.Journal(), Journal::kCommit))
            return failed;
        journal_.marks.insert(Journal::kCommit);
        Finish();
        return std::nullopt;
    }

    // After the commit: the folders to prune, then the work folder.
    void Finish()
    {
        files_.Prune();
        work_.Remove();
    }
    // After a rollback that was not cleaned up.
    void Clean() { work_.Remove(); }

    // Puts every file back, then has the setup library put back what its
    // entry points changed (compensate), then lets the work folder go; what
    // could not be put back.
    std::vector<std::string> RollBack(bool compensate)
    {
        std::vector<std::string> trouble = files_.Undo();
        if (compensate)
            for (std::string& failure : Compensate())
                trouble.push_back(std::move(failure));
        AppendMark(work_.Journal(), kRolledBack);
        work_.Remove();
        return trouble;
    }

private:
    // A first installation is taken back by the new library's removal entry
    // points, as a failed one always was; an upgrade and a removal by the
    // installed version's own installation entry points, which register it
    // again. Only when the entry point before the files may have run.
    std::vector<std::string> Compensate()
    {
        std::vector<std::string> failures;
        auto call = [&](const std::u16string& library, EntryPoint entry) {
            const EntryOutcome outcome = setup_.Call(library, entry, true);
            if (!outcome.answered)
                failures.push_back("taking back the setup library's part: " + outcome.failure);
            return outcome.answered;
        };
        switch (journal_.operation) {
        case Operation::Install:
            if (journal_.Called(EntryPointName(EntryPoint::InstallInit)) &&
                call(work_.DevicePath("setup.dll"), EntryPoint::UninstallInit))
                call(work_.DevicePath("setup.dll"), EntryPoint::UninstallExit);
            break;
        case Operation::Upgrade:
            if (journal_.Called(EntryPointName(EntryPoint::InstallInit)) &&
                call(RecordedSetup(journal_.package), EntryPoint::InstallInit))
                call(RecordedSetup(journal_.package), EntryPoint::InstallExit);
            break;
        case Operation::Remove:
            if (journal_.Called(EntryPointName(EntryPoint::UninstallInit)) &&
                call(RecordedSetup(journal_.package), EntryPoint::InstallInit))
                call(RecordedSetup(journal_.package), EntryPoint::InstallExit);
            break;
        }
        return failures;
    }

    WorkFolder work_;
    Journal journal_;
    const SetupProcess& setup_;
    FileTransaction files_;
};

std::string Joined(const std::vector<std::string>& parts)
{
    std::string text;
    for (const std::string& part : parts)
        text += "; " + part;
    return text;
}

const char* OperationText(Operation operation)
{
    switch (operation) {
    case Operation::Install:
        return "installation";
    case Operation::Upgrade:
        return "upgrade";
    case Operation::Remove:
        return "removal";
    }
    return "";
}

// Finishes or rolls back what installers that died left, before anything
// else; a note for each.
std::vector<std::string> Recover(const SetupProcess& setup)
{
    std::vector<std::string> notes;
    for (WorkFolder& work : WorkFolder::Leftovers()) {
        std::optional<Journal> journal = ReadJournal(work.Journal());
        if (!journal) {
            // Staging only: nothing in the device was changed yet.
            work.Remove();
            continue;
        }
        const std::string what =
            std::string("an interrupted ") + OperationText(journal->operation) + " of " + journal->package;
        Transaction transaction(std::move(work), *journal, setup);
        if (journal->Committed()) {
            transaction.Finish();
            notes.push_back(what + " was finished");
        } else if (journal->marks.contains(kRolledBack)) {
            transaction.Clean();
        } else {
            const std::vector<std::string> trouble = transaction.RollBack(true);
            notes.push_back(what + " was rolled back" + Joined(trouble));
        }
    }
    return notes;
}

// The device's free room against what the package unpacks: every byte and
// file of the cabinet, with room for the installer's own bookkeeping.
std::optional<std::string> CheckRoom(const std::vector<CabinetEntry>& entries)
{
    struct statvfs room {};
    if (statvfs(DeviceRoot().c_str(), &room) != 0)
        return Why(DeviceRoot(), errno);
    const std::uint64_t block = room.f_frsize != 0 ? room.f_frsize : 4096;
    std::uint64_t needed = kBookkeepingBytes;
    for (const CabinetEntry& entry : entries)
        needed += (entry.size + block - 1) / block * block;
    const std::uint64_t free = static_cast<std::uint64_t>(room.f_bavail) * block;
    if (needed > free)
        return "the package unpacks to " + std::to_string(needed) + " bytes, more than the " + std::to_string(free) +
               " bytes free in the device's file system";
    // A file system that counts its files (most do) can run out of them too.
    if (room.f_files != 0 && entries.size() + kBookkeepingFiles > room.f_favail)
        return "the package holds " + std::to_string(entries.size()) + " files, more than the " +
               std::to_string(room.f_favail) + " the device's file system has room for";
    return std::nullopt;
}

// The cabinet's own list of files, checked before any is unpacked.
std::optional<std::string> CheckEntries(const std::vector<CabinetEntry>& entries)
{
    std::set<std::string> names; // case-folded, as the device compares names
    bool manifest = false;
    for (const CabinetEntry& entry : entries) {
        if (!IsPlainFileName(entry.name))
            return "the package holds a file with a name that is not plain: \"" + entry.name + "\"";
        if (!names.insert(Lower(entry.name)).second)
            return "the package holds \"" + entry.name + "\" twice";
        if (Lower(entry.name) == kManifestName) {
            manifest = true;
            if (entry.size > kMaxManifestBytes)
                return "the package's " + std::string(kManifestName) + " is larger than " +
                       std::to_string(kMaxManifestBytes) + " bytes";
        }
    }
    if (!manifest)
        return "the package has no " + std::string(kManifestName);
    return std::nullopt;
}

// The cabinet's files by folded name; CheckEntries made sure each is there once.
std::map<std::string, std::size_t> EntriesByName(const std::vector<CabinetEntry>& entries)
{
    std::map<std::string, std::size_t> byName;
    for (std::size_t i = 0; i < entries.size(); ++i)
        byName.emplace(Lower(entries[i].name), i);
    return byName;
}

// Everything checked before the device is touched: what goes where, and the
// journal that says so.
struct InstallPlan {
    PackageManifest manifest;
    std::size_t setupEntry = 0;
    std::vector<std::size_t> fileEntries;     // for each file of the manifest
    std::vector<std::u16string> destinations; // for each file of the manifest
    std::optional<PackageRecord> earlier;
    std::vector<std::u16string> ownedFolders; // what the new record lists
    Journal journal;
};

bool Below(const std::u16string& folder, const std::u16string& inner)
{
    return SameDevicePath(folder, inner) ||
           (inner.size() > folder.size() && SameDevicePath(folder, inner.substr(0, folder.size())) &&
            inner[folder.size()] == u'\\');
}

bool IsDeviceFolder(const std::u16string& folder)
{
    return IsSharedFolder(folder) || Below(kRecordsFolder, folder);
}

std::optional<std::string> MakePlan(const std::vector<CabinetEntry>& entries, const WorkFolder& work, InstallPlan& plan)
{
    const std::map<std::string, std::size_t> byName = EntriesByName(entries);
    const auto setup = byName.find(Lower(plan.manifest.setupLibrary));
    if (setup == byName.end())
        return "the package lacks its setup library \"" + plan.manifest.setupLibrary + "\"";
    plan.setupEntry = setup->second;
    std::set<std::string> places; // as the device compares them, without regard to case
    for (const PackageFile& file : plan.manifest.files) {
        const auto entry = byName.find(Lower(file.name));
        if (entry == byName.end())
            return "the package lacks \"" + file.name + "\", which its manifest lists";
        const std::u16string destination = NormalDevicePath(file.folder + u"\\" + ToUtf16(file.name));
        if (!places.insert(Lower(ToUtf8(destination))).second)
            return "the manifest puts two files at \"" + ToUtf8(destination) + "\"";
        plan.fileEntries.push_back(entry->second);
        plan.destinations.push_back(destination);
    }

    const std::string& name = plan.manifest.name;
    DestinationCheck check;
    check.files = plan.destinations;
    plan.earlier = ReadRecord(name);
    check.earlier = plan.earlier ? &*plan.earlier : nullptr;
    for (PackageRecord& record : ReadRecords())
        if (record.name != name)
            check.others.push_back(std::move(record));
    check.workFolder = work.Path();
    if (auto refused = CheckDestinations(check))
        return refused;

    Journal& journal = plan.journal;
    journal.operation = plan.earlier ? Operation::Upgrade : Operation::Install;
    journal.package = name;
    const std::vector<std::u16string> record{RecordFile(name, kRecordFiles), RecordFile(name, kRecordFolders),
                                             RecordFile(name, kRecordSetup)};
    std::vector<std::u16string> everything = plan.destinations;
    everything.insert(everything.end(), record.begin(), record.end());
    journal.folders = MissingFolders(everything);

    // The folders the package owns: those it makes now, and those an earlier
    // version made that still hold its files.
    for (const std::u16string& folder : MissingFolders(plan.destinations))
        if (!IsDeviceFolder(folder))
            plan.ownedFolders.push_back(folder);
    if (plan.earlier) {
        for (const std::u16string& folder : plan.earlier->folders) {
            const bool used =
                std::any_of(plan.destinations.begin(), plan.destinations.end(),
                            [&](const std::u16string& file) { return Below(folder, DeviceFolderOf(file)); });
            (used ? plan.ownedFolders : journal.prunes).push_back(folder);
        }
        // Deepest first, so that a folder empties before its parent is tried.
        std::stable_sort(journal.prunes.begin(), journal.prunes.end(),
                         [](const std::u16string& a, const std::u16string& b) {
                             return std::count(a.begin(), a.end(), u'\\') > std::count(b.begin(), b.end(), u'\\');
                         });
    }

    std::string why;
    std::set<fs::path> newPlaces;
    for (const std::u16string& destination : everything) {
        const std::optional<fs::path> host = HostPathOf(destination, why);
        if (!host)
            return "the manifest's destination is refused: " + why;
        newPlaces.insert(*host);
        journal.puts.push_back({destination, Exists(*host)});
    }
    // Files of the version before that this one no longer has.
    if (plan.earlier)
        for (const std::u16string& old : plan.earlier->files) {
            const std::optional<fs::path> host = HostPathOf(old, why);
            if (host && !newPlaces.contains(*host))
                journal.drops.push_back(NormalDevicePath(old));
        }
    return std::nullopt;
}

std::optional<std::string> ReadManifestFile(const fs::path& file, PackageManifest& manifest)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return file.string() + ": cannot be read";
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    manifest = ReadManifest(text);
    if (!manifest.error.empty())
        return manifest.error;
    return std::nullopt;
}

// The record's lists, staged beside the package's files as the last puts.
std::optional<std::string> StageRecord(const InstallPlan& plan, const WorkFolder& work)
{
    const std::size_t first = plan.destinations.size();
    if (auto failed = WriteNewFile(work.Staged(first), ListText(plan.destinations)))
        return failed;
    if (auto failed = WriteNewFile(work.Staged(first + 1), ListText(plan.ownedFolders)))
        return failed;
    if (link(work.SetupLibrary().c_str(), work.Staged(first + 2).c_str()) != 0)
        return Why(work.Staged(first + 2), errno);
    return SyncPath(work.Path());
}

// Until the journal takes it over, the work folder goes on every return.
struct StagingGuard {
    std::optional<WorkFolder>& work;
    ~StagingGuard()
    {
        if (work)
            work->Remove();
    }
};

std::vector<InstalledFile> InstalledFiles(const PackageRecord& record)
{
    std::vector<InstalledFile> files;
    std::string ignored;
    for (const std::u16string& file : record.files)
        if (const auto host = HostPathOf(file, ignored))
            files.push_back({file, *host});
    return files;
}

// Staging and checks: nothing outside the work folder changes.
Outcome Install(const fs::path& cabinet, const Options& options, const SetupProcess& setup)
{
    CabinetReader reader;
    if (auto wrong = reader.Open(cabinet))
        return Refused(cabinet.string() + " is not a sound cabinet: " + *wrong);
    const std::vector<CabinetEntry>& entries = reader.Entries();
    if (auto wrong = CheckEntries(entries))
        return Refused(cabinet.string() + ": " + *wrong);
    if (auto wrong = CheckRoom(entries))
        return Refused(cabinet.string() + ": " + *wrong);

    std::string why;
    std::optional<WorkFolder> work = WorkFolder::Make(why);
    if (!work)
        return Refused("the package cannot be unpacked: " + why);
    const StagingGuard staging{work};

    // The manifest first, alone.
    std::vector<std::optional<std::string>> names(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (Lower(entries[i].name) == kManifestName)
            names[i] = std::string(kManifestName);
    BeforeChange("unpack the manifest");
    if (auto wrong = reader.Extract(work->Path(), names))
        return Refused(cabinet.string() + " is not a sound cabinet: " + *wrong);
    InstallPlan plan;
    if (auto wrong = ReadManifestFile(work->Path() / std::string(kManifestName), plan.manifest))
        return Refused(cabinet.string() + ": " + *wrong);
    if (auto wrong = MakePlan(entries, *work, plan))
        return Refused(cabinet.string() + ": " + *wrong);
    const std::string& name = plan.manifest.name;

    // Then the files, each straight into its staging file; a file of the
    // cabinet put in two places is unpacked once and copied.
    std::vector<std::pair<std::size_t, fs::path>> targets{{plan.setupEntry, work->SetupLibrary()}};
    for (std::size_t i = 0; i < plan.fileEntries.size(); ++i)
        targets.emplace_back(plan.fileEntries[i], work->Staged(i));
    names.assign(entries.size(), std::nullopt);
    for (const auto& [entry, target] : targets)
        if (!names[entry])
            names[entry] = target.filename().string();
    if (auto wrong = reader.Extract(work->Path(), names,
                                    [](const CabinetEntry& entry) { BeforeChange("unpack " + entry.name); }))
        return Refused(cabinet.string() + " is not a sound cabinet: " + *wrong);
    for (const auto& [entry, target] : targets) {
        if (!Exists(target)) {
            std::error_code error;
            fs::copy_file(work->Path() / *names[entry], target, error);
            if (error)
                return Refused("the package cannot be unpacked: " + target.string() + ": " + error.message());
        }
        // Programs and libraries alike may be started or loaded.
        chmod(target.c_str(), 0755);
        if (auto failed = SyncPath(target))
            return Refused("the package cannot be unpacked: " + *failed);
    }

    if (EntryOutcome checked = setup.Call(work->DevicePath("setup.dll"), EntryPoint::Check); !checked.answered)
        return Refused(cabinet.string() + ": " + checked.failure);
    if (plan.earlier)
        if (auto running = CloseRunningPrograms(InstalledFiles(*plan.earlier), options.bound))
            return Refused("cannot upgrade " + name + ": " + *running + "; nothing was changed");
    if (auto failed = StageRecord(plan, *work))
        return Refused("the package cannot be unpacked: " + *failed);

    // From here the journal speaks for the work folder.
    Transaction transaction(std::move(*work), plan.journal, setup);
    work.reset();
    if (auto failed = transaction.Begin()) {
        transaction.RollBack(false);
        return Refused("the installation cannot begin: " + *failed);
    }
    const bool upgrade = plan.earlier.has_value();
    const std::string nothing = upgrade ? "; the installed version stays" : "; nothing was installed";
    auto failed = [&](const std::string& what, bool compensate) {
        const std::vector<std::string> trouble = transaction.RollBack(compensate);
        return Refused(what + nothing + Joined(trouble));
    };

    const EntryOutcome init = transaction.Call(EntryPoint::InstallInit, upgrade);
    if (!init.answered)
        return failed("the setup library of " + name + " failed: " + init.failure, true);
    if (init.answer != codeINSTALL_INIT_CONTINUE)
        return failed("the setup library of " + name + " cancelled the installation", false);
    if (auto copy = transaction.ApplyFiles())
        return failed("copying " + name + " failed: " + *copy, true);
    const EntryOutcome exit = transaction.Call(EntryPoint::InstallExit);
    if (!exit.answered)
        return failed("the setup library of " + name + " failed: " + exit.failure, true);
    if (exit.answer == codeINSTALL_EXIT_UNINSTALL)
        return failed("the setup library of " + name + " asked to take the installation back", true);
    if (auto commit = transaction.Commit())
        return failed("the installation cannot be committed: " + *commit, true);
    return Outcome{true,
                   std::string(upgrade ? "Upgraded " : "Installed ") + name + ": " +
                       std::to_string(plan.destinations.size()) + " files",
                   {}};
}

Outcome Remove(std::string_view packageName, const Options& options, const SetupProcess& setup)
{
    const std::string name(packageName);
    const std::optional<PackageRecord> record = ReadRecord(name);
    if (!record)
        return Refused(name + " is not installed");

    std::string why;
    std::optional<WorkFolder> work = WorkFolder::Make(why);
    if (!work)
        return Refused("the removal cannot begin: " + why);
    const StagingGuard staging{work};

    // The library runs from the work folder, since its record goes before
    // its last entry point runs.
    const std::optional<fs::path> recordedSetup = HostPathOf(RecordedSetup(name), why);
    if (!recordedSetup || link(recordedSetup->c_str(), work->SetupLibrary().c_str()) != 0)
        return Refused(name +
                       ": the setup library cannot be loaded: " + (recordedSetup ? Why(*recordedSetup, errno) : why));
    if (EntryOutcome checked = setup.Call(work->DevicePath("setup.dll"), EntryPoint::Check); !checked.answered)
        return Refused(name + ": " + checked.failure);
    if (auto running = CloseRunningPrograms(InstalledFiles(*record), options.bound))
        return Refused("cannot remove " + name + ": " + *running + "; nothing was changed");

    Journal journal;
    journal.operation = Operation::Remove;
    journal.package = name;
    std::string trouble;
    std::size_t present = 0;
    for (const std::u16string& file : record->files) {
        const std::optional<fs::path> host = HostPathOf(file, why);
        if (!host) {
            trouble += "; " + why;
            continue;
        }
        present += Exists(*host) ? 1 : 0;
        journal.drops.push_back(NormalDevicePath(file));
    }
    for (const char* file : {kRecordFiles, kRecordFolders, kRecordSetup})
        journal.drops.push_back(RecordFile(name, file));
    for (const std::u16string& folder : record->folders)
        journal.prunes.push_back(NormalDevicePath(folder));
    std::stable_sort(journal.prunes.begin(), journal.prunes.end(),
                     [](const std::u16string& a, const std::u16string& b) {
                         return std::count(a.begin(), a.end(), u'\\') > std::count(b.begin(), b.end(), u'\\');
                     });
    journal.prunes.push_back(RecordFolder(name));

    Transaction transaction(std::move(*work), journal, setup);
    work.reset();
    if (auto failed = transaction.Begin()) {
        transaction.RollBack(false);
        return Refused("the removal cannot begin: " + *failed);
    }
    auto failed = [&](const std::string& what, bool compensate) {
        const std::vector<std::string> undone = transaction.RollBack(compensate);
        return Refused(what + "; " + name + " stays installed" + Joined(undone));
    };
    const EntryOutcome init = transaction.Call(EntryPoint::UninstallInit);
    if (!init.answered)
        return failed("the setup library of " + name + " failed: " + init.failure, true);
    if (init.answer != codeUNINSTALL_INIT_CONTINUE)
        return failed("the setup library of " + name + " kept the package installed", false);
    if (auto removal = transaction.ApplyFiles())
        return failed("removing " + name + " failed: " + *removal, true);
    const EntryOutcome exit = transaction.Call(EntryPoint::UninstallExit);
    if (!exit.answered)
        return failed("the setup library of " + name + " failed: " + exit.failure, true);
    if (auto commit = transaction.Commit())
        return failed("the removal cannot be committed: " + *commit, true);
    return Outcome{true, "Removed " + name + ": " + std::to_string(present) + " files" + trouble, {}};
}

} // namespace

Outcome InstallPackage(const fs::path& cabinet, const Options& options)
{
    // A fresh device starts as an empty folder.
    std::error_code rootError;
    fs::create_directories(DeviceRoot(), rootError);
    DeviceLock lock;
    const SetupProcess setup(options.helper, options.bound);
    std::vector<std::string> notes = Recover(setup);
    Outcome outcome = Install(cabinet, options, setup);
    outcome.notes = std::move(notes);
    return outcome;
}

Outcome RemovePackage(std::string_view name, const Options& options)
{
    const PackageManifest check = ReadManifest("name " + std::string(name) + "\nsetup x\n");
    if (!check.error.empty())
        return Refused("\"" + std::string(name) + "\" is not a package name");
    std::error_code rootError;
    if (!fs::is_directory(DeviceRoot(), rootError))
        return Refused(std::string(name) + " is not installed");
    DeviceLock lock;
    const SetupProcess setup(options.helper, options.bound);
    std::vector<std::string> notes = Recover(setup);
    Outcome outcome = Remove(name, options, setup);
    outcome.notes = std::move(notes);
    return outcome;
}

Listing ListPackages(const Options& options)
{
    Listing listing;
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
