/*
 * Drives a tab control the way a parent window and a user would, by messages and by taps, and
 * checks its selection, its notifications, its layout and the pixels it draws. The fixture
 * supplies the control as `tabs`, collects notifications in `notes`, and answers a pending change
 * according to refuseTabChange. Tests that need all three tabs call CreatePageTabs first, which
 * also empties the notes, so what they read afterwards comes from their own actions. Selection set
 * by message is expected to stay silent, while a tap notifies the parent before and after the
 * change.
 */
#include <string>
#include <vector>

#include "common_controls_fixture.h"

namespace common_controls_test {
namespace {

// The viewer's page tabs; their spaces set their widths.
const std::u16string kTabTexts[] = {u"    TCP/IP    ", u"      UDP       ", u"      ICMP      "};

void InsertTab(HWND tabs, int index, const std::u16string& text)
{
    // pszText is a pointer to writable text, so the constant is copied. The copy only has to last
    // until SendMessage returns.
    std::u16string buffer = text;
    TCITEM item{};
    item.mask = TCIF_TEXT;
    item.pszText = buffer.data();
    // The mask names the text alone, so the image index is not taken from here.
    item.iImage = -1;
    SendMessage(tabs, TCM_INSERTITEMW, index, reinterpret_cast<LPARAM>(&item));
}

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
        // Work left over from inserting the tabs is done before the notes are cleared; in the
        // other order it could add notes to the test that follows.
        Pump();
        notes.clear();
    }
};

