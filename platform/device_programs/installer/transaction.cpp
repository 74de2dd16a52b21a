#include "device_programs/installer/transaction.h"

#include "device_programs/installer/change_steps.h"
#include "device_programs/installer/setup_library.h"

namespace ce::installer {
namespace {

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

Expected<void> Transaction::Begin()
{
    return WriteJournal(work_.Journal(), journal_);
}

Expected<long> Transaction::Call(EntryPoint entry, bool previouslyInstalled)
{
    CE_TRY(AppendMark(work_.Journal(), journal_, CallMark(EntryPointName(entry))));
    BeforeChange(std::string(EntryPointName(entry)) + " runs");
    return setup_.Call(StagedSetup(work_), entry, previouslyInstalled);
}

Expected<void> Transaction::ApplyFiles()
{
    return files_.Apply();
}

Expected<void> Transaction::Commit()
{
    CE_TRY(AppendMark(work_.Journal(), journal_, CommitMark()));
    Finish();
    return Done();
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

std::string Transaction::RollBack(TakeBack what)
{
    // A mark that cannot be written leaves the journal as it was: the next
    // installer takes back everything, as it would have anyway.
    if (journal_.rollBack)
        what = *journal_.rollBack;
    else
        AppendMark(work_.Journal(), journal_, RollBackMark(what));
    std::vector<std::string> trouble = files_.Undo();
    if (what == TakeBack::FilesAndSetup)
        for (const TakingBack& call : TakingBackCalls(journal_, work_)) {
            const char* name = EntryPointName(call.entry);
            if (const std::optional<bool> answered = journal_.Undone(name)) {
                if (!*answered)
                    break;
                continue;
            }
            // One that started and did not end may have done its part: it is
            // not run again, and the next goes on as after an answer.
            if (journal_.Undoing(name))
                continue;
            BeforeChange(std::string(name) + " runs");
            AppendMark(work_.Journal(), journal_, UndoMark(name), false);
            const Expected<long> answer = setup_.Call(call.library, call.entry, true);
            AppendMark(work_.Journal(), journal_, UndoneMark(name, answer.has_value()));
            if (!answer) {
                trouble.push_back("taking back the setup library's part: " + answer.error().message);
                break;
            }
        }
    AppendMark(work_.Journal(), journal_, RolledBackMark());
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
        Transaction transaction(std::move(work), *journal, setup);
        switch (journal->ending) {
        case Ending::Committed:
            transaction.Finish();
            notes.push_back(what + " was finished");
            break;
        case Ending::RolledBack:
            // Everything was put back, and what could not be was said then;
            // nothing runs again.
            transaction.Clean();
            break;
        case Ending::Open:
        case Ending::RollingBack:
            notes.push_back(what + " was rolled back" + transaction.RollBack(TakeBack::FilesAndSetup));
            break;
        }
    }
    return notes;
}

} // namespace ce::installer
