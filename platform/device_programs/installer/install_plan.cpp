/*
 * Turns a manifest, the cabinet's entries and the installed records into a journal that can be
 * applied and undone later. MakePlan matches manifest files to cabinet entries, has the
 * destinations checked, then fills the journal with folders, puts, drops and prunes. StageRecord
 * has to run after it, since it writes the lists computed there and relies on the record files
 * being the last three puts. MakeRemovalPlan works from the stored record and gives a journal with
 * drops and prunes but no puts.
 */
#include "device_programs/installer/install_plan.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <set>

#include "base/text_convert.h"
#include "device_programs/installer/destinations.h"
#include "device_programs/installer/durable_files.h"

namespace ce::installer {
namespace {

namespace fs = std::filesystem;

// The cabinet's files by folded name; the staging checked that each is there
// once.
std::map<std::string, std::size_t> EntriesByName(const std::vector<CabinetEntry>& entries)
{
    std::map<std::string, std::size_t> byName;
    for (std::size_t i = 0; i < entries.size(); ++i)
        byName.emplace(FoldedName(entries[i].name), i);
    return byName;
}

bool Below(const std::u16string& folder, const std::u16string& inner)
{
    // The backslash test keeps siblings apart: for \App, \App\bin has one at index 4 and counts as
    // below, while \Apple has an l there and does not. The folder must not end in a backslash.
    return SameDevicePath(folder, inner) ||
           (inner.size() > folder.size() && SameDevicePath(folder, inner.substr(0, folder.size())) &&
            inner[folder.size()] == u'\\');
}

bool IsDeviceFolder(const std::u16string& folder)
{
    // These folders may be missing and get made, but a package must not own them, or its removal
    // would try to prune them.
    return IsSharedFolder(folder) || Below(kRecordsFolder, folder);
}

// Deepest first, so that a folder empties before its parent is tried.
void SortDeepestFirst(std::vector<std::u16string>& folders)
{
    std::stable_sort(folders.begin(), folders.end(), [](const std::u16string& a, const std::u16string& b) {
        return std::count(a.begin(), a.end(), u'\\') > std::count(b.begin(), b.end(), u'\\');
    });
}

} // namespace

Expected<void> MakePlan(const std::vector<CabinetEntry>& entries, const WorkFolder& work, InstallPlan& plan)
{
    const std::map<std::string, std::size_t> byName = EntriesByName(entries);
    const auto setup = byName.find(FoldedName(plan.manifest.setupLibrary));
    if (setup == byName.end())
        return Failure("the package lacks its setup library \"" + plan.manifest.setupLibrary + "\"");
    plan.setupEntry = setup->second;
    std::set<std::string> places; // as the device compares them, without regard to case
    for (const PackageFile& file : plan.manifest.files) {
        const auto entry = byName.find(FoldedName(file.name));
        if (entry == byName.end())
            return Failure("the package lacks \"" + file.name + "\", which its manifest lists");
        const std::u16string destination = NormalDevicePath(file.folder + u"\\" + ToUtf16(file.name));
        // Two files at one place would make the second put overwrite the first. Names differing in
        // case count as one place.
        if (!places.insert(FoldedName(ToUtf8(destination))).second)
            return Failure("the manifest puts two files at \"" + ToUtf8(destination) + "\"");
        // Both lists grow together, so index i means the same manifest file in each.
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
    CE_TRY(CheckDestinations(check));

    Journal& journal = plan.journal;
    journal.operation = plan.earlier ? Operation::Upgrade : Operation::Install;
    journal.package = name;
    const std::vector<std::u16string> record{RecordFile(name, kRecordFiles), RecordFile(name, kRecordFolders),
                                             RecordFile(name, kRecordSetup)};
    // The record files go last, in the order StageRecord stages them: with five package files,
    // those are puts 0 to 4 and the record is 5, 6 and 7.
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
        SortDeepestFirst(journal.prunes);
    }

    std::set<fs::path> newPlaces;
    for (const std::u16string& destination : everything) {
        const Expected<fs::path> host = HostPathOf(destination);
        if (!host)
            return Failure("the manifest's destination is refused: " + host.error().message);
        newPlaces.insert(*host);
        journal.puts.push_back({destination, Exists(*host)});
    }
    // Files of the version before that this one no longer has.
    if (plan.earlier)
        for (const std::u16string& old : plan.earlier->files) {
            // Host paths decide what is left over: going from a.exe and b.dll to a.exe and c.dll
            // in one folder, a.exe is a put that replaces, c.dll a new put and b.dll a drop.
            const Expected<fs::path> host = HostPathOf(old);
            if (host && !newPlaces.contains(*host))
                journal.drops.push_back(NormalDevicePath(old));
        }
    return Done();
}

Expected<void> StageRecord(const InstallPlan& plan, const WorkFolder& work)
{
    const std::size_t first = plan.destinations.size();
    CE_TRY(WriteNewFile(work.Staged(first), ListText(plan.destinations)));
    CE_TRY(WriteNewFile(work.Staged(first + 1), ListText(plan.ownedFolders)));
    // A second name rather than a move, so the library also stays at its own path in the work
    // folder after the put takes the staged name away.
    if (link(work.SetupLibrary().c_str(), work.Staged(first + 2).c_str()) != 0)
        return Failure(Why(work.Staged(first + 2), errno));
    return SyncPath(work.Path());
}

RemovalPlan MakeRemovalPlan(const PackageRecord& record)
{
    RemovalPlan plan;
    Journal& journal = plan.journal;
    journal.operation = Operation::Remove;
    journal.package = record.name;
    for (const std::u16string& file : record.files) {
        const Expected<fs::path> host = HostPathOf(file);
        if (!host) {
            // A file that cannot be reached is noted and left out, so the rest of the package can
            // still be removed.
            plan.trouble += "; " + host.error().message;
            continue;
        }
        plan.present += Exists(*host) ? 1 : 0;
        journal.drops.push_back(NormalDevicePath(file));
    }
    for (const char* file : {kRecordFiles, kRecordFolders, kRecordSetup})
        journal.drops.push_back(RecordFile(record.name, file));
    for (const std::u16string& folder : record.folders)
        journal.prunes.push_back(NormalDevicePath(folder));
    SortDeepestFirst(journal.prunes);
    // Added after the sort so that it is tried last; the three record files are among the drops
    // and have been moved aside by then.
    journal.prunes.push_back(RecordFolder(record.name));
    return plan;
}

} // namespace ce::installer
