// One installation, upgrade or removal from its journal on: the setup
// library's entry points it calls, each marked in the journal first, its
// file steps, and its end, committed or rolled back. The work folder goes
// with it. An installer that died leaves its transaction to the next one,
// which finishes or rolls it back before doing anything else.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/expected.h"
#include "device_programs/installer/file_transaction.h"
#include "device_programs/installer/journal.h"
#include "device_programs/installer/setup_process.h"
#include "device_programs/installer/work_folder.h"

namespace ce::installer {

class Transaction {
public:
    Transaction(WorkFolder work, Journal journal, const SetupProcess& setup);
    // The file steps hold on to the work folder and the journal.
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Writes the journal: from then on the transaction is rolled back or
    // finished, whatever happens to the installer.
    Expected<void> Begin();
    // Marks the call in the journal first: from then on a rollback also
    // takes back what the entry point may have done.
    Expected<long> Call(EntryPoint entry, bool previouslyInstalled = false);
    Expected<void> ApplyFiles();
    // Marks the commit, then finishes.
    Expected<void> Commit();

    // After the commit: the folders to prune, then the work folder.
    void Finish();
    // After a rollback that was not cleaned up.
    void Clean();
    // Marks what it takes back, puts every file back, then has the setup
    // library put back what its entry points changed (FilesAndSetup), each
    // entry point at most once however often the rollback is begun again;
    // marks it rolled back and lets the work folder go. A rollback begun
    // before goes on as it was begun. What could not be put back, each part
    // after "; ", to follow a message.
    std::string RollBack(TakeBack what);

private:
    WorkFolder work_;
    Journal journal_;
    const SetupProcess& setup_;
    FileTransaction files_;
};

// Finishes or rolls back what installers that died left; a note for each.
std::vector<std::string> Recover(const SetupProcess& setup);

} // namespace ce::installer
