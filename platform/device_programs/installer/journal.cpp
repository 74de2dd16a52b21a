/*
 * Turns a journal into text and back, and keeps its file. The plan is written once and closed by a
 * hash of its lines; marks are then appended one line at a time, each synced. Apply turns marks
 * into the journal's state both when AppendMark has synced one and when ParseJournal replays a
 * file, so both follow the same rules. A fault in the plan makes the whole text no journal, while
 * a mark that cannot be read is passed over.
 */
#include "device_programs/installer/journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "base/text_convert.h"
#include "base/unique_fd.h"
#include "device_programs/installer/change_steps.h"
#include "device_programs/installer/durable_files.h"

namespace ce::installer {
namespace {

constexpr std::string_view kHeading = "ceinstall journal 1";
// A journal is small: one line for each file of a package, and a cabinet
// holds at most 65,535 files.
constexpr std::uintmax_t kMaxJournalBytes = 64u << 20;

// FNV-1a, multiplying modulo 2^64. Reading c as unsigned char keeps a byte such as 0xC3 from being
// sign-extended into the upper bits. The result is padded with zeros to 16 digits, so the buffer
// needs 17 with the closing zero.
std::string HashText(std::string_view text)
{
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001b3u;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016" PRIx64, hash);
    return hex;
}

const char* OperationName(Operation operation)
{
    switch (operation) {
    case Operation::Install:
        return "install";
    case Operation::Upgrade:
        return "upgrade";
    case Operation::Remove:
        return "remove";
    }
    return "";
}

// Splits at each tab and gives at least one field, so callers may read fields[0] unchecked. Empty
// fields are kept: "call" and a lone tab give "call" and "". The fields are views and live only as
// long as the text behind the line.
std::vector<std::string_view> Fields(std::string_view line)
{
    std::vector<std::string_view> fields;
    while (true) {
        const auto tab = line.find('\t');
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos)
            return fields;
        line = line.substr(tab + 1);
    }
}

// The words of the plan's lines, for writing and reading alike.
constexpr std::string_view kOperationWord = "operation";
constexpr std::string_view kPackageWord = "package";
constexpr std::string_view kFolderWord = "folder";
constexpr std::string_view kPutWord = "put";
constexpr std::string_view kDropWord = "drop";
constexpr std::string_view kPruneWord = "prune";
constexpr std::string_view kEndWord = "end";
constexpr std::string_view kNewWord = "new";
constexpr std::string_view kReplaceWord = "replace";

// The field is written as it stands, so a tab inside it starts another field when read; PlanText
// uses that to put new or replace after a put's path.
std::string Line(std::string_view word, std::string_view field)
{
    return std::string(word) + "\t" + std::string(field) + "\n";
}

bool ReadPlanLine(const std::vector<std::string_view>& fields, Journal& journal)
{
    const std::string_view word = fields[0];
    if (fields.size() == 2 && word == kOperationWord) {
        for (Operation operation : {Operation::Install, Operation::Upgrade, Operation::Remove})
            if (fields[1] == OperationName(operation)) {
                journal.operation = operation;
                return true;
            }
        return false;
    }
    if (fields.size() == 2 && word == kPackageWord) {
        journal.package = fields[1];
        return !journal.package.empty();
    }
    if (fields.size() == 2 && (word == kFolderWord || word == kDropWord || word == kPruneWord)) {
        // The order of the lines must be kept, since staged names go by position in the list.
        auto& list = word == kFolderWord ? journal.folders : word == kDropWord ? journal.drops : journal.prunes;
        list.push_back(ToUtf16(std::string(fields[1])));
        return true;
    }
    if (fields.size() == 3 && word == kPutWord && (fields[2] == kNewWord || fields[2] == kReplaceWord)) {
        journal.puts.push_back({ToUtf16(std::string(fields[1])), fields[2] == kReplaceWord});
        return true;
    }
    return false;
}

// Every kind of mark, one row each: its word, and what follows the word.
// Writing, reading and what a mark means to the journal all go by this
// table, so no kind can be written that is not read.
enum class Argument {
    None,       // the word alone
    EntryPoint, // an entry point's name
    TakeBack,   // files | files and setup
    Answer,     // an entry point's name and answered | failed
};

struct MarkKind {
    Mark::Kind kind;
    std::string_view word;
    Argument argument;
};

constexpr MarkKind kMarkKinds[] = {
    {Mark::Kind::Call, "call", Argument::EntryPoint},        {Mark::Kind::Commit, "commit", Argument::None},
    {Mark::Kind::RollBack, "roll back", Argument::TakeBack}, {Mark::Kind::Undo, "undo", Argument::EntryPoint},
    {Mark::Kind::Undone, "undone", Argument::Answer},        {Mark::Kind::RolledBack, "rolled back", Argument::None},
};
// RolledBack is the last kind, with value 5, so six rows are wanted. A new kind must come before
// it, or this count no longer covers them all.
static_assert(std::size(kMarkKinds) == static_cast<std::size_t>(Mark::Kind::RolledBack) + 1,
              "every kind of mark has its row");

// Together with the count above, this lets MarkText use a kind as an index into the table; a row
// out of place stops the build.
constexpr bool RowsInKindOrder()
{
    for (std::size_t i = 0; i < std::size(kMarkKinds); ++i)
        if (static_cast<std::size_t>(kMarkKinds[i].kind) != i)
            return false;
    return true;
}
static_assert(RowsInKindOrder(), "a mark's row is found by its kind");

constexpr std::string_view kFilesWord = "files";
constexpr std::string_view kFilesAndSetupWord = "files and setup";
constexpr std::string_view kAnsweredWord = "answered";
constexpr std::string_view kFailedWord = "failed";

// A failed undo of an entry point NAME becomes undone, tab, NAME, tab, failed and a newline. The
// newline matters, as ParseJournal drops a last line without one.
std::string MarkText(const Mark& mark)
{
    const MarkKind& row = kMarkKinds[static_cast<std::size_t>(mark.kind)];
    std::string text(row.word);
    switch (row.argument) {
    case Argument::None:
        break;
    case Argument::EntryPoint:
        text += "\t" + mark.entryPoint;
        break;
    case Argument::TakeBack:
        text += "\t" + std::string(mark.rollBack == TakeBack::Files ? kFilesWord : kFilesAndSetupWord);
        break;
    case Argument::Answer:
        text += "\t" + mark.entryPoint + "\t" + std::string(mark.answered ? kAnsweredWord : kFailedWord);
        break;
    }
    return text + "\n";
}

// A line after the plan; nothing for a line that is no mark.
std::optional<Mark> ReadMark(const std::vector<std::string_view>& fields)
{
    // The words differ from row to row, so once one matches, a wrong argument settles the matter
    // and no later row is tried. "roll back" is compared whole, since only tabs split a line.
    for (const MarkKind& row : kMarkKinds) {
        if (fields[0] != row.word)
            continue;
        Mark mark;
        mark.kind = row.kind;
        switch (row.argument) {
        case Argument::None:
            if (fields.size() == 1)
                return mark;
            break;
        case Argument::EntryPoint:
            if (fields.size() == 2 && !fields[1].empty()) {
                mark.entryPoint = fields[1];
                return mark;
            }
            break;
        case Argument::TakeBack:
            if (fields.size() == 2 && (fields[1] == kFilesWord || fields[1] == kFilesAndSetupWord)) {
                mark.rollBack = fields[1] == kFilesWord ? TakeBack::Files : TakeBack::FilesAndSetup;
                return mark;
            }
            break;
        case Argument::Answer:
            if (fields.size() == 3 && !fields[1].empty() && (fields[2] == kAnsweredWord || fields[2] == kFailedWord)) {
                mark.entryPoint = fields[1];
                mark.answered = fields[2] == kAnsweredWord;
                return mark;
            }
            break;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

// Marks count in the order written: a rollback, once any of its marks is
// there, outweighs a commit before it, since the installer that wrote the
// commit line did not see it synced and went on to take the work back.
void Apply(Journal& journal, const Mark& mark)
{
    switch (mark.kind) {
    case Mark::Kind::Call:
        journal.called.insert(mark.entryPoint);
        break;
    case Mark::Kind::Commit:
        journal.committed = true;
        // A commit changes the ending only while it is open. Commit and then undo goes from
        // Committed to RollingBack; undo and then commit stays RollingBack, though committed is
        // true in both.
        if (journal.ending == Ending::Open)
            journal.ending = Ending::Committed;
        break;
    case Mark::Kind::RollBack:
        // The first says what the rollback takes back.
        if (!journal.rollBack)
            journal.rollBack = mark.rollBack;
        // RolledBack is final: a mark read after it is still noted, but does not reopen the
        // rollback.
        if (journal.ending != Ending::RolledBack)
            journal.ending = Ending::RollingBack;
        break;
    case Mark::Kind::Undo:
        journal.undoing.insert(mark.entryPoint);
        if (journal.ending != Ending::RolledBack)
            journal.ending = Ending::RollingBack;
        break;
    case Mark::Kind::Undone:
        // The first outcome for an entry point stays; emplace does not replace it with a later
        // one.
        journal.undone.emplace(mark.entryPoint, mark.answered);
        if (journal.ending != Ending::RolledBack)
            journal.ending = Ending::RollingBack;
        break;
    case Mark::Kind::RolledBack:
        journal.rolledBack = true;
        journal.ending = Ending::RolledBack;
        break;
    }
}

} // namespace

// Nothing means no undone mark yet, true that the entry point answered, false that it failed.
// Testing the optional alone therefore does not tell success.
std::optional<bool> Journal::Undone(std::string_view entryPoint) const
{
    const auto found = undone.find(std::string(entryPoint));
    if (found == undone.end())
        return std::nullopt;
    return found->second;
}

Mark CallMark(std::string_view entryPoint)
{
    Mark mark;
    mark.kind = Mark::Kind::Call;
    mark.entryPoint = entryPoint;
    return mark;
}

Mark CommitMark()
{
    // Commit is the default kind of a Mark, so this depends on that default in the header.
    return Mark{};
}

Mark RollBackMark(TakeBack what)
{
    Mark mark;
    mark.kind = Mark::Kind::RollBack;
    mark.rollBack = what;
    return mark;
}

Mark UndoMark(std::string_view entryPoint)
{
    Mark mark;
    mark.kind = Mark::Kind::Undo;
    mark.entryPoint = entryPoint;
    return mark;
}

Mark UndoneMark(std::string_view entryPoint, bool answered)
{
    Mark mark;
    mark.kind = Mark::Kind::Undone;
    mark.entryPoint = entryPoint;
    mark.answered = answered;
    return mark;
}

Mark RolledBackMark()
{
    Mark mark;
    mark.kind = Mark::Kind::RolledBack;
    return mark;
}

std::string PlanText(const Journal& journal)
{
    std::string text = std::string(kHeading) + "\n";
    text += Line(kOperationWord, OperationName(journal.operation));
    text += Line(kPackageWord, journal.package);
    for (const auto& folder : journal.folders)
        text += Line(kFolderWord, ToUtf8(folder));
    for (const auto& put : journal.puts)
        text += Line(kPutWord, ToUtf8(put.target) + "\t" + std::string(put.replaces ? kReplaceWord : kNewWord));
    for (const auto& drop : journal.drops)
        text += Line(kDropWord, ToUtf8(drop));
    for (const auto& prune : journal.prunes)
        text += Line(kPruneWord, ToUtf8(prune));
    // The hash is computed before the line is added, so it covers the heading and the plan lines
    // with their newlines, but not the end line itself.
    text += Line(kEndWord, HashText(text));
    return text;
}

std::optional<Journal> ParseJournal(std::string_view text)
{
    Journal journal;
    bool planned = false;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto end = text.find('\n', at);
        if (end == std::string_view::npos)
            break; // a line cut short by a crash counts for nothing
        const std::string_view line = text.substr(at, end - at);
        const std::vector<std::string_view> fields = Fields(line);
        if (!planned) {
            // The offset of the line's first byte is in at, so 0 means the heading. That is 19
            // characters and a newline, so the next line starts at 20.
            if (at == 0) {
                if (line != kHeading)
                    return std::nullopt;
            } else if (fields[0] == kEndWord) {
                // The text before offset at is what PlanText had hashed when it added the end
                // line.
                if (fields.size() != 2 || fields[1] != HashText(text.substr(0, at)))
                    return std::nullopt;
                planned = true;
            } else if (!ReadPlanLine(fields, journal)) {
                return std::nullopt;
            }
        } else if (const std::optional<Mark> mark = ReadMark(fields)) {
            Apply(journal, *mark);
        }
        at = end + 1;
    }
    // A plan can match its hash and still name no package; that is refused too, as is empty text,
    // for which the loop never runs.
    if (!planned || journal.package.empty())
        return std::nullopt;
    return journal;
}

Expected<void> WriteJournal(const std::filesystem::path& file, const Journal& journal)
{
    const std::string text = PlanText(journal);
    BeforeChange("write the journal");
    CE_TRY(WriteNewFile(file, text));
    // Syncing a file does not by itself secure its name in the folder, so the folder is synced as
    // well.
    return SyncPath(file.parent_path());
}

Expected<void> AppendMark(const std::filesystem::path& file, Journal& journal, const Mark& mark, bool ownStep)
{
    const std::string line = MarkText(mark);
    if (ownStep) {
        // The step is named by the mark without its newline and with spaces for tabs, as in
        // "journal: call NAME".
        std::string step = line.substr(0, line.size() - 1);
        std::replace(step.begin(), step.end(), '\t', ' ');
        BeforeChange("journal: " + step);
    }
    // Without O_CREAT the journal must have been written already, and O_NOFOLLOW refuses a
    // symbolic link in its place.
    UniqueFd fd(open(file.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC));
    if (!fd)
        return Failure(Why(file, errno));
    ssize_t wrote;
    do {
        wrote = write(fd.Get(), line.data(), line.size());
    } while (wrote < 0 && errno == EINTR);
    // A short write sets no errno, so it is reported as a full disk.
    if (wrote != static_cast<ssize_t>(line.size()))
        return Failure(Why(file, wrote < 0 ? errno : ENOSPC));
    if (fsync(fd.Get()) != 0)
        return Failure(Why(file, errno));
    // Only a synced mark enters the journal in memory. After a failed sync the line may still be
    // in the file, so the file can say more than memory does.
    Apply(journal, mark);
    return Done();
}

std::optional<Journal> ReadJournal(const std::filesystem::path& file)
{
    std::error_code error;
    // The size is checked before anything is read, and a missing file ends here as well. The limit
    // of 67,108,864 bytes leaves about 1,024 bytes for each of 65,535 files.
    const auto size = std::filesystem::file_size(file, error);
    if (error || size > kMaxJournalBytes)
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ParseJournal(text);
}

} // namespace ce::installer
