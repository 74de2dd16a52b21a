/*
 * Carries out a journal's folder, drop and put steps, and takes them back after a failure or an
 * interruption. Apply first gives each file to be replaced a second name in the work folder, then
 * moves dropped files aside, then moves the staged files into place. Undo needs no notes from
 * Apply: it reads from the names left in the work folder which steps happened. The number in each
 * name is an index into the journal's puts or drops, so those lists must not change in between.
 */
#include "device_programs/installer/file_transaction.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>

#include "base/text_convert.h"
#include "device_programs/installer/change_steps.h"
#include "device_programs/installer/destinations.h"
#include "device_programs/installer/durable_files.h"

namespace ce::installer {
namespace {

namespace fs = std::filesystem;

// Syncs each folder once.
class FolderSyncs {
public:
    void Add(const fs::path& folder) { folders_.insert(folder); }
    // A folder that went meanwhile (one the undo removed) has nothing to sync.
    Expected<void> Sync()
    {
        for (const fs::path& folder : folders_)
            if (Exists(folder))
                CE_TRY(SyncPath(folder));
        return Done();
    }

private:
    std::set<fs::path> folders_;
};

} // namespace

Expected<void> FileTransaction::Apply()
{
    for (const std::u16string& folder : journal_.folders) {
        const Expected<fs::path> host = HostPathOf(folder);
        if (!host)
            return host.error();
        BeforeChange("make " + ToUtf8(folder));
        if (mkdir(host->c_str(), 0700) != 0 && errno != EEXIST)
            return Failure(Why(*host, errno));
        CE_TRY(SyncPath(host->parent_path()));
    }

    std::vector<fs::path> places;
    for (std::size_t i = 0; i < journal_.puts.size(); ++i) {
        const Expected<fs::path> host = HostPathOf(journal_.puts[i].target);
        if (!host)
            return host.error();
        places.push_back(*host);
        if (!journal_.puts[i].replaces)
            continue;
        BeforeChange("keep the earlier " + ToUtf8(journal_.puts[i].target));
        // A hard link leaves the earlier file in use at its place, while old.N keeps its contents
        // reachable after the put replaces that name.
        if (link(host->c_str(), work_.Earlier(i).c_str()) != 0)
            return Failure(Why(*host, errno));
    }
    CE_TRY(SyncPath(work_.Path()));

    FolderSyncs syncs;
    for (std::size_t i = 0; i < journal_.drops.size(); ++i) {
        const Expected<fs::path> host = HostPathOf(journal_.drops[i]);
        if (!host)
            return host.error();
        // A missing file is skipped but its index stays used, so gone.2 is still drops[2].
        if (!Exists(*host))
            continue;
        BeforeChange("move aside " + ToUtf8(journal_.drops[i]));
        if (rename(host->c_str(), work_.Gone(i).c_str()) != 0)
            return Failure(Why(*host, errno));
        ++dropped_;
        syncs.Add(host->parent_path());
    }
    for (std::size_t i = 0; i < journal_.puts.size(); ++i) {
        BeforeChange("put " + ToUtf8(journal_.puts[i].target));
        if (rename(work_.Staged(i).c_str(), places[i].c_str()) != 0)
            return Failure(Why(places[i], errno));
        syncs.Add(places[i].parent_path());
    }
    syncs.Add(work_.Path());
    return syncs.Sync();
}

std::vector<std::string> FileTransaction::Undo()
{
    std::vector<std::string> trouble;
    FolderSyncs syncs;
    auto note = [&](const Expected<void>& done) {
        if (!done)
            trouble.push_back(done.error().message);
    };
    for (std::size_t i = journal_.puts.size(); i-- > 0;) {
        const JournalPut& put = journal_.puts[i];
        const Expected<fs::path> host = HostPathOf(put.target);
        if (!host) {
            trouble.push_back(host.error().message);
            continue;
        }
        // If the put had not run yet, old.N and the place are two names of one file; rename then
        // succeeds and changes nothing, so this branch fits both cases.
        if (put.replaces && Exists(work_.Earlier(i))) {
            BeforeChange("put back the earlier " + ToUtf8(put.target));
            if (rename(work_.Earlier(i).c_str(), host->c_str()) != 0)
                trouble.push_back(Why(*host, errno));
        } else if (!put.replaces && !Exists(work_.Staged(i)) && Exists(*host)) {
            // If new.N were still there, the put would not have run, and a file at the place would
            // not be this transaction's to delete.
            BeforeChange("take back " + ToUtf8(put.target));
            note(RemoveIfPresent(*host));
        } else {
            continue;
        }
        syncs.Add(host->parent_path());
    }
    for (std::size_t i = journal_.drops.size(); i-- > 0;) {
        // Moving gone.N back removes that name, so a repeated undo skips this drop.
        if (!Exists(work_.Gone(i)))
            continue;
        const Expected<fs::path> host = HostPathOf(journal_.drops[i]);
        if (!host) {
            trouble.push_back(host.error().message);
            continue;
        }
        BeforeChange("put back " + ToUtf8(journal_.drops[i]));
        if (rename(work_.Gone(i).c_str(), host->c_str()) != 0)
            trouble.push_back(Why(*host, errno));
        syncs.Add(host->parent_path());
    }
    // Backwards, so that a child goes before its parent: \App\bin, then \App. rmdir refuses a
    // folder that is not empty, which then stays without being reported as trouble.
    for (auto folder = journal_.folders.rbegin(); folder != journal_.folders.rend(); ++folder) {
        const Expected<fs::path> host = HostPathOf(*folder);
        if (!host || !Exists(*host))
            continue;
        BeforeChange("remove the folder " + ToUtf8(*folder));
        if (rmdir(host->c_str()) == 0)
            syncs.Add(host->parent_path());
    }
    syncs.Add(work_.Path());
    note(syncs.Sync());
    return trouble;
}

void FileTransaction::Prune()
{
    // The journal lists a folder after those inside it. One that still holds something makes rmdir
    // fail and simply stays.
    for (const std::u16string& folder : journal_.prunes) {
        const Expected<fs::path> host = HostPathOf(folder);
        if (!host || !Exists(*host))
            continue;
        BeforeChange("prune " + ToUtf8(folder));
        if (rmdir(host->c_str()) == 0)
            SyncPath(host->parent_path());
    }
}

} // namespace ce::installer
