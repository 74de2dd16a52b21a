// The journal's text: a plan counts only whole, up to its end line and its
// hash; marks after it count only when whole.
#include <gtest/gtest.h>

#include "device_programs/installer/journal.h"

namespace {

using ce::installer::Journal;
using ce::installer::Operation;
using ce::installer::ParseJournal;
using ce::installer::PlanText;

// Each list has at least one entry and the two puts differ in their replaces flag, so a field lost
// or swapped on the way through the text shows in the comparison.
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

void ExpectSamePlan(const Journal& read, const Journal& written)
{
    EXPECT_EQ(read.operation, written.operation);
    EXPECT_EQ(read.package, written.package);
    EXPECT_EQ(read.folders, written.folders);
    // The sizes must agree before the loop, which indexes both lists by the length of the first. A
    // failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(read.puts.size(), written.puts.size());
    for (std::size_t i = 0; i < read.puts.size(); ++i) {
        EXPECT_EQ(read.puts[i].target, written.puts[i].target);
        EXPECT_EQ(read.puts[i].replaces, written.puts[i].replaces);
    }
    EXPECT_EQ(read.drops, written.drops);
    EXPECT_EQ(read.prunes, written.prunes);
}

TEST(Journal, APlanReadsBackOnlyWhole)
{
    const Journal written = Upgrade();
    const std::string plan = PlanText(written);
    const auto read = ParseJournal(plan);
    ASSERT_TRUE(read.has_value());
    ExpectSamePlan(*read, written);
    // Nothing follows the plan here, and a plan alone is not a commit.
    EXPECT_FALSE(read->Committed());

    // Cut short anywhere, as a crash during its one write leaves it.
    for (std::size_t length = 0; length < plan.size(); ++length)
        EXPECT_FALSE(ParseJournal(plan.substr(0, length)).has_value()) << length;
    // Any byte changed, as a damaged disk block leaves it.
    for (std::size_t at = 0; at < plan.size(); ++at) {
        std::string damaged = plan;
        // Flipping one bit makes the byte differ whatever it was: 'T' (0x54) becomes 't' (0x74),
        // and a newline (0x0A) becomes '*' (0x2A).
        damaged[at] = static_cast<char>(damaged[at] ^ 0x20);
        EXPECT_FALSE(ParseJournal(damaged).has_value()) << at;
    }
}

TEST(Journal, MarksCountWhenWhole)
{
    const std::string plan = PlanText(Upgrade());
    struct Case {
        const char* marks;
        bool calledInit;
        bool calledExit;
        bool committed;
    };
    // A mark without its newline is ignored, yet the plan and the marks before it still count:
    // "commi" leaves both calls true and committed false. "committed" is a whole line but a
    // different word, so it commits nothing. The last case shows that a commit needs no calls
    // before it.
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
        // An unfinished or unknown mark must not make the plan itself unreadable, so every case
        // has to parse.
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->Called("Install_Init"), c.calledInit);
        EXPECT_EQ(read->Called("Install_Exit"), c.calledExit);
        EXPECT_EQ(read->Committed(), c.committed);
    }
}

} // namespace
