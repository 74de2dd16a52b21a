/*
 * Drives a tab control with three tabs through messages, taps and key presses, and checks which
 * tab is selected, what the parent is told and what is painted. The base fixture supplies the
 * windows and the list of recorded notifications. Most tests first call CreatePageTabs, which
 * leaves the first tab selected and the list empty, so a test sees only what its own input caused.
 * The parameterized tests each run one body over a table of cases. Their expected codes and
 * selections are compared as whole ordered lists, so a missing, extra or swapped notification
 * fails.
 */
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

// The viewer's page tabs; their spaces set their widths.
const std::u16string kTabTexts[] = {u"    TCP/IP    ", u"      UDP       ", u"      ICMP      "};

// The text is copied because pszText is a pointer to writable characters and the argument is
// const. The copy lives until SendMessage has returned, which is as long as the pointer is needed.
// The result is dropped, so a failed insertion shows only in later checks.
void InsertTab(HWND tabs, int index, const std::u16string& text)
{
    std::u16string buffer = text;
    TCITEM item{};
    item.mask = TCIF_TEXT;
    item.pszText = buffer.data();
    // The mask names the text alone, so this value is not part of the request.
    item.iImage = -1;
    SendMessage(tabs, TCM_INSERTITEMW, index, reinterpret_cast<LPARAM>(&item));
}

// The rectangle is in the tab control's own client coordinates, so it can be compared with
// GetClientRect and used for taps and pixel reads on the same window.
RECT TabRect(HWND tabs, int index)
{
    RECT rect{};
    SendMessage(tabs, TCM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&rect));
    return rect;
}

class TabControlTest : public CommonControlsTest {
protected:
    void CreatePageTabs()
    {
        for (int i = 0; i < 3; ++i)
            InsertTab(tabs, i, kTabTexts[i]);
        // Pumping comes before clearing, so that notes recorded while the insertions settle are
        // thrown away too.
        Pump();
        notes.clear();
    }
};

