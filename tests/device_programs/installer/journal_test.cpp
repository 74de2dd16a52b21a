// The journal's text: a plan counts only whole, up to its end line and its
// hash; marks after it count only when whole, and read back as written.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <tuple>

#include "device_programs/installer/journal.h"

namespace {

using ce::installer::Journal;
using ce::installer::Operation;
using ce::installer::ParseJournal;
using ce::installer::PlanText;
using ce::installer::TakeBack;
namespace fs = std::filesystem;

// The plan the tests below start from. Each list has an entry and the two puts differ in their
// second field, so a reader that loses a list or always gives the same flag is caught. It carries
// no marks: the tests add those as text or through AppendMark.
Journal Upgrade()
{
    Journal journal;
    journal.operation = Operation::Upgrade;
    journal.package = "Tallyport";
    journal.folders = {u"\\Windows\\Fresh"};
    journal.puts = {{u"\\Windows\\Tallyport.exe", true}, {u"\\Windows\\Fresh\\New.txt", false}};
    journal.drops = {u"\\Windows\\Data\\Old.txt"};
    journal.prunes = {u"\\Windows\\Data"};
    return journal;
}

// Compares only what the plan holds. The marks are left to each test, so this can also be called
// on a journal that has already moved on. It returns void, as ASSERT_EQ needs, and a failed
// ASSERT_EQ ends only this function, not the test calling it.
void ExpectSamePlan(const Journal& read, const Journal& written)
{
    EXPECT_EQ(read.operation, written.operation);
    EXPECT_EQ(read.package, written.package);
    EXPECT_EQ(read.folders, written.folders);
    // Has to stop here on a difference: the loop counts by the size of read.puts and would index
    // past the end of written.puts if more came back than were written.
    ASSERT_EQ(read.puts.size(), written.puts.size());
    for (std::size_t i = 0; i < read.puts.size(); ++i) {
        EXPECT_EQ(read.puts[i].target, written.puts[i].target);
        EXPECT_EQ(read.puts[i].replaces, written.puts[i].replaces);
    }
    EXPECT_EQ(read.drops, written.drops);
    EXPECT_EQ(read.prunes, written.prunes);
}

// The cuts run from the empty text to one byte short of the whole, so even a plan that lacks only
// its last byte must be refused.
TEST(Journal, APlanReadsBackOnlyWhole)
{
    const Journal written = Upgrade();
    const std::string plan = PlanText(written);
    const auto read = ParseJournal(plan);
    ASSERT_TRUE(read.has_value());
    ExpectSamePlan(*read, written);
    // A plan alone says what is to be done, not that it was done, so without a commit mark it does
    // not count as committed.
    EXPECT_FALSE(read->Committed());

    // Cut short anywhere, as a crash during its one write leaves it.
    for (std::size_t length = 0; length < plan.size(); ++length)
        EXPECT_FALSE(ParseJournal(plan.substr(0, length)).has_value()) << length;
    // Any byte changed, as a damaged disk block leaves it.
    for (std::size_t at = 0; at < plan.size(); ++at) {
        // A fresh copy for each position, so that exactly one byte differs from the plan.
        std::string damaged = plan;
        // Flipping one bit always gives a different byte: 'T' (0x54) becomes 't' (0x74), a tab
        // (0x09) becomes ')' (0x29). Letters change only their case, so a reader that ignored case
        // anywhere, even in the end line or the hash, would fail here.
        damaged[at] = static_cast<char>(damaged[at] ^ 0x20);
        EXPECT_FALSE(ParseJournal(damaged).has_value()) << at;
    }
}

// A mark cut short is passed over without spoiling the plan or the whole marks before it, so
// ParseJournal must still return a journal in every case.
TEST(Journal, MarksCountWhenWhole)
{
    const std::string plan = PlanText(Upgrade());
    struct Case {
        const char* marks;
        bool calledInit;
        bool calledExit;
        bool committed;
    };
    // The newline is what makes a mark whole: "commi" at the end of the text is a mark cut short.
    // "committed" does have its newline but is another word, so matching only the beginning of a
    // line would be wrong. The last case shows that a commit counts without any call before it.
    const Case cases[] = {
        {"", false, false, false},
        {"call\tInstall_Init\n", true, false, false},
        {"call\tInstall_Init\ncall\tInstall_Ex", true, false, false},
        {"call\tInstall_Init\ncall\tInstall_Exit\ncommit\n", true, true, true},
        {"call\tInstall_Init\ncall\tInstall_Exit\ncommi", true, true, false},
        {"call\tInstall_Init\ncall\tInstall_Exit\ncommitted\n", true, true, false},
        {"commit\n", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.marks);
        const auto read = ParseJournal(plan + c.marks);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->Called("Install_Init"), c.calledInit);
        EXPECT_EQ(read->Called("Install_Exit"), c.calledExit);
        EXPECT_EQ(read->Committed(), c.committed);
    }
}

