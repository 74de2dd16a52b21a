// The journal of one installation, upgrade or removal: everything the
// installer is about to change, written and synced before the first change,
// then a mark for each setup entry point about to run and, last, the commit.
// Until the commit a journal is rolled back; after it, finished.
//
//   ceinstall journal 1
//   operation<TAB>install | upgrade | remove
//   package<TAB>NAME
//   folder<TAB>DEVICE-PATH       a folder to make, parents first
//   put<TAB>DEVICE-PATH<TAB>new | replace
//                                the Nth put is staged as new.N; an earlier
//                                file is kept as old.N until the commit
//   drop<TAB>DEVICE-PATH         the Nth drop is moved aside as gone.N
//   prune<TAB>DEVICE-PATH        a folder removed after the commit when empty
//   end<TAB>HASH                 FNV-1a (64 bits, hex) of every byte before it
//   call<TAB>ENTRY-POINT         appended before the setup library's entry
//                                point runs
//   commit                       appended once every change is in place
//   roll back<TAB>files | files and setup
//                                appended when a rollback begins: what it
//                                takes back, so that a rollback cut short is
//                                finished the same way
//   undo<TAB>ENTRY-POINT         appended as an entry point that takes back
//                                the setup library's part starts, in the
//                                same step: it runs once at most
//   undone<TAB>ENTRY-POINT<TAB>answered | failed
//                                appended once it has ended
//   rolled back                  appended once the rollback is complete
//
// A line counts only when it is whole (ends with a newline) and exactly as
// written; a plan without its end line is no journal, since nothing was
// changed before the plan was synced. Every line is made and read here, the
// marks from one table of their kinds; they count in the order written
// (Ending).
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/expected.h"

namespace ce::installer {

enum class Operation { Install, Upgrade, Remove };

// What a rollback takes back: the files only, or also what the setup
// library's entry points did.
enum class TakeBack { Files, FilesAndSetup };

// Where the marks, in the order written, leave a transaction, and so what
// the next installer does with it.
enum class Ending {
    Open,        // neither committed nor rolled back: it is rolled back
    Committed,   // every change in place: it is finished
    RollingBack, // a rollback began (after a commit line too): it goes on
    RolledBack,  // the rollback ran to its end: only the work folder is left
};

struct JournalPut {
    std::u16string target;
    bool replaces = false; // an earlier file stands there
};

struct Journal {
    Operation operation = Operation::Install;
    std::string package;
    std::vector<std::u16string> folders;
    std::vector<JournalPut> puts;
    std::vector<std::u16string> drops;
    std::vector<std::u16string> prunes;
    // What the marks after the plan say.
    std::set<std::string> called;       // entry points, by name
    bool committed = false;             // a commit line is there
    std::optional<TakeBack> rollBack;   // begun, and what it takes back
    std::set<std::string> undoing;      // entry points that take back, started
    std::map<std::string, bool> undone; // ... and ended: whether they answered
    bool rolledBack = false;            // a rolled back line is there
    Ending ending = Ending::Open;

    // Committed, and no rollback after it.
    bool Committed() const { return ending == Ending::Committed; }
    bool Called(std::string_view entryPoint) const { return called.contains(std::string(entryPoint)); }
    bool Undoing(std::string_view entryPoint) const { return undoing.contains(std::string(entryPoint)); }
    // Whether an entry point that takes back ended, and answered.
    std::optional<bool> Undone(std::string_view entryPoint) const;
};

// One line after the plan.
struct Mark {
    enum class Kind { Call, Commit, RollBack, Undo, Undone, RolledBack };
    Kind kind = Kind::Commit;
    std::string entryPoint;              // Call, Undo and Undone
    TakeBack rollBack = TakeBack::Files; // RollBack
    bool answered = false;               // Undone
};
Mark CallMark(std::string_view entryPoint);
Mark CommitMark();
Mark RollBackMark(TakeBack what);
Mark UndoMark(std::string_view entryPoint);
Mark UndoneMark(std::string_view entryPoint, bool answered);
Mark RolledBackMark();

// The plan as written: every line up to and including the end line.
std::string PlanText(const Journal& journal);
// A journal from its text; nothing when the plan is not whole.
std::optional<Journal> ParseJournal(std::string_view text);

// Writes the plan into a new file and syncs it and its folder.
Expected<void> WriteJournal(const std::filesystem::path& file, const Journal& journal);
// Appends a mark to the journal's file and syncs it; then the journal says
// it too. Each mark is a step of its own (change_steps.h), unless it belongs
// to the step just counted, so that no kill falls between the two.
Expected<void> AppendMark(const std::filesystem::path& file, Journal& journal, const Mark& mark, bool ownStep = true);
// The journal in a file; nothing when there is none or it is not whole.
std::optional<Journal> ReadJournal(const std::filesystem::path& file);

} // namespace ce::installer