TEST_F(TabControlTest, TheFirstTabIsSelectedAsItArrivesAndNoneBefore)
{
    EXPECT_EQ(SendMessage(tabs, TCM_GETCURSEL, 0, 0), -1);
    InsertTab(tabs, 0, kTabTexts[0]);
    EXPECT_EQ(SendMessage(tabs, TCM_GETCURSEL, 0, 0), 0);
    InsertTab(tabs, 1, kTabTexts[1]);
    InsertTab(tabs, 2, kTabTexts[2]);
    EXPECT_EQ(SendMessage(tabs, TCM_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(SendMessage(tabs, TCM_GETITEMCOUNT, 0, 0), 3);

    // Filled with '#' rather than zeros, so the terminator has to come from the control; a text
    // cut short or not ended would not compare equal.
    std::vector<char16_t> buffer(32, u'#');
    TCITEM item{};
    item.mask = TCIF_TEXT;
    item.pszText = buffer.data();
    item.cchTextMax = 32;
    SendMessage(tabs, TCM_GETITEMW, 1, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(std::u16string(buffer.data()), kTabTexts[1]) << "spaces kept";

    // TCM_SETCURSEL answers with the tab selected before, here 0. For an index past the end it
    // answers -1 and the selection stays at 2.
    EXPECT_EQ(SendMessage(tabs, TCM_SETCURSEL, 2, 0), 0);
    EXPECT_EQ(SendMessage(tabs, TCM_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(SendMessage(tabs, TCM_SETCURSEL, 7, 0), -1) << "no such tab";
    EXPECT_EQ(SendMessage(tabs, TCM_GETCURSEL, 0, 0), 2);
    EXPECT_TRUE(Codes(kTabId).empty()) << "setting the selection tells no one";
}

struct TabTapCase {
    const char* name;
    int tab; // -1: right of the last tab
    bool refuse;
    // Runs in step with selectedDuring, one entry for each notification. In a switch from 0 to 1,
    // TCN_SELCHANGING still sees 0 and TCN_SELCHANGE already sees 1.
    std::vector<UINT> codes;
    std::vector<LRESULT> selectedDuring; // TCM_GETCURSEL inside each notification
    LRESULT selectedAfter;
};

class TabTaps : public TabControlTest, public ::testing::WithParamInterface<TabTapCase> {};

TEST_P(TabTaps, NotifyBeforeAndAfterTheChange)
{
    const TabTapCase& c = GetParam();
    CreatePageTabs();
    refuseTabChange = c.refuse;
    // Read before the tap, as the check at the end is that the focus has not moved from here.
    HWND focus = GetFocus();

    RECT client{};
    GetClientRect(tabs, &client);
    RECT last = TabRect(tabs, 2);
    // The tap beside the tabs needs a point that is past the last tab and still inside the window.
    // With last.right at 100 and client.right at 103, the target runs from 101 to 103 and its
    // middle is 102.
    ASSERT_LT(last.right + 2, client.right) << "room right of the tabs";
    RECT target = c.tab >= 0 ? TabRect(tabs, c.tab) : RECT{last.right + 1, last.top, client.right, last.bottom};
    Tap(tabs, POINT{(target.left + target.right) / 2, (target.top + target.bottom) / 2});

    EXPECT_EQ(Codes(kTabId), c.codes);
    // The notes can hold other controls' notifications, so only those from the tab control are
    // gathered.
    std::vector<LRESULT> during;
    for (const Note& note : notes)
        if (note.id == kTabId)
            during.push_back(note.selected);
    EXPECT_EQ(during, c.selectedDuring);
    EXPECT_EQ(SendMessage(tabs, TCM_GETCURSEL, 0, 0), c.selectedAfter);
    EXPECT_EQ(GetFocus(), focus) << "TCS_FOCUSNEVER: a tap never takes the focus";
}

// Tapping the selected tab still sends both codes, with 0 seen in each. A refusal ends the
// exchange after TCN_SELCHANGING, so the selection stays at 0 and no TCN_SELCHANGE follows.
INSTANTIATE_TEST_SUITE_P(
    TabControl, TabTaps,
    ::testing::Values(TabTapCase{"OtherTab", 1, false, {TCN_SELCHANGING, TCN_SELCHANGE}, {0, 1}, 1},
                      TabTapCase{"LastTab", 2, false, {TCN_SELCHANGING, TCN_SELCHANGE}, {0, 2}, 2},
                      TabTapCase{"SelectedTabStillNotifies", 0, false, {TCN_SELCHANGING, TCN_SELCHANGE}, {0, 0}, 0},
                      TabTapCase{"RefusedByTheParent", 1, true, {TCN_SELCHANGING}, {0}, 0},
                      TabTapCase{"BesideTheTabs", -1, false, {}, {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Keys that switch the page: Ctrl+Tab and Ctrl+Shift+Tab, Ctrl+Page Down and
// Ctrl+Page Up from any control of the dialog (the dialog hands them to its
// tab control) step round the tabs,
// Left and Right on the tab control itself step and stop at the ends; the
// parent hears what a tap tells it, in the same order.
struct TabKeyCase {
    const char* name;
    bool onTabs; // the tab control has the focus, else the list
    // Set with TCM_SETCURSEL, which sends no notification, so the starting tab adds nothing to the
    // expected codes.
    int from;
    UINT key;
    unsigned modifiers;
    bool refuse;
    std::vector<UINT> codes;
    std::vector<LRESULT> selectedDuring;
    LRESULT selectedAfter;
};

class TabKeys : public TabControlTest, public ::testing::WithParamInterface<TabKeyCase> {};

TEST_P(TabKeys, SwitchThePageWithTheNotificationsOfATap)
{
    using testing_support::PressKey;
    const TabKeyCase& c = GetParam();
    // Key state is shared between cases; a modifier left down by an earlier one would change what
    // this key means.
    ce::windows::ResetKeyState();
    CreatePageTabs();
    SendMessage(tabs, TCM_SETCURSEL, c.from, 0);
    SetFocus(c.onTabs ? tabs : list);
    refuseTabChange = c.refuse;
    Pump();
    // Cleared a second time because moving the focus may have been noted since CreatePageTabs.
    notes.clear();

    PressKey(c.key, c.modifiers, dialog);
    EXPECT_EQ(Codes(kTabId), c.codes);
    std::vector<LRESULT> during;
    for (const Note& note : notes)
        if (note.id == kTabId)
            during.push_back(note.selected);
    EXPECT_EQ(during, c.selectedDuring);
    EXPECT_EQ(SendMessage(tabs, TCM_GETCURSEL, 0, 0), c.selectedAfter);
    EXPECT_EQ(GetFocus(), c.onTabs ? tabs : list) << "the focus stays where it was";
    SetFocus(nullptr);
}

using testing_support::kControl;
using testing_support::kShift;
// What a completed switch sends. Rows that are refused or change nothing spell out their own
// shorter list.
const std::vector<UINT> kSwitch{TCN_SELCHANGING, TCN_SELCHANGE};

// With three tabs, Ctrl+Tab from 2 goes round to 0 and Ctrl+Shift+Tab from 0 to 2. Plain Left and
// Right stop at the ends and send nothing there, unlike a tap on the tab already selected.
INSTANTIATE_TEST_SUITE_P(
    TabControl, TabKeys,
    ::testing::Values(
        TabKeyCase{"CtrlTabFromTheList", false, 0, VK_TAB, kControl, false, kSwitch, {0, 1}, 1},
        TabKeyCase{"CtrlShiftTabGoesBackRound", false, 0, VK_TAB, kControl | kShift, false, kSwitch, {0, 2}, 2},
        TabKeyCase{"CtrlTabGoesRoundFromTheLast", false, 2, VK_TAB, kControl, false, kSwitch, {2, 0}, 0},
        TabKeyCase{"CtrlTabOnTheTabs", true, 1, VK_TAB, kControl, false, kSwitch, {1, 2}, 2},
        TabKeyCase{"CtrlTabRefused", false, 0, VK_TAB, kControl, true, {TCN_SELCHANGING}, {0}, 0},
        TabKeyCase{"RightOnTheTabs", true, 0, VK_RIGHT, 0, false, kSwitch, {0, 1}, 1},
        TabKeyCase{"LeftOnTheTabs", true, 2, VK_LEFT, 0, false, kSwitch, {2, 1}, 1},
        TabKeyCase{"LeftStopsAtTheFirst", true, 0, VK_LEFT, 0, false, {}, {}, 0},
        TabKeyCase{"RightStopsAtTheLast", true, 2, VK_RIGHT, 0, false, {}, {}, 2},
        TabKeyCase{"RightOnTheListIsTheList", false, 0, VK_RIGHT, 0, false, {}, {}, 0},
        TabKeyCase{"TabAloneSwitchesNoPage", false, 0, VK_TAB, 0, false, {}, {}, 0},
        TabKeyCase{"CtrlPageDownFromTheList", false, 0, VK_NEXT, kControl, false, kSwitch, {0, 1}, 1},
        TabKeyCase{"CtrlPageDownGoesRoundFromTheLast", false, 2, VK_NEXT, kControl, false, kSwitch, {2, 0}, 0},
        TabKeyCase{"CtrlPageUpGoesBackRound", false, 0, VK_PRIOR, kControl, false, kSwitch, {0, 2}, 2},
        TabKeyCase{"CtrlPageUpOnTheTabs", true, 1, VK_PRIOR, kControl, false, kSwitch, {1, 0}, 0},
        TabKeyCase{"PageDownAloneIsTheLists", false, 0, VK_NEXT, 0, false, {}, {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A tab control is a tab stop when its template says WS_TABSTOP, and takes
// the focus on a tap unless it has TCS_FOCUSNEVER; with the focus, Right
// switches the page as a tap does. The viewer's tab bar has neither.
struct TabFocusCase {
    const char* name;
    // Goes into the template for the tab control only. WS_TABSTOP decides reachedByTab and
    // TCS_FOCUSNEVER decides focusedByTap, independently, so the table holds all four
    // combinations.
    DWORD style;
    bool reachedByTab;
    bool focusedByTap;
};

class TabFocus : public TabControlTest, public ::testing::WithParamInterface<TabFocusCase> {};

TEST_P(TabFocus, ATabStopIsReachedByTabAndSwitchedByRight)
{
    using testing_support::kShift;
    using testing_support::PressKey;
    const TabFocusCase& c = GetParam();
    ce::windows::ResetKeyState();
    // The style must be in the template when the control is made, so the fixture's dialog is
    // replaced. The dialog, list and tabs handles must then all be set again, as the old ones died
    // with it.
    DestroyWindow(dialog);
    TemplateWriter layout(WS_POPUP | WS_VISIBLE, 0, 0, 162, 166, u"Tab stops");
    layout.Control(kListId, u"SysListView32", u"List1", 0x50810001, 0, 20, 161, 125)
        .Control(kTabId, u"SysTabControl32", u"Tab1", c.style, 0, 151, 160, 16);
    dialog = CreateDialogIndirectParam(GetModuleHandle(nullptr), layout.Get(), nullptr, RecordingDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    list = GetDlgItem(dialog, kListId);
    tabs = GetDlgItem(dialog, kTabId);
    CreatePageTabs();
    ASSERT_EQ(GetFocus(), list) << "the first tab stop has the focus";

    // When the tab control is no tab stop, the list is the only one, and Tab comes back to it.
    PressKey(VK_TAB, 0, dialog);
    EXPECT_EQ(GetFocus(), c.reachedByTab ? tabs : list);
    EXPECT_TRUE(Codes(kTabId).empty()) << "the focus alone switches no page";
    PressKey(VK_RIGHT, 0, dialog);
    if (c.reachedByTab) {
        EXPECT_EQ(Codes(kTabId), (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGE}));
        EXPECT_EQ(SendMessage(tabs, TCM_GETCURSEL, 0, 0), 1);
        notes.clear();
        PressKey(VK_TAB, kShift, dialog);
        EXPECT_EQ(GetFocus(), list) << "Shift+Tab goes back to the list";
    } else {
        EXPECT_TRUE(Codes(kTabId).empty()) << "Right went to the list";
        EXPECT_EQ(SendMessage(tabs, TCM_GETCURSEL, 0, 0), 0);
    }

    // The selection is now 1 or 0 depending on the branch taken, so tapping tab 2 is a real change
    // in both.
    notes.clear();
    RECT last = TabRect(tabs, 2);
    Tap(tabs, POINT{(last.left + last.right) / 2, (last.top + last.bottom) / 2});
    EXPECT_EQ(GetFocus(), c.focusedByTap ? tabs : list);
    EXPECT_EQ(Codes(kTabId), (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGE}));
    EXPECT_EQ(SendMessage(tabs, TCM_GETCURSEL, 0, 0), 2);
    if (c.focusedByTap) {
        notes.clear();
        PressKey(VK_LEFT, 0, dialog);
        EXPECT_EQ(Codes(kTabId), (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGE}));
        EXPECT_EQ(SendMessage(tabs, TCM_GETCURSEL, 0, 0), 1) << "Left after the tap";
    }
    SetFocus(nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    TabControl, TabFocus,
    ::testing::Values(TabFocusCase{"TheViewersTabBar", WS_CHILD | WS_VISIBLE | TCS_FOCUSNEVER, false, false},
                      TabFocusCase{"ATabStop", WS_CHILD | WS_VISIBLE | WS_TABSTOP, true, true},
                      TabFocusCase{"ATabStopThatATapLeavesAlone", WS_CHILD | WS_VISIBLE | WS_TABSTOP | TCS_FOCUSNEVER,
                                   true, false},
                      TabFocusCase{"NoTabStopButATapFocuses", WS_CHILD | WS_VISIBLE, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The first tap moves the selection from 0 to 1; the second lands on the selected tab and must
// still send its own pair, which makes four codes.
TEST_F(TabControlTest, AQuickSecondTapIsATapToo)
{
    const ce::SettableClockInUse clock(kStandingClock); // the two taps come at one moment
    CreatePageTabs();
    RECT second = TabRect(tabs, 1);
    POINT middle{(second.left + second.right) / 2, (second.top + second.bottom) / 2};
    Tap(tabs, middle);
    Tap(tabs, middle); // a double tap on a class with CS_DBLCLKS
    EXPECT_EQ(Codes(kTabId), (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGE, TCN_SELCHANGING, TCN_SELCHANGE}));
    EXPECT_EQ(SendMessage(tabs, TCM_GETCURSEL, 0, 0), 1);
}

TEST_F(TabControlTest, TabsAreAsWideAsTheirTextsAndTheSelectedOneJoinsThePage)
{
    CreatePageTabs();
    RECT tab[3] = {TabRect(tabs, 0), TabRect(tabs, 1), TabRect(tabs, 2)};
    EXPECT_EQ(tab[0].left, 0);
    EXPECT_EQ(tab[1].left, tab[0].right);
    EXPECT_EQ(tab[2].left, tab[1].right);
    EXPECT_GT(tab[1].right - tab[1].left, tab[0].right - tab[0].left) << "two more spaces than TCP/IP's";

    // Expected colours are looked up from the system colours, so the checks follow the palette in
    // use.
    const auto white = SysPixel(COLOR_WINDOW);
    const auto grey = SysPixel(COLOR_BTNFACE);
    const auto line = SysPixel(COLOR_WINDOWFRAME);
    // Just inside each tab's left edge, away from its text.
    auto faceOf = [&](int i) { return PixelAt(tabs, tab[i].left + 2, tab[i].bottom / 2); };
    auto topOf = [&](int i) { return PixelAt(tabs, tab[i].left + 2, 0); };
    // The second round matters most: tab 0 was painted as selected, and must turn grey and get its
    // top line back when tab 1 takes over.
    for (int selected : {0, 1}) {
        SendMessage(tabs, TCM_SETCURSEL, selected, 0);
        // Lets the repaint happen before any pixel is read.
        Pump();
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE("tab " + std::to_string(i) + ", selected " + std::to_string(selected));
            EXPECT_EQ(faceOf(i), i == selected ? white : grey);
            EXPECT_EQ(topOf(i), i == selected ? white : line) << "no line between the page and the selected tab";
            EXPECT_EQ(PixelAt(tabs, tab[i].left, tab[i].bottom / 2), line) << "each tab is outlined";
        }
    }
}

} // namespace
} // namespace common_controls_test