// What a rollback's marks say, read back: whether it began and what it
// takes back, which entry points that take back started and ended, and its
// end.
TEST(Journal, ARollbackReadsBackAsFarAsItCame)
{
    // The call mark stands before every case, so each one also checks that rollback marks leave
    // the earlier call as it was.
    const std::string plan = PlanText(Upgrade()) + "call\tInstall_Init\n";
    struct Case {
        const char* marks;
        // Empty until a whole mark with a known scope is read; both "files and set" without its
        // newline and the unknown "everything" leave it empty.
        std::optional<TakeBack> begun;
        bool initUndoing;               // the installed version's Install_Init started
        std::optional<bool> initUndone; // ... and ended, answering or not
        std::optional<bool> exitUndone;
        bool rolledBack;
    };
    // An undone mark needs its outcome as well as its newline: "undone\tInstall_Init\n" leaves
    // initUndone empty, just as the cut "answe" does, while the undo mark before it still counts.
    // So an entry point that started but has no known end stays apart from one that failed.
    const Case cases[] = {
        {"", std::nullopt, false, std::nullopt, std::nullopt, false},
        {"roll back\tfiles\n", TakeBack::Files, false, std::nullopt, std::nullopt, false},
        {"roll back\tfiles and setup\n", TakeBack::FilesAndSetup, false, std::nullopt, std::nullopt, false},
        {"roll back\tfiles and set", std::nullopt, false, std::nullopt, std::nullopt, false},
        {"roll back\teverything\n", std::nullopt, false, std::nullopt, std::nullopt, false},
        {"roll back\tfiles and setup\nundo\tInstall_Init\n", TakeBack::FilesAndSetup, true, std::nullopt, std::nullopt,
         false},
        {"roll back\tfiles and setup\nundo\tInstall_In", TakeBack::FilesAndSetup, false, std::nullopt, std::nullopt,
         false},
        {"roll back\tfiles and setup\nundo\tInstall_Init\nundone\tInstall_Init\tanswered\n", TakeBack::FilesAndSetup,
         true, true, std::nullopt, false},
        {"roll back\tfiles and setup\nundo\tInstall_Init\nundone\tInstall_Init\tfailed\n", TakeBack::FilesAndSetup,
         true, false, std::nullopt, false},
        {"roll back\tfiles and setup\nundo\tInstall_Init\nundone\tInstall_Init\tanswe", TakeBack::FilesAndSetup, true,
         std::nullopt, std::nullopt, false},
        {"roll back\tfiles and setup\nundo\tInstall_Init\nundone\tInstall_Init\n", TakeBack::FilesAndSetup, true,
         std::nullopt, std::nullopt, false},
        {"roll back\tfiles and setup\nundo\tInstall_Init\nundone\tInstall_Init\tanswered\nundo\tInstall_Exit\n"
         "undone\tInstall_Exit\tanswered\nrolled back\n",
         TakeBack::FilesAndSetup, true, true, true, true},
        {"roll back\tfiles and setup\nrolled bac", TakeBack::FilesAndSetup, false, std::nullopt, std::nullopt, false},
        // The first rollback mark says what the rollback takes back.
        {"roll back\tfiles\nroll back\tfiles and setup\nrolled back\n", TakeBack::Files, false, std::nullopt,
         std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.marks);
        const auto read = ParseJournal(plan + c.marks);
        ASSERT_TRUE(read.has_value());
        EXPECT_TRUE(read->Called("Install_Init"));
        EXPECT_FALSE(read->Committed());
        EXPECT_EQ(read->rollBack, c.begun);
        EXPECT_EQ(read->Undoing("Install_Init"), c.initUndoing);
        // The comparison is between optionals, so an empty one does not equal false: "no end
        // recorded" cannot pass for "ended without answering".
        EXPECT_EQ(read->Undone("Install_Init"), c.initUndone);
        EXPECT_EQ(read->Undone("Install_Exit"), c.exitUndone);
        EXPECT_EQ(read->rolledBack, c.rolledBack);
    }
}

// Each mark written reads back as the journal said it after the write.
TEST(Journal, EveryMarkWrittenReadsBack)
{
    // The process id in the name keeps test runs going on at the same time from sharing a file.
    const fs::path file = fs::temp_directory_path() / ("ceinstall-journal-" + std::to_string(getpid()));
    fs::remove(file);
    Journal written = Upgrade();
    // The plan must be in the file first, since AppendMark only adds to it and ReadJournal accepts
    // no marks without a whole plan.
    const ce::Expected<void> done = ce::installer::WriteJournal(file, written);
    ASSERT_TRUE(done) << done.Why();
    // Both outcomes of an undone mark are written, and the one for Install_Exit has no undo mark
    // before it, so it must be read on its own.
    const ce::installer::Mark marks[] = {
        ce::installer::CallMark("Install_Init"),          ce::installer::RollBackMark(TakeBack::FilesAndSetup),
        ce::installer::UndoMark("Install_Init"),          ce::installer::UndoneMark("Install_Init", true),
        ce::installer::UndoneMark("Install_Exit", false), ce::installer::RolledBackMark(),
    };
    for (const ce::installer::Mark& mark : marks) {
        // Adds the mark to the file and brings the journal in memory up to date; the comparisons
        // below hold the two against each other after every mark, not just at the end.
        const ce::Expected<void> appended = ce::installer::AppendMark(file, written, mark);
        ASSERT_TRUE(appended) << appended.Why();
        const auto read = ce::installer::ReadJournal(file);
        ASSERT_TRUE(read.has_value());
        ExpectSamePlan(*read, written);
        EXPECT_EQ(read->called, written.called);
        EXPECT_EQ(read->rollBack, written.rollBack);
        EXPECT_EQ(read->undoing, written.undoing);
        EXPECT_EQ(read->undone, written.undone);
        EXPECT_EQ(read->rolledBack, written.rolledBack);
    }
    // The loop would also pass if neither the file nor the journal in memory ever changed; these
    // two checks show that the marks took effect.
    EXPECT_TRUE(written.rolledBack);
    EXPECT_EQ(written.Undone("Install_Exit"), std::optional<bool>(false));
    fs::remove(file);
}

