// The Today screen's own pages: the settings page (names as the user reads
// them, a list that scrolls, Escape) and the owner page behind the owner line.
#include <algorithm>
#include <string>
#include <thread>

#include "base/text_convert.h"
#include "drawing/color.h"
#include "session/wire.h"
#include "today_harness.h"

namespace today_test {
namespace {

using namespace std::chrono_literals;

constexpr POINT kSettingsButton{25, 307};
constexpr POINT kDone{225, 13};
// y is 26 + 22 + 11 = 59: past the bar and the first line, then half way down the second.
constexpr POINT kOwnerLine{120, 26 + 22 + 11}; // the second line below the navigation bar

// The pages share the window class Dialog and are told apart by caption. Only the first Dialog in
// the report is looked at; null means that it has another caption or that there is none.
const ReportedWindow* Page(const WindowReport& report, std::u16string_view caption)
{
    const ReportedWindow* dialog = Find(report, u"Dialog");
    return dialog != nullptr && dialog->text == caption ? dialog : nullptr;
}

// The page counts as shown only once its list reports rows, so the tests can pass that list to
// Names, which reads the rows without a check of its own.
bool SettingsShown(const WindowReport& report)
{
    const ReportedWindow* list = Find(report, u"SysListView32", kItemList);
    return Page(report, u"Today Items") != nullptr && list != nullptr && list->rows.has_value();
}

// Takes the first cell of each row. A row without cells still adds an empty name, so a position in
// the result is also the row's number in the list.
std::vector<std::u16string> Names(const ReportedWindow& list)
{
    std::vector<std::u16string> names;
    for (const auto& row : *list.rows)
        names.push_back(row.empty() ? std::u16string() : row.front());
    return names;
}

// Fills the list past its height, checks the shown names and the scroll bar, then scrolls and taps
// the top row to learn which item has moved there. That item is ticked and Done pressed, and the
// registry must show it switched on.
TEST_F(TodayTest, TheSettingsPageNamesItemsWithoutQuotesAndScrollsWhenTheyOverflow)
{
    ASSERT_EQ(Register(kTallyport), ERROR_SUCCESS);
    std::vector<std::u16string> extras;
    // Gives the names "Extra A" (i = 1) to "Extra O" (i = 15).
    for (int i = 1; i <= 15; ++i)
        extras.push_back(u"Extra " + std::u16string(1, static_cast<char16_t>(u'A' + i - 1)));
    // Registered switched off, so that ticking one later shows as a change from 0 to 1.
    for (const auto& name : extras)
        ASSERT_EQ(Register(Registration{name.c_str(), u"\\Windows\\Misfit.dll", 0, 0}), ERROR_SUCCESS);
    RunningProgram today("today.exe");
    today.Tap(kSettingsButton.x, kSettingsButton.y);
    WindowReport report = today.WaitFor(SettingsShown);
    ASSERT_TRUE(SettingsShown(report));
    const ReportedWindow* list = Find(report, u"SysListView32", kItemList);
    ASSERT_NE(list, nullptr);
    std::vector<std::u16string> names = Names(*list);
    // The 15 extras and Tallyport.
    ASSERT_EQ(names.size(), 16u);
    EXPECT_NE(std::find(names.begin(), names.end(), u"Tallyport"), names.end()) << "shown without its quotes";
    for (const auto& name : names)
        EXPECT_TRUE(name.empty() || name.front() != u'"') << std::string(name.begin(), name.end());
    ASSERT_TRUE(list->rowTop && list->rowHeight);
    // Aims at the middle of the top row: a rowTop of 60 and a rowHeight of 18 would give 69.
    const int rowMiddle = *list->rowTop + *list->rowHeight / 2;
    EXPECT_EQ(list->selectionMark, 0) << "the first item is chosen";

    // A scroll bar along the list's right side, its face in the button colour.
    Surface screen = today.Screen();
    const auto face = ce::gdi::ToPixel(GetSysColor(COLOR_BTNFACE));
    int barFace = 0;
    // Walks down one pixel column, 6 in from the list's right edge. Requiring more than 20 matches
    // keeps a few stray pixels of the same colour from passing as a bar.
    for (int y = *list->rowTop; y < list->bottom - 1; ++y)
        barFace += screen.At(list->right - 6, y) == face ? 1 : 0;
    EXPECT_GT(barFace, 20) << "the items overflow: a scroll bar";

    // The wheel scrolls: a tap on the top row afterwards chooses a later item.
    ASSERT_TRUE(today.Wheel((list->left + list->right) / 2, rowMiddle, -3 * WHEEL_DELTA));
    today.Tap(list->left + 60, rowMiddle);
    report = today.Report();
    // The old pointer led into the report that was just replaced, so the list has to be looked up
    // again.
    list = Find(report, u"SysListView32", kItemList);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->selectionMark.has_value());
    // The mark counts from the first item of the whole list, not from the first visible row, so it
    // can index the names read before scrolling.
    const int top = *list->selectionMark;
    EXPECT_GT(top, 0) << "the list scrolled";

