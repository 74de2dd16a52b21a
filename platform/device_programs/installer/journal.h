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
//
// A line counts only when it is whole (ends with a newline) and exactly as
// written; a plan without its end line is no journal, since nothing was
// changed before the plan was synced.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace ce::installer {

enum class Operation { Install, Upgrade, Remove };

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
    // Appended marks: the entry points called and "commit".
    std::set<std::string> marks;

    bool Committed() const { return marks.contains(kCommit); }
    bool Called(std::string_view entryPoint) const { return marks.contains("call\t" + std::string(entryPoint)); }

    static constexpr const char* kCommit = "commit";
};

// The plan as written: every line up to and including the end line.
std::string PlanText(const Journal& journal);
// A journal from its text; nothing when the plan is not whole.
std::optional<Journal> ParseJournal(std::string_view text);

// Writes the plan into a new file and syncs it and its folder.
std::optional<std::string> WriteJournal(const std::filesystem::path& file, const Journal& journal);
// Appends a mark and syncs it.
std::optional<std::string> AppendMark(const std::filesystem::path& file, std::string_view mark);
std::string CallMark(std::string_view entryPoint);
// The journal in a file; nothing when there is none or it is not whole.
std::optional<Journal> ReadJournal(const std::filesystem::path& file);

} // namespace ce::installer