// Marks count in the order written: a rollback begun after a commit line
// (whose sync the installer did not see) outweighs it, and the rollback's
// end is final.
TEST(Journal, TheEndingFollowsTheMarksInTheirOrder)
{
    using ce::installer::Ending;
    // Both calls are already noted, yet without a further mark the ending is Open: finished calls
    // do not stand for a commit.
    const std::string plan = PlanText(Upgrade()) + "call\tInstall_Init\ncall\tInstall_Exit\n";
    struct Case {
        const char* marks;
        Ending ending;
    };
    // The same two marks end differently by their order: a commit followed by "roll back" gives
    // RollingBack, while a commit after "rolled back" changes nothing and the ending stays
    // RolledBack.
    const Case cases[] = {
        {"", Ending::Open},
        {"commit\n", Ending::Committed},
        {"roll back\tfiles\n", Ending::RollingBack},
        {"roll back\tfiles\nrolled back\n", Ending::RolledBack},
        {"commit\nroll back\tfiles and setup\n", Ending::RollingBack},
        {"commit\nroll back\tfiles and setup\nundo\tInstall_Init\n", Ending::RollingBack},
        {"commit\nroll back\tfiles and setup\nrolled back\n", Ending::RolledBack},
        // The rollback's own mark could not be written, its later ones could.
        {"commit\nundo\tInstall_Init\n", Ending::RollingBack},
        {"commit\nrolled back\n", Ending::RolledBack},
        {"roll back\tfiles\nrolled back\ncommit\n", Ending::RolledBack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.marks);
        const auto read = ParseJournal(plan + c.marks);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->ending, c.ending);
        // Committed() has to agree with the ending, so it must turn false again once a rollback
        // follows the commit.
        EXPECT_EQ(read->Committed(), c.ending == Ending::Committed);
    }
}

// Every kind of mark, written, reads back and changes what the journal
// says: none is written that the reader passes over.
TEST(Journal, EveryKindOfMarkIsRead)
{
    using Kind = ce::installer::Mark::Kind;
    const fs::path file = fs::temp_directory_path() / ("ceinstall-kinds-" + std::to_string(getpid()));
    // Relies on the kinds being numbered from 0 without gaps and on RolledBack being the last. A
    // kind added after it would not be tried until this bound is moved.
    for (int value = 0; value <= static_cast<int>(Kind::RolledBack); ++value) {
        SCOPED_TRACE(value);
        ce::installer::Mark mark;
        mark.kind = static_cast<Kind>(value);
        // Every field is filled whatever the kind, so whichever ones a kind uses have a value to
        // write.
        mark.entryPoint = "Install_Init";
        mark.rollBack = TakeBack::FilesAndSetup;
        mark.answered = true;
        // Each kind starts from a new file and a new journal, so its effect is seen alone and not
        // hidden by an earlier mark.
        fs::remove(file);
        Journal written = Upgrade();
        const ce::Expected<void> done = ce::installer::WriteJournal(file, written);
        ASSERT_TRUE(done) << done.Why();
        const auto before = ce::installer::ReadJournal(file);
        ASSERT_TRUE(before.has_value());
        const ce::Expected<void> appended = ce::installer::AppendMark(file, written, mark);
        ASSERT_TRUE(appended) << appended.Why();
        const auto read = ce::installer::ReadJournal(file);
        ASSERT_TRUE(read.has_value());
        // Gathers all that marks can change into one value to compare; the plan's own fields are
        // left out because a mark does not alter them.
        const auto said = [](const Journal& journal) {
            return std::tuple(journal.called, journal.committed, journal.rollBack, journal.undoing, journal.undone,
                              journal.rolledBack, journal.ending);
        };
        EXPECT_EQ(said(*read), said(written)) << "read back as written";
        // Equality with the journal in memory is not enough, as both could have ignored the mark.
        // Differing from the state read before the append proves that it was taken in.
        EXPECT_NE(said(*read), said(*before)) << "the mark is read, not passed over";
    }
    fs::remove(file);
}

} // namespace
