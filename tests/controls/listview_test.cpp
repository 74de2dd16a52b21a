/*
 * Exercises a report-style list view inside the viewer-like dialog: its cell storage, taps, keys,
 * wheel, check boxes, scroll bars and repainting. The helpers wrap the list messages and repeat
 * the viewer's way of refreshing, which overwrites rows in place, appends what is new and trims
 * the rest. Input is posted or sent to the list, and the outcome is read from the list itself,
 * from its pixels and from the shared record of notifications. Selecting and filling notify as
 * well, so tests that judge the record clear it just before the step they examine.
 */
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/settable_clock.h"
#include "common_controls_fixture.h"
#include "support/keyboard.h"
#include "windows/key_state.h"

namespace common_controls_test {
namespace {

// A fixed moment for the tests that stand the clock still.
const ce::WallTime kStandingClock = std::chrono::sys_days(std::chrono::year(2027) / 1 / 1);

using Row = std::vector<std::u16string>;

// The widths add up to 470 px, more than the list is wide, and the sideways scrolling tests need
// that overflow.
const int kWidths[] = {90, 70, 80, 90, 60, 80};

// Creates the six columns in order, each bound to the sub-item of its own index. The list must
// have them before cells beyond the first are written.
void AddColumns(HWND list)
{
    const char16_t* titles[] = {u"Rem Address", u"Rem Port", u"HostName", u"Loc Address", u"Loc Port", u"Status"};
    for (int i = 0; i < 6; ++i) {
        LVCOLUMN column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
        column.fmt = LVCFMT_LEFT;
        column.cx = kWidths[i];
        // The structure serves for reading and writing, so its text pointer is not const; an
        // insertion only reads through it.
        column.pszText = const_cast<LPWSTR>(titles[i]);
        column.iSubItem = i;
        SendMessage(list, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
    }
}

// Changes one bit and keeps the other extended styles. A mask of 0 in the set message means that
// the whole value is taken, which is why the current style is read first.
void SetFullRow(HWND list, bool on)
{
    LRESULT style = SendMessage(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0);
    style = on ? (style | LVS_EX_FULLROWSELECT) : (style & ~LVS_EX_FULLROWSELECT);
    SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, style);
}

// A null pointer is passed on as a null text, which empties the cell. The row travels in wParam,
// so the item names only the sub-item.
void SetCell(HWND list, int row, int cell, const std::u16string* text)
{
    LVITEM item{};
    item.iSubItem = cell;
    item.pszText = text ? const_cast<LPWSTR>(text->c_str()) : nullptr;
    SendMessage(list, LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
}

// The viewer's row write: overwrite in place, or append at the end.
void PutRow(HWND list, int index, const Row& cells)
{
    int count = static_cast<int>(SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
    int row = index;
    // An index at or past the end appends at the count, wherever it points, so rows stay without
    // gaps.
    if (index >= count) {
        LVITEM item{};
        item.mask = LVIF_TEXT;
        item.iItem = count;
        item.pszText = const_cast<LPWSTR>(cells[0].c_str());
        row = static_cast<int>(SendMessage(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    }
    // The insertion has already written cell 0, so an appended row goes on from cell 1 while an
    // overwritten one starts from 0.
    for (std::size_t cell = index >= count ? 1 : 0; cell < cells.size(); ++cell)
        SetCell(list, row, static_cast<int>(cell), &cells[cell]);
}

// Deletes from the end, so the rows that stay keep their indices, and with them the selection.
// Nothing happens when there are no more than `keep` rows.
void TrimRows(HWND list, int keep)
{
    for (int count = static_cast<int>(SendMessage(list, LVM_GETITEMCOUNT, 0, 0)); count > keep; --count)
        SendMessage(list, LVM_DELETEITEM, count - 1, 0);
}

// Names the row and the cell in the text, so a misplaced cell shows: row 1, cell 2 with the tag
// u"row" reads u"row 1.2". Only the last digit of the row is used, so rows 7 and 17 are alike.
Row MakeRow(int index, const char16_t* tag)
{
    Row row;
    for (int cell = 0; cell < 6; ++cell)
        row.push_back(std::u16string(tag) + u" " + std::u16string(1, static_cast<char16_t>(u'0' + index % 10)) + u"." +
                      std::u16string(1, static_cast<char16_t>(u'0' + cell)));
    return row;
}

// A whole refresh: rows already there are overwritten, missing ones appended, surplus ones
// trimmed. On an empty list it simply fills it.
void Fill(HWND list, int rows, const char16_t* tag)
{
    for (int i = 0; i < rows; ++i)
        PutRow(list, i, MakeRow(i, tag));
    TrimRows(list, rows);
}

// Returns as many units as the message reports, so a wrong count brings in the # filling or cuts
// the text. The limit includes the terminator; the default reads up to 255 units.
std::u16string CellText(HWND list, int row, int cell, int limit = 256)
{
    std::u16string buffer(static_cast<std::size_t>(std::max(limit, 1)), u'#');
    LVITEM item{};
    item.iSubItem = cell;
    item.pszText = buffer.data();
    item.cchTextMax = limit;
    auto count = SendMessage(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
    return buffer.substr(0, static_cast<std::size_t>(count));
}

RECT ItemRect(HWND list, int row)
{
    // The left member is input as well as output: it says which part of the item is wanted before
    // the message overwrites it.
    RECT rect{LVIR_BOUNDS, 0, 0, 0};
    SendMessage(list, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&rect));
    return rect;
}

// Sets the selected and focused states and then the selection mark, which is separate and which
// the viewer reads. The state change notifies the parent, so the record is no longer empty after
// this.
void Select(HWND list, int row)
{
    LVITEM item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = item.stateMask;
    SendMessage(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
    SendMessage(list, LVM_SETSELECTIONMARK, 0, row);
}

bool IsSelected(HWND list, int row)
{
    return SendMessage(list, LVM_GETITEMSTATE, row, LVIS_SELECTED) != 0;
}

class ListViewTest : public CommonControlsTest {
protected:
    // The base creates the dialog and its list, so it has to run first. Tests then start with six
    // columns, no rows and full-row selection, which the label-only cases turn off again.
    void SetUp() override
    {
        CommonControlsTest::SetUp();
        AddColumns(list);
        SetFullRow(list, true);
    }
};

// --- the viewer's refresh pattern ----------------------------------------------

struct RefreshCase {
    // A refresh from one row count to another. The mark expected afterwards is the selected index
    // if that row still exists, else -1.
    const char* name;
    int before;
    int after;
    int selected; // row selected before the refresh; -1 none
    LRESULT mark; // selection mark after it
};

class Refresh : public ListViewTest, public ::testing::WithParamInterface<RefreshCase> {};

TEST_P(Refresh, LeavesExactlyTheNewRowsAndKeepsTheSelectionByIndex)
{
    const RefreshCase& c = GetParam();
    Fill(list, c.before, u"old");
    if (c.selected >= 0)
        Select(list, c.selected);
    // Fills the same list a second time without clearing it, so the rows common to both keep their
    // state and only their texts change.
    Fill(list, c.after, u"new");

    ASSERT_EQ(SendMessage(list, LVM_GETITEMCOUNT, 0, 0), c.after);
    for (int row = 0; row < c.after; ++row)
        for (int cell = 0; cell < 6; ++cell)
            EXPECT_EQ(CellText(list, row, cell), MakeRow(row, u"new")[static_cast<std::size_t>(cell)]);
    EXPECT_EQ(SendMessage(list, LVM_GETSELECTIONMARK, 0, 0), c.mark);
    if (c.mark >= 0) {
        EXPECT_TRUE(IsSelected(list, static_cast<int>(c.mark)));
    }
    // A search from -1 begins at the first row and returns -1 when nothing is selected, so the
    // same expected number covers both outcomes.
    EXPECT_EQ(SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), c.mark);
}

// Going from 10 rows to 4 keeps a selection on row 2, but deletes row 6 and its selection with it.
INSTANTIATE_TEST_SUITE_P(ListView, Refresh,
                         ::testing::Values(RefreshCase{"FirstFillAppends", 0, 3, -1, -1},
                                           RefreshCase{"SameCountOverwrites", 5, 5, 2, 2},
                                           RefreshCase{"ShorterTrimsTheEnd", 10, 4, 2, 2},
                                           RefreshCase{"TrimmingTheSelectedRowDropsIt", 10, 4, 6, -1},
                                           RefreshCase{"EmptyTableEmptiesTheList", 4, 0, 1, -1},
                                           RefreshCase{"LongerAppendsAfterTheOld", 2, 7, 1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ListViewTest, InsertionsLandWhereAskedAndANullTextIsEmpty)
{
    LVCOLUMN first{};
    first.mask = LVCF_TEXT | LVCF_WIDTH;
    first.pszText = const_cast<LPWSTR>(u"First");
    first.cx = 33;
    // The result is the new column's index. Inserting at 0 pushes the others to the right, widths
    // included, as the next two lines check.
    EXPECT_EQ(SendMessage(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&first)), 0);
    EXPECT_EQ(SendMessage(list, LVM_GETCOLUMNWIDTH, 0, 0), 33);
    EXPECT_EQ(SendMessage(list, LVM_GETCOLUMNWIDTH, 1, 0), kWidths[0]) << "the old column 0 moved to 1";

    LVITEM item{};
    item.mask = LVIF_TEXT;
    item.pszText = const_cast<LPWSTR>(u"a");
    // An index past the end is cut back to the end, which in an empty list is 0.
    item.iItem = 99;
    EXPECT_EQ(SendMessage(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)), 0) << "clamped to the end";
    item.pszText = const_cast<LPWSTR>(u"b");
    item.iItem = 0;
    EXPECT_EQ(SendMessage(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)), 0);
    EXPECT_EQ(CellText(list, 0, 0), u"b");
    EXPECT_EQ(CellText(list, 1, 0), u"a");

    std::u16string text = u"port";
    SetCell(list, 1, 2, &text);
    EXPECT_EQ(CellText(list, 1, 2), u"port");
    // A null text is valid input here: the cell becomes empty and the call does not fail.
    SetCell(list, 1, 2, nullptr);
    EXPECT_EQ(CellText(list, 1, 2), u"");
}

// A row keeps its cells in one block: a cell of any length, set in any
// order, leaves its neighbours as they were.
TEST_F(ListViewTest, CellsOfAnyLengthSetInAnyOrderKeepTheirNeighbours)
{
    // Writes only cell 0, so the row exists while its other five cells have never been set.
    PutRow(list, 0, {u"a"});
    std::u16string far = u"far";
    // Cell 4 comes before cells 1 to 3, which must still read as empty.
    SetCell(list, 0, 4, &far);
    const std::u16string expectedFirst[] = {u"a", u"", u"", u"", u"far", u""};
    for (int cell = 0; cell < 6; ++cell)
        EXPECT_EQ(CellText(list, 0, cell), expectedFirst[cell]) << cell;

    std::u16string mid = u"mid";
    SetCell(list, 0, 2, &mid);
    // The cell shrinks from 70000 units to none and then grows to 40000, so its neighbours are
    // moved in both directions. The pair 0x7FFF and 0x8000 lies on either side of the largest
    // signed 16-bit number.
    for (std::size_t length : {std::size_t{70000}, std::size_t{0x8000}, std::size_t{0x7FFF}, std::size_t{1},
                               std::size_t{0}, std::size_t{40000}}) {
        const std::u16string text(length, u'w');
        SetCell(list, 0, 1, &text);
        const std::u16string expected[] = {u"a", text, u"mid", u"", u"far", u""};
        // The read limit of 80000 exceeds the longest text, so no cell is cut before it is
        // compared.
        for (int cell = 0; cell < 6; ++cell)
            EXPECT_EQ(CellText(list, 0, cell, 80000), expected[cell]) << "cell " << cell << ", length " << length;
    }

    // Forwards with gaps, each cell a new length, as a refresh goes along a
    // row: each write moves every cell after it.
    const std::u16string longer(40000, u'v'), shorter = u"s", none;
    // Cell 1 goes from 40000 units to one, cell 2 from three to 40000, cell 4 from u"far" to empty
    // and cell 5 from empty to one. Cell 3 is skipped and must stay empty.
    SetCell(list, 0, 1, &shorter);
    SetCell(list, 0, 2, &longer);
    SetCell(list, 0, 4, &none);
    SetCell(list, 0, 5, &shorter);
    const std::u16string expectedLast[] = {u"a", shorter, longer, u"", u"", shorter};
    for (int cell = 0; cell < 6; ++cell)
        EXPECT_EQ(CellText(list, 0, cell, 80000), expectedLast[cell]) << cell;
}

// Rows inserted and deleted in the middle move every cell with them, and a
// column added once rows exist gives each row a cell more.
TEST_F(ListViewTest, RowsMovingAndAColumnAddedLaterKeepEveryCell)
{
    Fill(list, 5, u"row");
    LVITEM item{};
    item.mask = LVIF_TEXT;
    item.iItem = 2;
    item.pszText = const_cast<LPWSTR>(u"inserted");
    // Inserted between old rows 1 and 2. Deleting row 0 afterwards moves every remaining row up by
    // one, so the new row ends at index 1.
    ASSERT_EQ(SendMessage(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)), 2);
    ASSERT_TRUE(SendMessage(list, LVM_DELETEITEM, 0, 0));
    // Now: old rows 1, the inserted one, old rows 2, 3, 4.
    const std::vector<Row> expected = {MakeRow(1, u"row"), Row{u"inserted", u"", u"", u"", u"", u""},
                                       MakeRow(2, u"row"), MakeRow(3, u"row"), MakeRow(4, u"row")};
    ASSERT_EQ(SendMessage(list, LVM_GETITEMCOUNT, 0, 0), 5);
    for (int row = 0; row < 5; ++row)
        for (int cell = 0; cell < 6; ++cell)
            EXPECT_EQ(CellText(list, row, cell), expected[row][static_cast<std::size_t>(cell)]) << row << "/" << cell;

    LVCOLUMN column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.pszText = const_cast<LPWSTR>(u"Seventh");
    column.cx = 40;
    column.iSubItem = 6;
    ASSERT_EQ(SendMessage(list, LVM_INSERTCOLUMNW, 6, reinterpret_cast<LPARAM>(&column)), 6);
    const std::u16string seventh = u"seventh";
    // Only row 3 gets a seventh text. The other rows must read it as empty, and their first six
    // cells must be as before.
    SetCell(list, 3, 6, &seventh);
    for (int row = 0; row < 5; ++row) {
        for (int cell = 0; cell < 6; ++cell)
            EXPECT_EQ(CellText(list, row, cell), expected[row][static_cast<std::size_t>(cell)]) << row << "/" << cell;
        EXPECT_EQ(CellText(list, row, 6), row == 3 ? seventh : u"") << row;
    }
}

// The expected count is the smaller of the length and the limit less one: a length of 300 with a
// limit of 256 gives 255. A limit of 0 gives 0 and writes nothing.
struct LimitCase {
    const char* name;
    std::size_t length;
    int limit;
    std::size_t copied;
};

class ReadBack : public ListViewTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(ReadBack, CopiesAtMostOneLessThanTheLimitAndTerminates)
{
    const LimitCase& c = GetParam();
    PutRow(list, 0, Row{u"row", u"x", u"x", u"x", u"x", std::u16string(c.length, u'S')});
    // Larger than any limit in the table and filled with #, so a unit the list should not have
    // written can be seen.
    std::vector<char16_t> buffer(300, u'#');
    LVITEM item{};
    item.iSubItem = 5;
    item.pszText = buffer.data();
    item.cchTextMax = c.limit;
    // The result counts the copied units without the terminator, so it is also the place where the
    // terminator must stand.
    EXPECT_EQ(SendMessage(list, LVM_GETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&item)), static_cast<LRESULT>(c.copied));
    EXPECT_EQ(std::u16string(buffer.data(), c.copied), std::u16string(c.copied, u'S'));
    if (c.limit > 0)
        EXPECT_EQ(buffer[c.copied], u'\0');
    else
        EXPECT_EQ(buffer[0], u'#') << "nothing written without room";
}

// With nine units, a limit of 10 is an exact fit, 9 loses the last unit, and 1 leaves room for the
// terminator alone.
INSTANTIATE_TEST_SUITE_P(ListView, ReadBack,
                         ::testing::Values(LimitCase{"LongCellCut", 300, 256, 255},
                                           LimitCase{"ViewerLimit", 300, 255, 254},
                                           LimitCase{"ShortCellWhole", 9, 256, 9}, LimitCase{"ExactFit", 9, 10, 9},
                                           LimitCase{"OneShort", 9, 9, 8}, LimitCase{"RoomForTheEndOnly", 9, 1, 0},
                                           LimitCase{"NoRoom", 9, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// One message with input it must refuse. The row is in wParam for some messages and in the
// structure for others, and the result is what that message returns on failure.
struct BadInputCase {
    const char* name;
    UINT message;
    WPARAM wParam;
    bool nullStruct; // else an LVITEM naming row 99
    LRESULT result;
};

class BadInput : public ListViewTest, public ::testing::WithParamInterface<BadInputCase> {};

TEST_P(BadInput, FailsCleanlyAndChangesNothing)
{
    const BadInputCase& c = GetParam();
    Fill(list, 2, u"keep");
    std::u16string text = u"bad";
    LVITEM item{};
    item.mask = LVIF_TEXT | LVIF_STATE;
    item.iItem = 99;
    item.iSubItem = 0;
    item.pszText = text.data();
    item.cchTextMax = 4;
    // One filled-in item naming row 99 serves all the cases that need a structure; the null cases
    // send 0 in its place.
    LPARAM lParam = c.nullStruct ? 0 : reinterpret_cast<LPARAM>(&item);
    EXPECT_EQ(SendMessage(list, c.message, c.wParam, lParam), c.result);
    // The two rows and their text must survive the refused message.
    EXPECT_EQ(SendMessage(list, LVM_GETITEMCOUNT, 0, 0), 2);
    EXPECT_EQ(CellText(list, 1, 0), MakeRow(1, u"keep")[0]);
}

// Messages that return an index fail with -1, because 0 would be a valid index; the others fail
// with FALSE or 0. The -5 becomes a huge unsigned wParam, which the list must still refuse as a
// row.
INSTANTIATE_TEST_SUITE_P(ListView, BadInput,
                         ::testing::Values(BadInputCase{"InsertItemNull", LVM_INSERTITEMW, 0, true, -1},
                                           BadInputCase{"InsertColumnNull", LVM_INSERTCOLUMNW, 0, true, -1},
                                           BadInputCase{"SetTextNull", LVM_SETITEMTEXTW, 1, true, FALSE},
                                           BadInputCase{"SetTextNoRow", LVM_SETITEMTEXTW, 99, false, FALSE},
                                           BadInputCase{"SetTextNegativeRow", LVM_SETITEMTEXTW, static_cast<WPARAM>(-5),
                                                        false, FALSE},
                                           BadInputCase{"GetTextNull", LVM_GETITEMTEXTW, 1, true, 0},
                                           BadInputCase{"GetTextNoRow", LVM_GETITEMTEXTW, 99, false, 0},
                                           BadInputCase{"DeleteNoRow", LVM_DELETEITEM, 99, true, FALSE},
                                           BadInputCase{"HitTestNull", LVM_HITTEST, 0, true, -1},
                                           BadInputCase{"ItemRectNoRow", LVM_GETITEMRECT, 99, true, FALSE},
                                           BadInputCase{"SetStateNull", LVM_SETITEMSTATE, 1, true, FALSE},
                                           BadInputCase{"GetItemNoRow", LVM_GETITEMW, 0, false, FALSE}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- taps ---------------------------------------------------------------------

enum class Spot { FirstCell, LastColumn, BelowRows, Header };

// One tap and what it should lead to. Row 0 is selected beforehand, so a mark of 0 means that the
// selection stayed, and an item of -1 means that the tap hit no row.
struct TapCase {
    const char* name;
    bool fullRow;
    int row;
    Spot spot;
    int item; // NM_CLICK's row
    LRESULT mark;
};

class Taps : public ListViewTest, public ::testing::WithParamInterface<TapCase> {};

// Row 0 is selected and marked before each tap.
TEST_P(Taps, SelectAndMarkTheRowThenTellTheParentWithThePosition)
{
    const TapCase& c = GetParam();
    SetFullRow(list, c.fullRow);
    Fill(list, 3, u"10.0.0");
    Select(list, 0);
    Pump();
    // Select notified the parent too, and those notes would spoil the exact sequence compared
    // below.
    notes.clear();

    RECT client{};
    GetClientRect(list, &client);
    // The cases without a row carry -1, which is raised to 0 only to have a valid row to ask
    // about; their points do not use the rectangle.
    RECT row = ItemRect(list, std::max(c.row, 0));
    POINT point{};
    switch (c.spot) {
    case Spot::FirstCell:
        point = POINT{4, (row.top + row.bottom) / 2};
        break;
    case Spot::LastColumn:
        // The point is taken from the client's right edge, because the columns are wider than the
        // list. With full-row selection it hits the row; without, it lies beside the label and
        // hits nothing.
        point = POINT{client.right - 4, (row.top + row.bottom) / 2};
        break;
    case Spot::BelowRows:
        // Row 2 is the last of the three, so 5 px below it is empty space.
        point = POINT{20, ItemRect(list, 2).bottom + 5};
        break;
    case Spot::Header:
        point = POINT{20, 2};
        break;
    }
    Tap(list, point);

    // Has to be an assertion, since the lines after it read the last element.
    ASSERT_FALSE(Codes(kListId).empty());
    EXPECT_EQ(Codes(kListId).back(), NM_CLICK) << "the click comes last, at the pen's release";
    const Note& click = notes.back();
    EXPECT_EQ(click.item, c.item);
    EXPECT_EQ(click.action.x, point.x);
    EXPECT_EQ(click.action.y, point.y);
    POINT screen = ScreenPoint(list, point);
    EXPECT_EQ(click.messagePos.x, screen.x) << "GetMessagePos is the tap while the click is handled";
    EXPECT_EQ(click.messagePos.y, screen.y);
    // The dialog procedure hit-tested the message position while it handled the click, as the
    // viewer does, and must have found the same row.
    EXPECT_EQ(click.hitItem, c.item);
    EXPECT_EQ(click.mark, c.mark);
    EXPECT_EQ(SendMessage(list, LVM_GETSELECTIONMARK, 0, 0), c.mark);
    EXPECT_TRUE(IsSelected(list, static_cast<int>(c.mark)));

    bool changed = c.mark != 0;
    std::vector<UINT> expected{NM_CLICK};
    // One changing and changed pair for the row let go and one for the row chosen, then the click.
    // There is no NM_SETFOCUS among them, because the list has had the focus since the dialog
    // opened.
    if (changed)
        expected = {LVN_ITEMCHANGING, LVN_ITEMCHANGED, LVN_ITEMCHANGING, LVN_ITEMCHANGED, NM_CLICK};
    EXPECT_EQ(Codes(kListId), expected);
    if (changed) {
        // Notes 0 and 1 concern the old row and notes 2 and 3 the new one, so these two indices
        // check the order.
        EXPECT_EQ(notes[1].item, 0) << "the old row loses the selection first";
        EXPECT_EQ(notes[3].item, c.row);
        EXPECT_FALSE(IsSelected(list, 0));
    }
}

INSTANTIATE_TEST_SUITE_P(ListView, Taps,
                         ::testing::Values(TapCase{"FullRowFirstCell", true, 1, Spot::FirstCell, 1, 1},
                                           TapCase{"FullRowLastColumn", true, 2, Spot::LastColumn, 2, 2},
                                           TapCase{"LabelOnlyFirstCell", false, 1, Spot::FirstCell, 1, 1},
                                           TapCase{"LabelOnlyBesideTheText", false, 1, Spot::LastColumn, -1, 0},
                                           TapCase{"BelowTheLastRow", true, -1, Spot::BelowRows, -1, 0},
                                           TapCase{"OnTheHeader", true, -1, Spot::Header, -1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ListViewTest, AParentThatRefusesTheChangeKeepsTheOldSelection)
{
    // A plain window procedure answers a notification through its return value, where a dialog
    // procedure would have to set DWL_MSGRESULT. TRUE to LVN_ITEMCHANGING forbids the change.
    struct Refuser {
        static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
        {
            if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == LVN_ITEMCHANGING)
                return TRUE;
            return DefWindowProc(window, message, wParam, lParam);
        }
    };
    WNDCLASS wc{};
    wc.lpfnWndProc = Refuser::Proc;
    wc.lpszClassName = u"RefusingParent";
    RegisterClass(&wc);
    HWND parent = CreateWindowEx(0, u"RefusingParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr,
                                 nullptr, nullptr);
    // The test needs a parent that refuses, so it builds its own list under one and does not use
    // the fixture's.
    HWND own = CreateWindowEx(0, WC_LISTVIEW, u"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0, 200, 200, parent, nullptr,
                              nullptr, nullptr);
    AddColumns(own);
    SetFullRow(own, true);
    Fill(own, 3, u"row");
    RECT row = ItemRect(own, 1);
    // Press and lift are sent to the list itself, in client coordinates, at the middle of row 1.
    SendMessage(own, WM_LBUTTONDOWN, 1, MAKELPARAM(5, (row.top + row.bottom) / 2));
    SendMessage(own, WM_LBUTTONUP, 0, MAKELPARAM(5, (row.top + row.bottom) / 2));
    EXPECT_FALSE(IsSelected(own, 1));
    // Destroying the parent takes the child list with it.
    DestroyWindow(parent);
}

// A parent may destroy the list while it hears of a change; the list stops
// there, and what follows the notification never touches the gone control.
TEST_F(ListViewTest, AListDestroyedByItsParentInANotificationStopsThere)
{
    struct Destroyer {
        // The code is kept in a function because a local class cannot have a static data member.
        // While it is 0 no notification matches, which lets a list be built and filled
        // undisturbed.
        static UINT& Code()
        {
            static UINT code = 0;
            return code;
        }
        static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
        {
            if (message == WM_NOTIFY) {
                auto header = reinterpret_cast<NMHDR*>(lParam);
                if (header->code == Code())
                    DestroyWindow(header->hwndFrom);
            }
            return DefWindowProc(window, message, wParam, lParam);
        }
    };
    WNDCLASS wc{};
    wc.lpfnWndProc = Destroyer::Proc;
    wc.lpszClassName = u"DestroyingParent";
    RegisterClass(&wc);

    // A notification to destroy the list at, and the action that leads to it. The actions capture
    // nothing, so they convert to plain function pointers.
    struct Case {
        const char* name;
        UINT code;
        void (*act)(HWND list);
    };
    const Case cases[] = {
        {"changing on a tap", static_cast<UINT>(LVN_ITEMCHANGING),
         [](HWND list) {
             RECT row = ItemRect(list, 1);
             SendMessage(list, WM_LBUTTONDOWN, 1, MAKELPARAM(5, (row.top + row.bottom) / 2));
         }},
        {"changed on a tap", static_cast<UINT>(LVN_ITEMCHANGED),
         [](HWND list) {
             RECT row = ItemRect(list, 2);
             SendMessage(list, WM_LBUTTONDOWN, 1, MAKELPARAM(5, (row.top + row.bottom) / 2));
         }},
        {"focus on a tap", static_cast<UINT>(NM_SETFOCUS),
         [](HWND list) { SendMessage(list, WM_LBUTTONDOWN, 1, MAKELPARAM(5, 30)); }},
        {"insertion", static_cast<UINT>(LVN_INSERTITEM),
         [](HWND list) {
             LVITEM item{};
             item.mask = LVIF_TEXT | LVIF_STATE;
             item.iItem = 0;
             item.pszText = const_cast<LPWSTR>(u"new");
             // Inserted already selected, so selection work is part of the insertion in which the
             // list is destroyed.
             item.state = item.stateMask = LVIS_SELECTED;
             SendMessage(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
         }},
        {"deletion", static_cast<UINT>(LVN_DELETEITEM), [](HWND list) { SendMessage(list, LVM_DELETEITEM, 1, 0); }},
        {"deleting all", static_cast<UINT>(LVN_DELETEALLITEMS),
         [](HWND list) { SendMessage(list, LVM_DELETEALLITEMS, 0, 0); }},
    };
    for (const Case& c : cases) {
        // A tap reports NM_SETFOCUS only if the list did not have the focus before, so it is taken
        // away ahead of every case.
        SetFocus(nullptr);
        HWND parent = CreateWindowEx(0, u"DestroyingParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr,
                                     nullptr, nullptr, nullptr);
        HWND own = CreateWindowEx(0, WC_LISTVIEW, u"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0, 200, 200, parent,
                                  nullptr, nullptr, nullptr);
        AddColumns(own);
        SetFullRow(own, true);
        Fill(own, 3, u"row");
        // Set only after the list is filled: the insertions send LVN_INSERTITEM themselves and
        // would otherwise destroy it too early.
        Destroyer::Code() = c.code;
        c.act(own);
        Destroyer::Code() = 0;
        EXPECT_FALSE(IsWindow(own)) << c.name;
        // The handle names no window any more, so the message reaches nothing and gives 0.
        EXPECT_EQ(SendMessage(own, LVM_GETITEMCOUNT, 0, 0), 0) << c.name;
        EXPECT_EQ(GetCapture(), nullptr) << c.name << ": a gone list holds no pen";
        DestroyWindow(parent);
    }
}

// --- pixels -------------------------------------------------------------------

struct HighlightCase {
    const char* name;
    bool fullRow;
};

class Highlight : public ListViewTest, public ::testing::WithParamInterface<HighlightCase> {};

TEST_P(Highlight, CoversTheWholeRowOnlyWithFullRowSelection)
{
    SetFullRow(list, GetParam().fullRow);
    Fill(list, 3, u"10.0.0");
    Select(list, 1);
    // The selection is made and the focus set before the pump, so that the pixels read below show
    // both.
    SetFocus(list);
    Pump();

    RECT client{};
    GetClientRect(list, &client);
    const auto highlight = SysPixel(COLOR_HIGHLIGHT);
    const auto highlightText = SysPixel(COLOR_HIGHLIGHTTEXT);
    RECT row = ItemRect(list, 1);
    // Ends where the second column starts, at 90 px, so only the item itself is examined and not
    // its sub-items.
    RECT firstCell{0, row.top, kWidths[0], row.bottom};
    EXPECT_GT(CountPixels(list, firstCell, highlight), 0);
    EXPECT_GT(CountNear(list, firstCell, highlightText), 0) << "the item's text in the highlight text colour";
    // The margin at the left of the second cell holds no text: only the background.
    RECT margin{kWidths[0], row.top, kWidths[0] + 1, row.bottom};
    int height = row.bottom - row.top;
    if (GetParam().fullRow) {
        // The margin is 1 px wide, so a full highlight holds exactly as many pixels as the row is
        // high.
        EXPECT_EQ(CountPixels(list, margin, highlight), height);
        RECT otherCells{kWidths[0], row.top, client.right, row.bottom};
        // Text in the highlight colour beyond the first cell shows that the sub-items change their
        // text colour too. The near match is needed because smoothed strokes blend into the
        // background.
        EXPECT_GT(CountNear(list, otherCells, highlightText), 0) << "sub-items in the highlight text colour";
    } else {
        EXPECT_EQ(CountPixels(list, margin, SysPixel(COLOR_WINDOW)), height);
    }
    // The rows above and below must hold no highlight pixel at all, so a highlight that is too
    // tall fails here.
    for (int other : {0, 2}) {
        RECT rect = ItemRect(list, other);
        rect.right = client.right;
        EXPECT_EQ(CountPixels(list, rect, highlight), 0) << "row " << other;
    }
}

INSTANTIATE_TEST_SUITE_P(ListView, Highlight,
                         ::testing::Values(HighlightCase{"FullRow", true}, HighlightCase{"LabelOnly", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The runs of the thumb colour along a line of a scroll bar: the arrows at
// the ends and the thumb between them.
std::vector<std::pair<int, int>> FaceRuns(HWND list, int x, int height, ce::gdi::Pixel face, bool down = true)
{
    // Each run is a first position and the one after its last: face pixels at 0, 1, 2 and 8, 9
    // give 0 to 3 and 8 to 10.
    std::vector<std::pair<int, int>> runs;
    for (int y = 0; y < height; ++y) {
        // For a bar along the bottom, with `down` false, the coordinates change places: x is then
        // the fixed height and y runs from left to right.
        if ((down ? PixelAt(list, x, y) : PixelAt(list, y, x)) != face)
            continue;
        // The pixel continues the last run only if that run ended exactly here; a gap begins a new
        // one.
        if (!runs.empty() && runs.back().second == y)
            runs.back().second = y + 1;
        else
            runs.push_back({y, y + 1});
    }
    return runs;
}

TEST_F(ListViewTest, OverflowingRowsScrollByPageAndByDraggingTheThumb)
{
    constexpr int kRows = 40;
    Fill(list, kRows, u"row");
    // The last row is selected so that its highlight tells whether the row is drawn: absent at
    // first, present once the list is scrolled to the end.
    Select(list, kRows - 1);
    SetFocus(list);
    Pump();
    notes.clear();

    RECT client{};
    GetClientRect(list, &client);
    int perPage = static_cast<int>(SendMessage(list, LVM_GETCOUNTPERPAGE, 0, 0));
    ASSERT_LT(perPage, kRows);
    EXPECT_EQ(SendMessage(list, LVM_GETTOPINDEX, 0, 0), 0);
    EXPECT_GE(ItemRect(list, kRows - 1).top, client.bottom);
    EXPECT_EQ(CountPixels(list, client, SysPixel(COLOR_HIGHLIGHT)), 0) << "the selected last row is not drawn";

    // The thumb is the middle run of the face colour down the bar.
    const int x = client.right - 2;
    // The column at 2 px from the right edge runs through the scroll bar, whose arrows and thumb
    // have the face colour while its track has not.
    auto runs = FaceRuns(list, x, client.bottom, SysPixel(COLOR_BTNFACE));
    ASSERT_EQ(runs.size(), 3u) << "two arrows and a thumb";
    int thumbBottom = runs[1].second;

    // Halfway between the thumb's end and the lower arrow, so the tap lands on the track.
    Tap(list, POINT{x, (thumbBottom + runs[2].first) / 2});
    EXPECT_EQ(SendMessage(list, LVM_GETTOPINDEX, 0, 0), perPage) << "a tap below the thumb pages down";
    // Just past the upper arrow. The first tap has moved the thumb down, which leaves track there.
    Tap(list, POINT{x, runs[0].second + 1});
    EXPECT_EQ(SendMessage(list, LVM_GETTOPINDEX, 0, 0), 0) << "a tap above the thumb pages up";

    // Both taps moved the thumb, so its place is read again before it is taken hold of.
    runs = FaceRuns(list, x, client.bottom, SysPixel(COLOR_BTNFACE));
    ASSERT_EQ(runs.size(), 3u);
    int thumbMiddle = (runs[1].first + runs[1].second) / 2;
    ce::windows::PostPointerMessage(WM_LBUTTONDOWN, ScreenPoint(list, POINT{x, thumbMiddle}));
    Pump(); // the list holds the pen from here on
    // The pointer goes 40 px below the list. The list still gets the move because it has the
    // capture, and the thumb must stop at its end.
    ce::windows::PostPointerMessage(WM_MOUSEMOVE, ScreenPoint(list, POINT{x, client.bottom + 40}));
    ce::windows::PostPointerMessage(WM_LBUTTONUP, ScreenPoint(list, POINT{x, client.bottom + 40}));
    Pump();

    // The top row that shows the last page in full, which is as far as the list scrolls.
    EXPECT_EQ(SendMessage(list, LVM_GETTOPINDEX, 0, 0), kRows - perPage);
    RECT last = ItemRect(list, kRows - 1);
    EXPECT_LE(last.bottom, client.bottom) << "the last row is in view";
    // Leaves 20 px out at the right, so the scroll bar does not take part in the count.
    RECT lastShown{0, last.top, client.right - 20, last.bottom};
    EXPECT_GT(CountPixels(list, lastShown, SysPixel(COLOR_HIGHLIGHT)), 0) << "and drawn";
    LVHITTESTINFO hit{};
    hit.pt = POINT{5, (last.top + last.bottom) / 2};
    // Hit-testing has to take the scrolling into account: the point is on the screen's lower rows
    // and must give row 39.
    EXPECT_EQ(SendMessage(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), kRows - 1);
    EXPECT_TRUE(Codes(kListId).empty()) << "the scroll bar sends no clicks";
}

// The header's room goes to the rows as soon as the style drops it, before
// any paint, and comes back with it.
TEST_F(ListViewTest, AStyleChangeLaysTheListOutAgainAtOnce)
{
    constexpr int kRows = 200;
    Fill(list, kRows, u"row");
    Pump();
    const LONG style = GetWindowLong(list, GWL_STYLE);
    const auto perPage = [&] { return SendMessage(list, LVM_GETCOUNTPERPAGE, 0, 0); };
    const LRESULT withHeader = perPage();
    // Asks for far more pixels than there are, and the list stops at its last page.
    SendMessage(list, LVM_SCROLL, 0, 10000);
    const LRESULT lastTop = SendMessage(list, LVM_GETTOPINDEX, 0, 0);
    ASSERT_EQ(lastTop, kRows - withHeader);

    // Nothing is pumped between this and the checks, so the new layout cannot come from a paint.
    SetWindowLong(list, GWL_STYLE, style | LVS_NOCOLUMNHEADER);
    EXPECT_GT(perPage(), withHeader);
    // With 10 rows to a page the top row was 190. If dropping the header makes that 11, the top
    // must go back to 189, or a blank row would show at the end.
    EXPECT_EQ(SendMessage(list, LVM_GETTOPINDEX, 0, 0), kRows - perPage()) << "the last page stays full";
    // Without the header the first row shown begins at the very top of the client area.
    EXPECT_EQ(ItemRect(list, static_cast<int>(kRows - perPage())).top, 0);

    SetWindowLong(list, GWL_STYLE, style);
    EXPECT_EQ(perPage(), withHeader);
}

TEST_F(ListViewTest, ColumnsWiderThanTheListScrollSideways)
{
    Fill(list, 3, u"row");
    Pump();
    notes.clear();
    RECT client{};
    GetClientRect(list, &client);
    ASSERT_LT(client.right, 470) << "the six columns overflow";
    // The same point is tapped before and after scrolling, so the column reported for it shows how
    // far the cells have moved.
    const POINT lastColumnSpot{client.right - 4, (ItemRect(list, 1).top + ItemRect(list, 1).bottom) / 2};
    Tap(list, lastColumnSpot);
    ASSERT_FALSE(notes.empty());
    EXPECT_LT(notes.back().column, 5);

    const int y = client.bottom - 2;
    // The fixed coordinate is now a height near the bottom edge and the length is the client's
    // width, with the direction turned by the last argument.
    auto runs = FaceRuns(list, y, client.right, SysPixel(COLOR_BTNFACE), false);
    ASSERT_EQ(runs.size(), 3u) << "two arrows and a thumb along the bottom";
    int thumbMiddle = (runs[1].first + runs[1].second) / 2;
    ce::windows::PostPointerMessage(WM_LBUTTONDOWN, ScreenPoint(list, POINT{thumbMiddle, y}));
    Pump();
    // Drags beyond the right edge, where the thumb stops and the columns are at their end.
    ce::windows::PostPointerMessage(WM_MOUSEMOVE, ScreenPoint(list, POINT{client.right + 40, y}));
    ce::windows::PostPointerMessage(WM_LBUTTONUP, ScreenPoint(list, POINT{client.right + 40, y}));
    Pump();

    // The row's bounds move with the sideways scrolling, so their right edge meets the client's
    // only at the end.
    EXPECT_EQ(ItemRect(list, 1).right, client.right) << "the last column's end is in view";
    notes.clear();
    Tap(list, lastColumnSpot);
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.back().code, NM_CLICK);
    EXPECT_EQ(notes.back().item, 1);
    EXPECT_EQ(notes.back().column, 5);
    EXPECT_EQ(PixelAt(list, client.right - 1, 2), SysPixel(COLOR_BTNSHADOW))
        << "the header moved with the cells: the last column's divider at the right edge";
}

// --- the wheel -------------------------------------------------------------------

constexpr int kBottom = -1; // the last top row there is

// A starting row, a series of turns, and how they divide: what the list uses moves the top row,
// and what it cannot use is counted at the dialog.
struct WheelCase {
    const char* name;
    int rows;
    int fromTop;
    std::vector<int> turns; // in WHEEL_DELTA units, positive away from the user
    int top;                // after the turns
    int passed;             // turns the dialog got from the list
};

class Wheel : public ListViewTest, public ::testing::WithParamInterface<WheelCase> {};

// Three rows a notch; what the list cannot scroll goes on to its parent.
TEST_P(Wheel, ScrollsTheListUnderThePointerAndPassesOnWhatItCannot)
{
    const WheelCase& c = GetParam();
    Fill(list, c.rows, u"row");
    Pump();
    int perPage = static_cast<int>(SendMessage(list, LVM_GETCOUNTPERPAGE, 0, 0));
    // Zero when all rows fit, because a list shorter than a page has no lower top row.
    int bottom = std::max(0, c.rows - perPage);
    int rowHeight = ItemRect(list, 0).bottom - ItemRect(list, 0).top;
    int from = c.fromTop == kBottom ? bottom : c.fromTop;
    // The message scrolls by pixels, so the wanted row is multiplied by the height of one.
    SendMessage(list, LVM_SCROLL, 0, from * rowHeight);
    ASSERT_EQ(SendMessage(list, LVM_GETTOPINDEX, 0, 0), from);
    Pump();
    notes.clear();

    POINT over = ScreenPoint(list, POINT{40, 40});
    for (int turn : c.turns) {
        // Pumped after every turn, so the list handles them one by one and any remainder has to be
        // kept between messages.
        ASSERT_TRUE(ce::windows::PostWheelMessage(over, turn));
        Pump();
    }
    EXPECT_EQ(SendMessage(list, LVM_GETTOPINDEX, 0, 0), c.top == kBottom ? bottom : c.top);
    // Fixture setup zeroed this count, and here it holds only the turns the list passed on.
    EXPECT_EQ(wheelsToDialog, c.passed);
    EXPECT_TRUE(Codes(kListId).empty()) << "scrolling selects nothing";
}

// Three rows to 120 units makes 40 units a row. When the wheel turns back, the unused 30 units are
// dropped: the two turns of 30 then make 60 and move one row, from 5 to 4. Kept, they would have
// left 30 units and no move. The case from row 21 expects three turns to reach the end and the
// fourth to be passed on, which fits a page of 10 to 12 rows.
INSTANTIATE_TEST_SUITE_P(ListView, Wheel,
                         ::testing::Values(WheelCase{"ANotchDown", 40, 0, {-120}, 3, 0},
                                           WheelCase{"TwoNotchesDown", 40, 0, {-120, -120}, 6, 0},
                                           WheelCase{"ANotchUp", 40, 10, {120}, 7, 0},
                                           WheelCase{"SmallTurnsAddUp", 40, 0, {-30, -30, -30, -30}, 3, 0},
                                           WheelCase{"ATurnBackStartsAfresh", 40, 5, {-30, 30, 30}, 4, 0},
                                           WheelCase{"StopsAtTheBottom", 40, 21, {-120, -120, -120, -120}, kBottom, 1},
                                           WheelCase{"UpAtTheTopGoesToTheParent", 40, 0, {120}, 0, 1},
                                           WheelCase{"DownAtTheBottomGoesToTheParent", 40, kBottom, {-120}, kBottom, 1},
                                           WheelCase{"AListThatFitsPassesItOn", 3, 0, {-120, 120}, 0, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- keys that choose a row ---------------------------------------------------------

// A row counted from the first row (or, fromLast, from the last) in pages
// of fully visible rows and single rows, since how many rows a page holds
// depends on the font.
struct RowSpot {
    // Pages may be negative, which counts upwards from the last row.
    int pages = 0;
    int rows = 0;
    bool fromLast = false;
    // With 10 rows to a page and 100 rows, Pages(2, -2) is row 18, and FromLast(-1, 1) is 99 - 10
    // + 1 = 90, the top row of the last page.
    int Resolve(int perPage, int count) const { return (fromLast ? count - 1 : 0) + pages * perPage + rows; }
};
constexpr RowSpot RowAt(int row)
{
    return RowSpot{0, row, false};
}
constexpr RowSpot Pages(int pages, int rows)
{
    return RowSpot{pages, rows, false};
}
constexpr RowSpot FromLast(int pages, int rows)
{
    return RowSpot{pages, rows, true};
}
// Resolves to -1 for any page size, since it counts no pages and does not start from the last row.
constexpr RowSpot kNoRow = RowAt(-1);
// The top row when the last row shows at the bottom.
constexpr RowSpot kLastPage = FromLast(-1, 1);

// Rows are given as spots and resolved in the test once the page size is known, both before the
// key and after it.
struct RowKeyCase {
    const char* name;
    RowSpot from; // selected before the key (kNoRow: none)
    RowSpot top;  // the top row before the key
    UINT key;
    unsigned modifiers;
    RowSpot row; // selected after
    RowSpot topAfter;
};

class RowKeys : public ListViewTest, public ::testing::WithParamInterface<RowKeyCase> {};

// A key that moves the selection does what a tap on the new row does to the
// selection (the old row is let go, then the new one chosen, each with
// LVN_ITEMCHANGING and LVN_ITEMCHANGED), as Up and Down do, and brings the
// row into view; like them it sends no NM_CLICK.
TEST_P(RowKeys, ChooseTheRowAndBringItIntoView)
{
    using testing_support::PressKey;
    const RowKeyCase& c = GetParam();
    constexpr int kRows = 100;
    ce::windows::ResetKeyState();
    Fill(list, kRows, u"row");
    Pump();
    const int perPage = static_cast<int>(SendMessage(list, LVM_GETCOUNTPERPAGE, 0, 0));
    // Both limits keep the spots of the table apart: a page must hold several rows, and four pages
    // must still end before the last row.
    ASSERT_GE(perPage, 4);
    ASSERT_LT(4 * perPage, kRows);
    const int from = c.from.Resolve(perPage, kRows);
    const int top = c.top.Resolve(perPage, kRows);
    if (from >= 0)
        Select(list, from);
    const int rowHeight = ItemRect(list, 0).bottom - ItemRect(list, 0).top;
    SendMessage(list, LVM_SCROLL, 0, top * rowHeight);
    // Makes sure the list really stands at the asked top row, since a request past the last page
    // would be cut back.
    ASSERT_EQ(SendMessage(list, LVM_GETTOPINDEX, 0, 0), top);
    SetFocus(list);
    Pump();
    notes.clear();

    PressKey(c.key, c.modifiers, dialog);

    const int row = c.row.Resolve(perPage, kRows);
    std::vector<std::pair<UINT, int>> expected;
    // A key that leads to the row already selected must tell the parent nothing. Where no row was
    // selected, only the new row's pair is expected.
    if (row != from) {
        if (from >= 0)
            expected = {{LVN_ITEMCHANGING, from}, {LVN_ITEMCHANGED, from}};
        expected.insert(expected.end(), {{LVN_ITEMCHANGING, row}, {LVN_ITEMCHANGED, row}});
    }
    // Takes in whatever the list sent, code and row together, so a stray NM_CLICK or a wrong order
    // fails the comparison.
    std::vector<std::pair<UINT, int>> heard;
    for (const Note& note : notes)
        if (note.id == kListId)
            heard.emplace_back(note.code, note.item);
    EXPECT_EQ(heard, expected);
    EXPECT_EQ(SendMessage(list, LVM_GETSELECTIONMARK, 0, 0), row);
    // Exactly one row: the key moves the selection and does not extend it.
    EXPECT_EQ(SendMessage(list, LVM_GETSELECTEDCOUNT, 0, 0), 1);
    EXPECT_TRUE(IsSelected(list, row));
    EXPECT_EQ(SendMessage(list, LVM_GETTOPINDEX, 0, 0), c.topAfter.Resolve(perPage, kRows));
    RECT client{};
    GetClientRect(list, &client);
    RECT chosen = ItemRect(list, row);
    EXPECT_TRUE(chosen.top >= 0 && chosen.bottom <= client.bottom) << "the row is wholly in view";
    EXPECT_EQ(GetFocus(), list);
    SetFocus(nullptr);
}

using testing_support::kControl;

// Page keys go first to the edge of what is shown and then a page further with one row kept. With
// 10 rows to a page, Page Down from row 0 chooses 9 without scrolling, and from 9 it chooses 18
// with 9 at the top. Where the selected row is out of view or missing, the top row counts: with
// row 40 at the top, Page Down chooses 49.
INSTANTIATE_TEST_SUITE_P(
    ListView, RowKeys,
    ::testing::Values(
        RowKeyCase{"Down", RowAt(4), RowAt(0), VK_DOWN, 0, RowAt(5), RowAt(0)},
        RowKeyCase{"UpStopsAtTheFirst", RowAt(0), RowAt(0), VK_UP, 0, RowAt(0), RowAt(0)},
        RowKeyCase{"DownWithNoneChoosesTheFirst", kNoRow, RowAt(0), VK_DOWN, 0, RowAt(0), RowAt(0)},
        RowKeyCase{"Home", Pages(2, 0), Pages(2, 0), VK_HOME, 0, RowAt(0), RowAt(0)},
        RowKeyCase{"HomeWithNone", kNoRow, RowAt(30), VK_HOME, 0, RowAt(0), RowAt(0)},
        RowKeyCase{"HomeOnTheFirstBringsItBack", RowAt(0), RowAt(30), VK_HOME, 0, RowAt(0), RowAt(0)},
        RowKeyCase{"End", RowAt(3), RowAt(0), VK_END, 0, FromLast(0, 0), kLastPage},
        RowKeyCase{"CtrlHome", FromLast(0, 0), kLastPage, VK_HOME, kControl, RowAt(0), RowAt(0)},
        RowKeyCase{"CtrlEnd", RowAt(0), RowAt(0), VK_END, kControl, FromLast(0, 0), kLastPage},
        RowKeyCase{"PageDownToTheLastInView", RowAt(0), RowAt(0), VK_NEXT, 0, Pages(1, -1), RowAt(0)},
        RowKeyCase{"PageDownFromTheLastInView", Pages(1, -1), RowAt(0), VK_NEXT, 0, Pages(2, -2), Pages(1, -1)},
        RowKeyCase{"PageDownWithNone", kNoRow, RowAt(10), VK_NEXT, 0, Pages(1, 9), RowAt(10)},
        RowKeyCase{"PageDownStopsAtTheLast", FromLast(0, -1), kLastPage, VK_NEXT, 0, FromLast(0, 0), kLastPage},
        RowKeyCase{"PageDownOnTheLast", FromLast(0, 0), kLastPage, VK_NEXT, 0, FromLast(0, 0), kLastPage},
        RowKeyCase{"PageDownFromARowScrolledAway", RowAt(2), RowAt(40), VK_NEXT, 0, Pages(1, 39), RowAt(40)},
        RowKeyCase{"PageUpToTheFirstInView", Pages(2, 0), Pages(1, 1), VK_PRIOR, 0, Pages(1, 1), Pages(1, 1)},
        RowKeyCase{"PageUpFromTheFirstInView", Pages(1, 1), Pages(1, 1), VK_PRIOR, 0, RowAt(2), RowAt(2)},
        RowKeyCase{"PageUpStopsAtTheFirst", RowAt(1), RowAt(1), VK_PRIOR, 0, RowAt(0), RowAt(0)},
        RowKeyCase{"PageUpOnTheFirst", RowAt(0), RowAt(0), VK_PRIOR, 0, RowAt(0), RowAt(0)},
        RowKeyCase{"PageUpWithNone", kNoRow, RowAt(10), VK_PRIOR, 0, RowAt(10), RowAt(10)}),
    [](const auto& info) { return std::string(info.param.name); });

// A key that chooses no row changes nothing, and a list without rows
// ignores every key.
TEST_F(ListViewTest, KeysOnAnEmptyListAndOtherKeysChooseNothing)
{
    using testing_support::PressKey;
    ce::windows::ResetKeyState();
    SetFocus(list);
    Pump();
    notes.clear();
    // Every key that would choose a row is tried while there is none; the mark has to stay at -1.
    for (UINT key : {VK_UP, VK_DOWN, VK_HOME, VK_END, VK_PRIOR, VK_NEXT})
        PressKey(key, 0, dialog);
    EXPECT_TRUE(Codes(kListId).empty());
    EXPECT_EQ(SendMessage(list, LVM_GETSELECTIONMARK, 0, 0), -1);

    Fill(list, 10, u"row");
    Select(list, 4);
    Pump();
    notes.clear();
    // These keys move no selection in a report list, so the selection on row 4 stays and the
    // parent hears nothing.
    for (UINT key : {UINT{VK_LEFT}, UINT{VK_RIGHT}, UINT{'A'}, UINT{VK_INSERT}})
        PressKey(key, 0, dialog);
    EXPECT_TRUE(Codes(kListId).empty());
    EXPECT_EQ(SendMessage(list, LVM_GETSELECTIONMARK, 0, 0), 4);
    SetFocus(nullptr);
}

constexpr int kRightEnd = -1; // the columns scrolled as far right as they go

// Positions are in pixels. As with the vertical wheel, turns that cannot move the columns are
// counted at the dialog.
struct SidewaysWheelCase {
    const char* name;
    int fromX;              // pixels scrolled sideways first
    std::vector<int> turns; // in WHEEL_DELTA units, positive to the right
    int scrollX;            // after the turns
    int passed;             // turns the dialog got from the list
};

class SidewaysWheel : public ListViewTest, public ::testing::WithParamInterface<SidewaysWheelCase> {};

// Three arrow taps a notch; what the columns cannot move goes on to the parent.
TEST_P(SidewaysWheel, MovesTheColumnsUnderThePointerAndPassesOnWhatItCannot)
{
    const SidewaysWheelCase& c = GetParam();
    Fill(list, 3, u"row");
    Pump();
    // Scrolls as far as it goes to learn where the right end is, since that depends on the width
    // of the list, and then returns to the start.
    SendMessage(list, LVM_SCROLL, 10000, 0);
    // The left edge of a row is 0 when unscrolled and negative by the scrolled distance, so its
    // negation is the position.
    const int rightEnd = -ItemRect(list, 0).left;
    // The table starts as far in as 100 px, which has to lie before the right end.
    ASSERT_GT(rightEnd, 100) << "the six columns overflow";
    SendMessage(list, LVM_SCROLL, -10000, 0);
    SendMessage(list, LVM_SCROLL, c.fromX == kRightEnd ? rightEnd : c.fromX, 0);
    Pump();
    // Fixture setup does not zero the sideways count, so it is done here before the turns that are
    // to be counted.
    sidewaysWheelsToDialog = 0;
    wheelsToDialog = 0;

    POINT over = ScreenPoint(list, POINT{40, 40});
    for (int turn : c.turns) {
        ASSERT_TRUE(ce::windows::PostSidewaysWheelMessage(over, turn));
        Pump();
    }
    EXPECT_EQ(-ItemRect(list, 0).left, c.scrollX == kRightEnd ? rightEnd : c.scrollX);
    EXPECT_EQ(sidewaysWheelsToDialog, c.passed);
    EXPECT_EQ(wheelsToDialog, 0) << "a sideways turn is no vertical one";
    // A sideways turn must not move the rows either.
    EXPECT_EQ(SendMessage(list, LVM_GETTOPINDEX, 0, 0), 0);
}

// A notch of 120 units moves 3 times 8 px, so 5 units make a pixel. In the case that turns back, 4
// and 4 move one pixel, from 50 to 51, and leave 3 units, which the change of direction drops.
// Three turns of -4 then make 12 units and move two pixels, to 49.
INSTANTIATE_TEST_SUITE_P(ListView, SidewaysWheel,
                         ::testing::Values(SidewaysWheelCase{"ANotchRight", 0, {120}, 3 * 8, 0},
                                           SidewaysWheelCase{"TwoNotchesLeft", 100, {-120, -120}, 100 - 6 * 8, 0},
                                           SidewaysWheelCase{"SmallTurnsAddUp", 0, {40, 40, 40}, 3 * 8, 0},
                                           SidewaysWheelCase{"ATurnBackStartsAfresh", 50, {4, 4, -4, -4, -4}, 49, 0},
                                           SidewaysWheelCase{"StopsAtTheRightEnd", kRightEnd, {120}, kRightEnd, 1},
                                           SidewaysWheelCase{"LeftAtTheStartGoesToTheParent", 0, {-120}, 0, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Shift+F10 ------------------------------------------------------------------

struct ContextKeyCase {
    // One list as it stands when the key comes. Without a selected row there is nothing to tap,
    // and the key goes on to the parent as a context menu request.
    const char* name;
    bool fullRow;
    int rows;
    int selected; // -1: none
    int sideways; // pixels scrolled sideways first
    bool clicked; // the parent hears NM_CLICK for the selected row
};

class ContextKey : public ListViewTest, public ::testing::WithParamInterface<ContextKeyCase> {};

// Shift+F10 does what a tap on the selected row does: the row comes into
// view, the parent hears NM_CLICK, and GetMessagePos, read back while it is
// handled, lies on that row, so a parent that hit-tests it (as the viewer
// does for its tap menu) finds the row.
TEST_P(ContextKey, TapsTheSelectedRowWhereTheParentCanFindIt)
{
    using namespace testing_support;
    const ContextKeyCase& c = GetParam();
    ce::windows::ResetKeyState();
    SetFullRow(list, c.fullRow);
    Fill(list, c.rows, u"10.0.0");
    if (c.selected >= 0)
        Select(list, c.selected);
    // Comes after the selection, so in the sideways case the selected row's label begins out of
    // view.
    SendMessage(list, LVM_SCROLL, c.sideways, 0);
    SetFocus(list);
    Pump();
    notes.clear();

    PressKey(VK_F10, kShift, dialog);
    std::vector<Note> clicks;
    for (const Note& note : notes)
        if (note.code == NM_CLICK)
            clicks.push_back(note);
    // The dialog must get WM_CONTEXTMENU exactly once when the list has no row for it, and not at
    // all when the list has sent a click.
    if (!c.clicked) {
        EXPECT_TRUE(clicks.empty());
        EXPECT_EQ(contextMenusToDialog, 1) << "the list leaves it to its parent";
        return;
    }
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(contextMenusToDialog, 0);
    EXPECT_EQ(clicks[0].item, c.selected);
    // The hit test was made inside the notification, the only moment at which the message position
    // stands for the tap.
    EXPECT_EQ(clicks[0].hitItem, c.selected) << "GetMessagePos lies on the row";
    EXPECT_EQ(clicks[0].mark, c.selected);
    // The click gives its point in client coordinates and the message position is on the screen;
    // converted, they must be the same point.
    POINT screen = ScreenPoint(list, clicks[0].action);
    EXPECT_EQ(clicks[0].messagePos.x, screen.x);
    EXPECT_EQ(clicks[0].messagePos.y, screen.y);
    RECT client{};
    GetClientRect(list, &client);
    // Needed besides the hit test, because the row may have been scrolled away, and a menu opened
    // at a point off the list would be misplaced.
    EXPECT_TRUE(clicks[0].action.x >= 0 && clicks[0].action.x < client.right && clicks[0].action.y >= 0 &&
                clicks[0].action.y < client.bottom)
        << "on the list";
    EXPECT_TRUE(IsSelected(list, c.selected));

    // Without Shift, F10 is the menu key, which a list leaves alone.
    notes.clear();
    PressKey(VK_F10, 0, dialog);
    EXPECT_TRUE(Codes(kListId).empty());
    SetFocus(nullptr);
}

// The list with 40 rows has to scroll to reach row 30. The sideways case moves the 90 px wide
// label column away to the left, and as only the label counts without full-row selection, the list
// has to bring it back.
INSTANTIATE_TEST_SUITE_P(ListView, ContextKey,
                         ::testing::Values(ContextKeyCase{"FullRow", true, 5, 2, 0, true},
                                           ContextKeyCase{"LabelOnly", false, 5, 3, 0, true},
                                           ContextKeyCase{"ARowOutOfView", true, 40, 30, 0, true},
                                           ContextKeyCase{"ScrolledSideways", false, 5, 1, 300, true},
                                           ContextKeyCase{"NothingSelected", true, 5, -1, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- check boxes and double taps ---------------------------------------------------

UINT CheckOf(HWND list, int row)
{
    // The macro takes one from the state image index: image 1, a clear box, gives 0 and image 2, a
    // checked one, gives 1.
    return ListView_GetCheckState(list, row);
}

TEST_F(ListViewTest, CheckBoxesToggleByATapOnTheBoxAndBySpace)
{
    using namespace testing_support;
    ce::windows::ResetKeyState();
    Fill(list, 3, u"item");
    SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, LVS_EX_CHECKBOXES);
    LVITEM checked{};
    checked.mask = LVIF_TEXT | LVIF_STATE;
    checked.iItem = 3;
    checked.pszText = const_cast<LPWSTR>(u"new");
    // State image 2 is the checked box. The mask below must name the same bits, or the state would
    // be ignored.
    checked.state = INDEXTOSTATEIMAGEMASK(2);
    checked.stateMask = LVIS_STATEIMAGEMASK;
    SendMessage(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&checked));
    Pump();
    EXPECT_EQ(CheckOf(list, 0), 0u) << "rows come with a clear box";
    EXPECT_EQ(CheckOf(list, 3), 1u) << "or the one they are inserted with";

    // The box: a square at the start of the row's item.
    RECT row = ItemRect(list, 1);
    int middle = (row.top + row.bottom) / 2;
    // A square of 13 by 13 px around the row's middle, taken from inside the first column.
    RECT box{2, middle - 6, 15, middle + 7};
    int clearInk = 0, checkedInk = 0;
    auto ink = [&] {
        int dark = 0;
        // Counts pixels whose lowest channel is below half. The figure is only compared with
        // another one of the same square, so it need not be the exact size of the mark.
        for (int y = box.top; y < box.bottom; ++y)
            for (int x = box.left; x < box.right; ++x)
                dark += (PixelAt(list, x, y) & 0xFF) < 0x80 ? 1 : 0;
        return dark;
    };
    clearInk = ink();
    EXPECT_GT(clearInk, 0) << "a box is drawn";

    notes.clear();
    // The x of 8 lies in the square, while the 60 used further down lies on the item's text; only
    // the first may toggle the box.
    Tap(list, POINT{8, middle});
    EXPECT_EQ(CheckOf(list, 1), 1u);
    EXPECT_TRUE(IsSelected(list, 1)) << "and the row is chosen";
    checkedInk = ink();
    EXPECT_GT(checkedInk, clearInk) << "a checked box shows its mark";
    Tap(list, POINT{60, middle});
    EXPECT_EQ(CheckOf(list, 1), 1u) << "a tap on the text leaves the box";

    SetFocus(list);
    notes.clear();
    PressKey(VK_SPACE, 0, dialog);
    EXPECT_EQ(CheckOf(list, 1), 0u) << "Space toggles the chosen row's box";
    // Toggling is one item change, so it brings one pair of notifications and no click.
    EXPECT_EQ(Codes(kListId), (std::vector<UINT>{LVN_ITEMCHANGING, LVN_ITEMCHANGED}));
    // Down moves the selection to row 2, and the next Space must act there and leave row 1 alone.
    PressKey(VK_DOWN, 0, dialog);
    PressKey(VK_SPACE, 0, dialog);
    EXPECT_EQ(CheckOf(list, 2), 1u);
    EXPECT_EQ(CheckOf(list, 1), 0u);

    // The mask limits the change to the check box style, and the 0 takes it away.
    SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, 0);
    EXPECT_EQ(SendMessage(list, LVM_GETITEMSTATE, 2, LVIS_STATEIMAGEMASK), 0) << "the boxes go with the style";
    SetFocus(nullptr);
}

TEST_F(ListViewTest, TheSecondTapOfADoubleTapIsATapAndTellsOfTheDoubleTap)
{
    // The taps are pumped separately, so only the standing clock makes sure that they count as a
    // double tap.
    const ce::SettableClockInUse clock(kStandingClock); // the two taps come at one moment
    Fill(list, 3, u"10.0.0");
    Pump();
    notes.clear();
    RECT row = ItemRect(list, 1);
    POINT middle{20, (row.top + row.bottom) / 2};
    Tap(list, middle);
    Tap(list, middle);
    std::vector<UINT> clicks;
    // The selection changes of the first tap are in the record too and are left out, as only the
    // order of the clicks matters here.
    for (UINT code : Codes(kListId))
        if (code == NM_CLICK || code == NM_DBLCLK)
            clicks.push_back(code);
    // The double tap is told between the two clicks, so a parent that acts on NM_CLICK alone still
    // gets one for each tap.
    EXPECT_EQ(clicks, (std::vector<UINT>{NM_CLICK, NM_DBLCLK, NM_CLICK}));
    EXPECT_TRUE(IsSelected(list, 1));
    EXPECT_EQ(SendMessage(list, LVM_GETSELECTIONMARK, 0, 0), 1);
}

// A cancelled mode (a program closed under the pen) lets the pen go: the
// list gives up the capture, and a later lift tells the parent nothing.
TEST_F(ListViewTest, ACancelledModeLetsThePenGo)
{
    Fill(list, 3, u"10.0.0");
    Pump();
    RECT row = ItemRect(list, 1);
    LPARAM middle = MAKELPARAM(20, (row.top + row.bottom) / 2);
    SendMessage(list, WM_LBUTTONDOWN, 1, middle);
    ASSERT_EQ(GetCapture(), list);
    // The press has already selected the row and notified; what is checked is the silence after
    // the cancelled mode.
    notes.clear();
    SendMessage(list, WM_CANCELMODE, 0, 0);
    EXPECT_EQ(GetCapture(), nullptr);
    // The lift comes without a capture, and it must not be taken for the end of the earlier press.
    SendMessage(list, WM_LBUTTONUP, 0, middle);
    EXPECT_TRUE(Codes(kListId).empty());
}

// --- what a change costs on screen ---------------------------------------------

enum class Expect { Nothing, RowOne, BarOnly };

// A change to a list already painted, and the part of it that may need painting again.
struct UpdateCase {
    const char* name;
    std::function<void(HWND)> change;
    Expect expect;
};

class Updates : public ListViewTest, public ::testing::WithParamInterface<UpdateCase> {};

TEST_P(Updates, InvalidateOnlyWhatChangedOnScreen)
{
    Fill(list, 40, u"row");
    Pump();
    RECT update{};
    // Nothing may be waiting before the change, or an older update would be taken for its effect.
    ASSERT_FALSE(GetUpdateRect(list, &update, FALSE));

    GetParam().change(list);

    // FALSE asks only for the rectangle and leaves the background unerased; the call reports
    // whether anything is waiting to be painted.
    bool pending = GetUpdateRect(list, &update, FALSE);
    RECT row = ItemRect(list, 1);
    switch (GetParam().expect) {
    case Expect::Nothing:
        EXPECT_FALSE(pending);
        break;
    case Expect::RowOne:
        ASSERT_TRUE(pending);
        // Only the height is compared, since it shows that the neighbouring rows are left out; how
        // much of the row's width is drawn is left open.
        EXPECT_EQ(update.top, row.top);
        EXPECT_EQ(update.bottom, row.bottom);
        break;
    case Expect::BarOnly:
        // The scroll bar may need drawing or may not, so no update at all passes too. If there is
        // one, it must begin to the right of the first column's 90 px.
        if (pending) {
            EXPECT_GT(update.left, kWidths[0]) << "no row is drawn again";
        }
        break;
    }
}

// Rewriting a row with its own texts must cost nothing, which matters because a refresh overwrites
// every row. Index 40 equals the row count and therefore appends, and trimming to 39 deletes the
// last row; both happen below the rows shown, so at most the scroll bar changes.
INSTANTIATE_TEST_SUITE_P(
    ListView, Updates,
    ::testing::Values(
        UpdateCase{"ShownCellChanged", [](HWND l) { PutRow(l, 1, MakeRow(7, u"other")); }, Expect::RowOne},
        UpdateCase{"ShownCellRewrittenAlike", [](HWND l) { PutRow(l, 1, MakeRow(1, u"row")); }, Expect::Nothing},
        UpdateCase{"HiddenRowChanged", [](HWND l) { PutRow(l, 35, MakeRow(7, u"other")); }, Expect::Nothing},
        UpdateCase{"AppendedOutOfView", [](HWND l) { PutRow(l, 40, MakeRow(0, u"new")); }, Expect::BarOnly},
        UpdateCase{"DeletedOutOfView", [](HWND l) { TrimRows(l, 39); }, Expect::BarOnly}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace common_controls_test
