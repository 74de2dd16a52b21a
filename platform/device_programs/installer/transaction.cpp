/*
 * Carries one operation through its journal, so that another installer can settle it after a
 * crash. Begin comes first, then Call and ApplyFiles as needed, and finally Commit or RollBack.
 * Each mark reaches the journal file before the step it covers, and the copy in memory is kept in
 * step for TakeBack. Recover rebuilds a Transaction from each leftover journal and ends it
 * according to its marks.
 */
#include "device_programs/installer/transaction.h"

#include "device_programs/installer/setup_library.h"

namespace ce::installer {
namespace {

constexpr char kRolledBack[] = "rolled back";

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

} // namespace

Transaction::Transaction(WorkFolder work, Journal journal, const SetupProcess& setup)
    : work_(std::move(work)), journal_(std::move(journal)), setup_(setup), files_(work_, journal_)
{}

std::optional<std::string> Transaction::Begin()
{
    return WriteJournal(work_.Journal(), journal_);
}

EntryOutcome Transaction::Call(EntryPoint entry, bool previouslyInstalled)
{
    // If the mark cannot be written the entry point is not run, since a later rollback would not
    // know of it.
    if (auto failed = AppendMark(work_.Journal(), CallMark(EntryPointName(entry)))) {
        EntryOutcome outcome;
        outcome.failure = *failed;
        return outcome;
    }
    journal_.marks.insert(CallMark(EntryPointName(entry)));
    return setup_.Call(StagedSetup(work_), entry, previouslyInstalled);
}

std::optional<std::string> Transaction::ApplyFiles()
{
    return files_.Apply();
}

std::optional<std::string> Transaction::Commit()
{
    if (auto failed = AppendMark(work_.Journal(), Journal::kCommit))
        return failed;
    journal_.marks.insert(Journal::kCommit);
    Finish();
    return std::nullopt;
}

void Transaction::Finish()
{
    // Pruning precedes removal because the journal goes with the work folder; after a crash in
    // between, Recover can finish again.
    files_.Prune();
    work_.Remove();
}

void Transaction::Clean()
{
    work_.Remove();
}

std::string Transaction::RollBack(bool compensate)
{
    // Files go back first, as TakeBack may load the recorded library.
    std::vector<std::string> trouble = files_.Undo();
    if (compensate)
        for (std::string& failure : TakeBack(setup_, journal_, work_))
            trouble.push_back(std::move(failure));
    // Tells Recover that only the cleaning up is left, so the entry points are not run a second
    // time.
    AppendMark(work_.Journal(), kRolledBack);
    work_.Remove();
    std::string text;
    for (const std::string& part : trouble)
        text += "; " + part;
    return text;
}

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
        // The journal was read before this line because the work folder is moved from here.
        Transaction transaction(std::move(work), *journal, setup);
        if (journal->Committed()) {
            transaction.Finish();
            notes.push_back(what + " was finished");
        } else if (journal->marks.contains(kRolledBack)) {
            transaction.Clean();
        } else {
            notes.push_back(what + " was rolled back" + transaction.RollBack(true));
        }
    }
    return notes;
}

} // namespace ce::installer