TEST_F(TabControlTest, TheFirstTabIsSelectedAsItArrivesAndNoneBefore)
{
    // -1 means that no tab is selected, which holds only while the control is empty.
    EXPECT_EQ(SendMessage(tabs, TCM_GETCURSEL, 0, 0), -1);
    InsertTab(tabs, 0, kTabTexts[0]);
    EXPECT_EQ(SendMessage(tabs, TCM_GETCURSEL, 0, 0), 0);
    InsertTab(tabs, 1, kTabTexts[1]);
    InsertTab(tabs, 2, kTabTexts[2]);
    EXPECT_EQ(SendMessage(tabs, TCM_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(SendMessage(tabs, TCM_GETITEMCOUNT, 0, 0), 3);

    // Filled with '#' so that a missing terminator or a text that was never written shows up in
    // the comparison.
    std::vector<char16_t> buffer(32, u'#');
    TCITEM item{};
    item.mask = TCIF_TEXT;
    item.pszText = buffer.data();
    item.cchTextMax = 32;
    SendMessage(tabs, TCM_GETITEMW, 1, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(std::u16string(buffer.data()), kTabTexts[1]) << "spaces kept";

    // TCM_SETCURSEL returns the tab selected before, here 0, and not the new one.
    EXPECT_EQ(SendMessage(tabs, TCM_SETCURSEL, 2, 0), 0);
    EXPECT_EQ(SendMessage(tabs, TCM_GETCURSEL, 0, 0), 2);
    // An index past the end is refused with -1 and leaves tab 2 selected, as the next check shows.
    EXPECT_EQ(SendMessage(tabs, TCM_SETCURSEL, 7, 0), -1) << "no such tab";
    EXPECT_EQ(SendMessage(tabs, TCM_GETCURSEL, 0, 0), 2);
    EXPECT_TRUE(Codes(kTabId).empty()) << "setting the selection tells no one";
}

// One tap and what the parent should see of it. codes and selectedDuring run in parallel, one
// entry for each notification, in order.
struct TabTapCase {
    const char* name;
    int tab; // -1: right of the last tab
    bool refuse;
    std::vector<UINT> codes;
    // The first entry is still the old tab and the second the new one: a tap on tab 1 gives {0,
    // 1}.
    std::vector<LRESULT> selectedDuring; // TCM_GETCURSEL inside each notification
    LRESULT selectedAfter;
};

class TabTaps : public TabControlTest, public ::testing::WithParamInterface<TabTapCase> {};

TEST_P(TabTaps, NotifyBeforeAndAfterTheChange)
{
    const TabTapCase& c = GetParam();
    CreatePageTabs();
    // Set after the tabs exist and before the tap, so it affects only the change under test.
    refuseTabChange = c.refuse;
    HWND focus = GetFocus();

    RECT client{};
    GetClientRect(tabs, &client);
    RECT last = TabRect(tabs, 2);
    // The case beside the tabs needs free space to tap in; without it the tap would land on a tab
    // or outside the control.
    ASSERT_LT(last.right + 2, client.right) << "room right of the tabs";
    // For -1 the target runs from one pixel past the last tab to the edge of the client area, and
    // its middle is tapped like that of a tab.
    RECT target = c.tab >= 0 ? TabRect(tabs, c.tab) : RECT{last.right + 1, last.top, client.right, last.bottom};
    Tap(tabs, POINT{(target.left + target.right) / 2, (target.top + target.bottom) / 2});

    EXPECT_EQ(Codes(kTabId), c.codes);
    std::vector<LRESULT> during;
    // Notes from other controls are skipped, so the list lines up with the codes of the tab
    // control.
    for (const Note& note : notes)
        if (note.id == kTabId)
            during.push_back(note.selected);
    EXPECT_EQ(during, c.selectedDuring);
    EXPECT_EQ(SendMessage(tabs, TCM_GETCURSEL, 0, 0), c.selectedAfter);
    EXPECT_EQ(GetFocus(), focus) << "TCS_FOCUSNEVER: a tap never takes the focus";
}

// Tapping the selected tab sends both notifications though nothing changes. A refusal stops after
// TCN_SELCHANGING and keeps tab 0.
INSTANTIATE_TEST_SUITE_P(
    TabControl, TabTaps,
    ::testing::Values(TabTapCase{"OtherTab", 1, false, {TCN_SELCHANGING, TCN_SELCHANGE}, {0, 1}, 1},
                      TabTapCase{"LastTab", 2, false, {TCN_SELCHANGING, TCN_SELCHANGE}, {0, 2}, 2},
                      TabTapCase{"SelectedTabStillNotifies", 0, false, {TCN_SELCHANGING, TCN_SELCHANGE}, {0, 0}, 0},
                      TabTapCase{"RefusedByTheParent", 1, true, {TCN_SELCHANGING}, {0}, 0},
                      TabTapCase{"BesideTheTabs", -1, false, {}, {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TabControlTest, TabsAreAsWideAsTheirTextsAndTheSelectedOneJoinsThePage)
{
    CreatePageTabs();
    // Neighbouring tabs share an edge: the right of one is the left of the next, with no gap or
    // overlap.
    RECT tab[3] = {TabRect(tabs, 0), TabRect(tabs, 1), TabRect(tabs, 2)};
    EXPECT_EQ(tab[0].left, 0);
    EXPECT_EQ(tab[1].left, tab[0].right);
    EXPECT_EQ(tab[2].left, tab[1].right);
    EXPECT_GT(tab[1].right - tab[1].left, tab[0].right - tab[0].left) << "two more spaces than TCP/IP's";

    const auto white = SysPixel(COLOR_WINDOW);
    const auto grey = SysPixel(COLOR_BTNFACE);
    const auto line = SysPixel(COLOR_WINDOWFRAME);
    // Just inside each tab's left edge, away from its text.
    auto faceOf = [&](int i) { return PixelAt(tabs, tab[i].left + 2, tab[i].bottom / 2); };
    // Row 0 is the top border of a tab. It has the line colour on unselected tabs and turns white
    // on the selected one.
    auto topOf = [&](int i) { return PixelAt(tabs, tab[i].left + 2, 0); };
    // The second round also shows that tab 0 goes back to grey and regains its line once tab 1 is
    // selected.
    for (int selected : {0, 1}) {
        SendMessage(tabs, TCM_SETCURSEL, selected, 0);
        // Lets the control repaint; the pixels read below would otherwise still show the earlier
        // selection.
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