    // The box of that row switches its item on, and Done stores it.
    std::u16string chosen = names[static_cast<std::size_t>(top)];
    // The shown name works as the key name for an extra, which has no quotes; Tallyport's key
    // needs the quoted kTallyport.name.
    ASSERT_EQ(StoredEnabled(chosen.c_str()), 0u);
    // Nine pixels from the left lies on the check box, while the tap at 60 only chose the row.
    today.Tap(list->left + 9, rowMiddle);
    today.Tap(kDone.x, kDone.y);
    // Waits for the page to go before the registry is read, as Done is handled in the other
    // process.
    today.WaitFor([](const WindowReport& r) { return !SettingsShown(r); });
    EXPECT_EQ(StoredEnabled(chosen.c_str()), 1u);
    EXPECT_EQ(StoredEnabled(kTallyport.name), 1u);
}

// An item that took the screen down: the page chooses it and says why it is
// off; ticking it again clears the fault, and the screen tries it anew.
TEST_F(TodayTest, TheSettingsPageSaysWhyTheScreenSwitchedAnItemOffAndTickingItTriesItAgain)
{
    ASSERT_EQ(Register(kTallyport), ERROR_SUCCESS);
    ASSERT_EQ(Register(Registration{u"Crash", u"\\Windows\\Misfit.dll"}), ERROR_SUCCESS);
    // Has to exist before the screen starts: under AddressSanitizer the crash would otherwise end
    // in exit status 1, and the stored fault would not name SIGSEGV.
    SignalsEndPrograms signalsEnd;
    RunningProgram today("today.exe");
    // Waits for both values, because they are separate registry entries and the fault is
    // dereferenced below.
    auto switchedOff = [] { return StoredEnabled(u"Crash") == 0u && StoredFault(u"Crash").has_value(); };
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!switchedOff() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(switchedOff()) << today.Errors();
    const std::u16string fault = *StoredFault(u"Crash");
    EXPECT_EQ(fault, u"crashed (SIGSEGV) in its start (export 240)");

    // The crash took the screen down, so the tap has to wait until it runs again; the good item's
    // window shows that it does.
    today.WaitFor([](const WindowReport& r) { return Find(r, u"Tallyport") != nullptr; }, 30s);
    today.Tap(kSettingsButton.x, kSettingsButton.y);
    WindowReport report = today.WaitFor(SettingsShown);
    ASSERT_TRUE(SettingsShown(report));
    const ReportedWindow* list = Find(report, u"SysListView32", kItemList);
    ASSERT_NE(list, nullptr);
    const auto names = Names(*list);
    const auto crash = std::find(names.begin(), names.end(), u"Crash");
    ASSERT_NE(crash, names.end());
    const int row = static_cast<int>(crash - names.begin());
    EXPECT_EQ(list->selectionMark, row) << "the item switched off is chosen";
    const ReportedWindow* why = Find(report, u"Static", 1003);
    ASSERT_NE(why, nullptr);
    // The stored fault has no subject of its own: the page puts "it" before it, and the error line
    // puts the item's name there.
    EXPECT_EQ(why->text, u"Switched off: it " + fault + u". Tick it to turn it on again.");

    ASSERT_TRUE(list->rowTop && list->rowHeight);
    // Taps the check box in the middle of the item's row: row 1 with a rowTop of 60 and a
    // rowHeight of 18 would be at 60 + 18 + 9 = 87.
    today.Tap(list->left + 9, *list->rowTop + row * *list->rowHeight + *list->rowHeight / 2);
    today.Tap(kDone.x, kDone.y);
    // Stored on, without its fault; the reload starts it, it takes the screen
    // down again, and is switched off again with the same reason.
    const std::string line = "Today: item Crash " + ce::ToUtf8(fault) + "; switched off";
    // The registry looks the same after the first and the second crash, so the lines in the error
    // output are counted instead. One is there from before the tick.
    auto timesSwitchedOff = [&] {
        const std::string errors = today.Errors();
        int times = 0;
        for (auto at = errors.find(line); at != std::string::npos; at = errors.find(line, at + 1))
            ++times;
        return times;
    };
    const auto again = std::chrono::steady_clock::now() + 30s;
    // The loop ends at two or more, but the check after it wants exactly two, so a further crash
    // already logged fails the test.
    while (timesSwitchedOff() < 2 && std::chrono::steady_clock::now() < again)
        std::this_thread::sleep_for(50ms);
    EXPECT_EQ(timesSwitchedOff(), 2) << today.Errors();
    EXPECT_TRUE(switchedOff());
    EXPECT_EQ(StoredFault(u"Crash"), fault);
    EXPECT_TRUE(
        today.WaitFor([](const WindowReport& r) { return Find(r, u"Tallyport") != nullptr; }, 30s).windows.size() > 0);
}

// Makes the same switch twice by keys alone. Left with Escape, the registry must still hold 1 and
// the item's window must stay; left with Enter, it must hold 0 and the window must go.
TEST_F(TodayTest, EscapeClosesTheSettingsPageWithoutStoringItsSwitches)
{
    ASSERT_EQ(Register(kTallyport), ERROR_SUCCESS);
    RunningProgram today("today.exe");
    today.WaitFor([](const WindowReport& r) { return Find(r, u"Tallyport") != nullptr; });

    // F10 works the menu bar's first button, Settings; Space switches the
    // chosen item off in the list; Escape leaves.
    ASSERT_TRUE(today.Key(VK_F10));
    ASSERT_TRUE(SettingsShown(today.WaitFor(SettingsShown)));
    ASSERT_TRUE(today.Key(VK_SPACE));
    ASSERT_TRUE(today.Key(VK_ESCAPE));
    WindowReport report = today.WaitFor([](const WindowReport& r) { return !SettingsShown(r); });
    EXPECT_FALSE(SettingsShown(report));
    EXPECT_EQ(StoredEnabled(kTallyport.name), 1u) << "Escape stores nothing";
    EXPECT_NE(Find(report, u"Tallyport"), nullptr) << "the item stays";

    // The same keys with Enter in place of Escape store the switch.
    ASSERT_TRUE(today.Key(VK_F10));
    ASSERT_TRUE(SettingsShown(today.WaitFor(SettingsShown)));
    ASSERT_TRUE(today.Key(VK_SPACE));
    ASSERT_TRUE(today.Key(VK_RETURN));
    // Waits for the item's window to go as well as the page, since the page may close before the
    // reload is done.
    report = today.WaitFor([](const WindowReport& r) { return !SettingsShown(r) && !Find(r, u"Tallyport"); });
    EXPECT_EQ(StoredEnabled(kTallyport.name), 0u);
    EXPECT_EQ(Find(report, u"Tallyport"), nullptr) << "the screen reloaded without the item";
}

// The screen's lines share the class TodayLine, and id 2 picks the owner's. Null when the report
// has no such line.
const ReportedWindow* OwnerLine(const WindowReport& report)
{
    return Find(report, u"TodayLine", 2);
}

// Follows a name from the page to the registry and back: typed and stored with Done, shown on the
// line and in the reopened page, and kept when a second edit is left with Escape.
TEST_F(TodayTest, TheOwnerLineOpensAPageThatStoresTheNameTheLineThenShows)
{
    RunningProgram today("today.exe");
    WindowReport report = today.Report();
    ASSERT_NE(OwnerLine(report), nullptr);
    EXPECT_EQ(OwnerLine(report)->text, u"Tap here to set owner information");

    today.Tap(kOwnerLine.x, kOwnerLine.y);
    report = today.WaitFor([](const WindowReport& r) { return Page(r, u"Owner Information") != nullptr; });
    ASSERT_NE(Page(report, u"Owner Information"), nullptr);
    ASSERT_NE(Find(report, u"Edit"), nullptr);
    EXPECT_EQ(Find(report, u"Edit")->text, u"");
    ASSERT_TRUE(today.Type(u"Ada Lovelace"));
    today.Tap(kDone.x, kDone.y);
    // Waits for the new text itself, not only for the page to close, so a report taken before the
    // line is updated does not end the wait. The null test must come before the text is read.
    report = today.WaitFor([](const WindowReport& r) {
        return Page(r, u"Owner Information") == nullptr && OwnerLine(r) != nullptr &&
               OwnerLine(r)->text == u"Owner: Ada Lovelace";
    });
    ASSERT_NE(OwnerLine(report), nullptr);
    EXPECT_EQ(OwnerLine(report)->text, u"Owner: Ada Lovelace");
    EXPECT_EQ(StoredOwner(), u"Ada Lovelace");

    // Opened again it shows the stored name; Escape keeps it.
    today.Tap(kOwnerLine.x, kOwnerLine.y);
    report = today.WaitFor([](const WindowReport& r) { return Page(r, u"Owner Information") != nullptr; });
    ASSERT_NE(Find(report, u"Edit"), nullptr);
    EXPECT_EQ(Find(report, u"Edit")->text, u"Ada Lovelace");
    // Control+A selects the stored name so that the typed one replaces it, which gives Escape a
    // real change to discard.
    ASSERT_TRUE(today.Key('A', ce::session::kControlKey));
    ASSERT_TRUE(today.Type(u"Grace"));
    ASSERT_TRUE(today.Key(VK_ESCAPE));
    report = today.WaitFor([](const WindowReport& r) { return Page(r, u"Owner Information") == nullptr; });
    EXPECT_EQ(OwnerLine(report)->text, u"Owner: Ada Lovelace");
    EXPECT_EQ(StoredOwner(), u"Ada Lovelace");
}

// The theme's highlight, behind the line the keys chose.
constexpr COLORREF kHighlight = RGB(246, 178, 96);

// A pixel left of the line's text, on the screen picture.
bool LineHighlighted(const Surface& screen, int line)
{
    return screen.At(2, 26 + line * 22 + 2) == ce::gdi::ToPixel(kHighlight);
}

TEST_F(TodayTest, KeysChooseALineShownOnTheHighlightAndEnterOnTheOwnerLineOpensItsPage)
{
    RunningProgram today("today.exe");
    ASSERT_NE(OwnerLine(today.Report()), nullptr);
    Surface screen = today.Screen();
    EXPECT_FALSE(LineHighlighted(screen, 0));
    EXPECT_FALSE(LineHighlighted(screen, 1));

    ASSERT_TRUE(today.Key(VK_DOWN));
    screen = today.Screen();
    EXPECT_TRUE(LineHighlighted(screen, 0));
    EXPECT_FALSE(LineHighlighted(screen, 1));
    // The date line keeps the highlight under its whole width.
    EXPECT_EQ(screen.At(237, 26 + 20), ce::gdi::ToPixel(kHighlight));

    ASSERT_TRUE(today.Key(VK_DOWN));
    screen = today.Screen();
    EXPECT_FALSE(LineHighlighted(screen, 0));
    EXPECT_TRUE(LineHighlighted(screen, 1));

    ASSERT_TRUE(today.Key(VK_RETURN));
    WindowReport report = today.WaitFor([](const WindowReport& r) { return Page(r, u"Owner Information") != nullptr; });
    ASSERT_NE(Page(report, u"Owner Information"), nullptr);
    ASSERT_TRUE(today.Key(VK_ESCAPE));
    report = today.WaitFor([](const WindowReport& r) { return Page(r, u"Owner Information") == nullptr; });
    EXPECT_EQ(Page(report, u"Owner Information"), nullptr);

    // Shift+Tab from the owner goes back to the date; Up at the top stays.
    ASSERT_TRUE(today.Key(VK_TAB, ce::session::kShiftKey));
    ASSERT_TRUE(today.Key(VK_UP));
    screen = today.Screen();
    EXPECT_TRUE(LineHighlighted(screen, 0));
    EXPECT_FALSE(LineHighlighted(screen, 1));
}

} // namespace
} // namespace today_test
