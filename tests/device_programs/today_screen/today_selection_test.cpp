// The Today screen's keyboard selection over its lines: the date, the owner
// and the items.
#include "today_selection.h"

#include <gtest/gtest.h>

namespace ce::today {
namespace {

constexpr int kNone = LineSelection::kNone;

// A selection brought to `start` by Down presses from none.
LineSelection At(int start, int lines)
{
    LineSelection selection;
    for (int press = 0; press <= start; ++press)
        selection.Move(SelectionMove::Down, lines);
    return selection;
}

struct MoveCase {
    int start; // kNone: nothing chosen yet
    int lines;
    UINT key;
    bool shift;
    int selected;
    // What Move returns. Down on the last line stays there and gives false, while Tab wraps: from
    // 2 of 3 lines it goes to 0 and gives true.
    bool changed;
};

// Three lines: the date (0), the owner (1) and one item (2).
constexpr MoveCase kMoves[] = {
    {kNone, 3, VK_DOWN, false, 0, true}, {kNone, 3, VK_UP, false, 2, true},
    {kNone, 3, VK_TAB, false, 0, true},  {kNone, 3, VK_TAB, true, 2, true},
    {0, 3, VK_DOWN, false, 1, true},     {1, 3, VK_DOWN, false, 2, true},
    {2, 3, VK_DOWN, false, 2, false},    {2, 3, VK_UP, false, 1, true},
    {0, 3, VK_UP, false, 0, false},      {1, 3, VK_TAB, false, 2, true},
    {2, 3, VK_TAB, false, 0, true},      {0, 3, VK_TAB, true, 2, true},
    {2, 3, VK_TAB, true, 1, true},       {0, 2, VK_DOWN, false, 1, true},
    {1, 2, VK_DOWN, false, 1, false},    {kNone, 0, VK_DOWN, false, kNone, false},
};

TEST(TodaySelectionTest, KeysMoveAmongTheLines)
{
    for (const auto& row : kMoves) {
        SCOPED_TRACE(testing::Message() << "start " << row.start << ", " << row.lines << " lines, key " << row.key
                                        << (row.shift ? " with shift" : ""));
        LineSelection selection = row.start == kNone ? LineSelection{} : At(row.start, row.lines);
        // Stops here if the presses did not reach the start, so a failure below belongs to the
        // move under test.
        ASSERT_EQ(selection.Selected(), row.start);
        auto move = SelectionMoveFor(row.key, row.shift);
        ASSERT_TRUE(move.has_value());
        EXPECT_EQ(selection.Move(*move, row.lines), row.changed);
        EXPECT_EQ(selection.Selected(), row.selected);
    }
}

TEST(TodaySelectionTest, OtherKeysMoveNothing)
{
    for (UINT key : {UINT{VK_RETURN}, UINT{VK_SPACE}, UINT{VK_LEFT}, UINT{VK_ESCAPE}, UINT{'A'}})
        EXPECT_FALSE(SelectionMoveFor(key, false).has_value()) << key;
}

// `start` is chosen among five lines; `lines` is the count Fit is then given.
struct FitCase {
    int start;
    int lines;
    int selected;
};

TEST(TodaySelectionTest, ASelectionPastFewerLinesComesBackToTheLast)
{
    constexpr FitCase kFits[] = {{3, 3, 2}, {3, 5, 3}, {1, 2, 1}, {0, 0, kNone}, {kNone, 1, kNone}};
    for (const auto& row : kFits) {
        SCOPED_TRACE(testing::Message() << "start " << row.start << ", now " << row.lines << " lines");
        // Built with five lines, not row.lines: with three, Down would stop at 2 and Fit would
        // have nothing to correct.
        LineSelection selection = row.start == kNone ? LineSelection{} : At(row.start, 5);
        selection.Fit(row.lines);
        EXPECT_EQ(selection.Selected(), row.selected);
    }
}

} // namespace
} // namespace ce::today
