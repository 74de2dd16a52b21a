// The item's options dialog, opened from the Today screen's settings page:
// what it shows of the stored settings, what it saves, and what it ignores.
#include <thread>

#include "device_programs/today_screen/call_bound.h"
#include "registry/wait_bound.h"
#include "registry/write_turn.h"
#include "session/wire.h"
#include "support/sockets.h"
#include "today_harness.h"

namespace today_test {
namespace {

using namespace std::chrono_literals;

constexpr int kEdit = 1004;
constexpr std::pair<const char16_t*, int> kBoxes[] = {
    {u"TCP", 1000}, {u"UDP", 1002}, {u"ICMP", 1001}, {u"Listen", 1003}, {u"Connected", 1005}};

bool HasOptions(const WindowReport& report)
{
    const ReportedWindow* dialog = Find(report, u"Dialog");
    return dialog != nullptr && dialog->text == u"Tallyport Settings";
}

void Centre(const ReportedWindow& window, int& x, int& y)
{
    x = (window.left + window.right) / 2;
    y = (window.top + window.bottom) / 2;
}

// Settings on the menu bar, then the Options... button of the item the
// page chose first.
WindowReport OpenOptions(const RunningProgram& today)
{
    today.Tap(25, 307);
    WindowReport page = today.WaitFor([](const WindowReport& r) {
        const ReportedWindow* options = Find(r, u"Button", kItemOptions);
        return options != nullptr && !(options->style & WS_DISABLED);
    });
    const ReportedWindow* options = Find(page, u"Button", kItemOptions);
    EXPECT_NE(options, nullptr);
    if (options == nullptr)
        return page;
    int x, y;
    Centre(*options, x, y);
    today.Tap(x, y);
    return today.WaitFor(HasOptions);
}

void TapDone(const RunningProgram& today)
{
    today.Tap(225, 13);
}

std::optional<int> Check(const WindowReport& report, int id)
{
    const ReportedWindow* box = Find(report, u"Button", id);
    return box != nullptr ? box->check : std::nullopt;
}

struct Stored {
    const char* name;
    std::vector<std::pair<const char16_t*, DWORD>> values;
    std::vector<int> checked; // by box id, in kBoxes order
    std::u16string refresh;
    std::vector<DWORD> saved; // TCP, UDP, ICMP, Listen, Connected, Refresh after confirming
};

class OptionsDialog : public TodayTest, public ::testing::WithParamInterface<Stored> {};

TEST_P(OptionsDialog, ReflectsTheStoredValuesAndConfirmingSavesAll)
{
    const Stored& stored = GetParam();
    for (auto [name, value] : stored.values)
        ASSERT_EQ(StoreSetting(name, value), ERROR_SUCCESS);
    ASSERT_EQ(Register(kTallyport), ERROR_SUCCESS);
    RunningProgram today("today.exe");
    WindowReport report = OpenOptions(today);
    ASSERT_TRUE(HasOptions(report));
    for (std::size_t i = 0; i < std::size(kBoxes); ++i)
        EXPECT_EQ(Check(report, kBoxes[i].second), stored.checked[i]) << kBoxes[i].second;
    ASSERT_NE(Find(report, u"Edit", kEdit), nullptr);
    EXPECT_EQ(Find(report, u"Edit", kEdit)->text, stored.refresh);

    TapDone(today);
    EXPECT_FALSE(HasOptions(today.WaitFor([](const WindowReport& r) { return !HasOptions(r); })));
    const char16_t* names[] = {u"TCP", u"UDP", u"ICMP", u"Listen", u"Connected", u"Refresh"};
    for (std::size_t i = 0; i < std::size(names); ++i)
        EXPECT_EQ(StoredSetting(names[i]), stored.saved[i]) << std::string(names[i], names[i] + 3);
}

INSTANTIATE_TEST_SUITE_P(
    Today, OptionsDialog,
    ::testing::Values(
        Stored{"AllStored",
               {{u"TCP", 1}, {u"UDP", 0}, {u"ICMP", 1}, {u"Listen", 1}, {u"Connected", 0}, {u"Refresh", 500}},
               {1, 0, 1, 1, 0},
               u"500",
               {1, 0, 1, 1, 0, 500}},
        // Only exactly 1 is on; what the box shows is what is saved.
        Stored{"UdpTwo",
               {{u"TCP", 1}, {u"UDP", 2}, {u"ICMP", 1}, {u"Listen", 0}, {u"Connected", 1}, {u"Refresh", 750}},
               {1, 0, 1, 0, 1},
               u"750",
               {1, 0, 1, 0, 1, 750}},
        // A missing value stops the reflection there.
        Stored{"IcmpMissing",
               {{u"TCP", 1}, {u"UDP", 1}, {u"Listen", 1}, {u"Connected", 1}, {u"Refresh", 500}},
               {1, 1, 0, 0, 0},
               u"",
               {1, 1, 0, 0, 0, 1000}},
        Stored{"NoKey", {}, {0, 0, 0, 0, 0}, u"", {0, 0, 0, 0, 0, 1000}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TodayTest, OptionsDialogIgnoresCancelAndBoxNotificationsAndSavesAnEmptiedFieldAs1000)
{
    for (auto [name, value] :
         {std::pair{u"TCP", 1}, {u"UDP", 1}, {u"ICMP", 1}, {u"Listen", 0}, {u"Connected", 0}, {u"Refresh", 500}})
        ASSERT_EQ(StoreSetting(name, static_cast<DWORD>(value)), ERROR_SUCCESS);
    ASSERT_EQ(Register(kTallyport), ERROR_SUCCESS);
    RunningProgram today("today.exe");
    WindowReport report = OpenOptions(today);
    ASSERT_TRUE(HasOptions(report));

    // Escape is IDCANCEL; a box's tap is its own notification. Neither ends
    // the dialog or stores anything.
    today.Key(VK_ESCAPE);
    report = today.Report();
    const ReportedWindow* listen = Find(report, u"Button", 1003);
    ASSERT_NE(listen, nullptr);
    int x, y;
    Centre(*listen, x, y);
    today.Tap(listen->left + 6, y);
    report = today.Report();
    EXPECT_TRUE(HasOptions(report));
    EXPECT_EQ(Check(report, 1003), 1);
    EXPECT_EQ(StoredSetting(u"Listen"), 0u);

    // Empty the refresh field from its end, and confirm.
    const ReportedWindow* field = Find(report, u"Edit", kEdit);
    ASSERT_NE(field, nullptr);
    today.Tap(field->right - 3, (field->top + field->bottom) / 2);
    for (int i = 0; i < 4; ++i)
        today.Key(VK_BACK);
    report = today.Report();
    field = Find(report, u"Edit", kEdit);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text, u"");
    TapDone(today);
    today.WaitFor([](const WindowReport& r) { return !HasOptions(r); });
    EXPECT_EQ(StoredSetting(u"Refresh"), 1000u);
    EXPECT_EQ(StoredSetting(u"Listen"), 1u);

    // The next opening shows what was saved; the page's own Done closes it.
    TapDone(today);
    report = OpenOptions(today);
    ASSERT_TRUE(HasOptions(report));
    EXPECT_EQ(Find(report, u"Edit", kEdit)->text, u"1000");
    TapDone(today);
    TapDone(today);

    // A viewer started afterwards lists the listening port it now shows.
    auto listener = testing_support::TcpListener(testing_support::Endpoint("127.0.0.1", 7001));
    RunningProgram viewer("Tallyport.exe");
    WindowReport rows = viewer.WaitFor([](const WindowReport& r) {
        const ReportedWindow* list = Find(r, u"SysListView32", 1001);
        return list != nullptr && list->rows && !list->rows->empty();
    });
    const ReportedWindow* list = Find(rows, u"SysListView32", 1001);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->rows && !list->rows->empty());
    EXPECT_EQ(list->rows->front().back(), u"Listening");
}

// The whole way from the keyboard alone: F10 for Settings, Tab to the
// item's Options... button and Space on it; in the dialog, Ctrl+A and typing
// in the refresh field, Tab from field to box and Space on the boxes; Enter
// to confirm the dialog and then the page.
TEST_F(TodayTest, TheOptionsDialogIsFilledFromTheKeyboardAlone)
{
    for (auto [name, value] :
         {std::pair{u"TCP", 1}, {u"UDP", 1}, {u"ICMP", 1}, {u"Listen", 0}, {u"Connected", 0}, {u"Refresh", 1000}})
        ASSERT_EQ(StoreSetting(name, static_cast<DWORD>(value)), ERROR_SUCCESS);
    ASSERT_EQ(Register(kTallyport), ERROR_SUCCESS);
    RunningProgram today("today.exe");
    today.WaitFor([](const WindowReport& r) { return Find(r, u"Tallyport") != nullptr; });

    ASSERT_TRUE(today.Key(VK_F10));
    today.WaitFor([](const WindowReport& r) { return Find(r, u"SysListView32", kItemList) != nullptr; });
    ASSERT_TRUE(today.Key(VK_TAB));
    ASSERT_TRUE(today.Key(VK_SPACE));
    WindowReport report = today.WaitFor(HasOptions);
    ASSERT_TRUE(HasOptions(report));
    EXPECT_EQ(Find(report, u"Edit", kEdit)->text, u"1000");

    ASSERT_TRUE(today.Key('A', ce::session::kControlKey));
    ASSERT_TRUE(today.Type(u"2500"));
    report = today.Report();
    ASSERT_NE(Find(report, u"Edit", kEdit), nullptr);
    EXPECT_EQ(Find(report, u"Edit", kEdit)->text, u"2500") << "typing replaced the selection";
    // Tab order: the field, then the boxes TCP (1000), UDP (1002), ICMP (1001), Listen (1003).
    for (unsigned key : {VK_TAB, VK_SPACE, VK_TAB, VK_TAB, VK_TAB, VK_SPACE})
        ASSERT_TRUE(today.Key(key));
    report = today.Report();
    EXPECT_EQ(Check(report, 1000), 0);
    EXPECT_EQ(Check(report, 1003), 1);

    ASSERT_TRUE(today.Key(VK_RETURN));
    today.WaitFor([](const WindowReport& r) { return !HasOptions(r); });
    ASSERT_TRUE(today.Key(VK_RETURN));
    report = today.WaitFor([](const WindowReport& r) { return Find(r, u"SysListView32", kItemList) == nullptr; });
    EXPECT_EQ(Find(report, u"SysListView32", kItemList), nullptr) << "Enter is the page's Done";
    const std::pair<const char16_t*, DWORD> saved[] = {{u"TCP", 0},    {u"UDP", 1},       {u"ICMP", 1},
                                                       {u"Listen", 1}, {u"Connected", 0}, {u"Refresh", 2500}};
    for (auto [name, value] : saved)
        EXPECT_EQ(StoredSetting(name), value) << std::string(name, name + 3);
}

// A registry call that waits for other writers gives up while the Today
// screen still counts the item's call as live, with time left over for the
// rest of the call.
TEST(TodayRegistryWait, EndsWellInsideTheTimeTheScreenGivesAnItemsCall)
{
    EXPECT_LE(2 * ce::registry::kWaitBound, ce::today::kItemCallBound);
}

// Another process holds the registry's turn for as long as the test likes,
// far past the screen's bound for an item's call: confirming the dialog is
// refused as a failed save, the dialog closes as it always does, and the
// item stays on. Once the turn is let go, the next save is stored.
TEST_F(TodayTest, ASaveWhileAnotherWriterHoldsTheRegistryIsRefusedAndTheItemStaysOn)
{
    for (auto [name, value] :
         {std::pair{u"TCP", 1}, {u"UDP", 1}, {u"ICMP", 1}, {u"Listen", 0}, {u"Connected", 0}, {u"Refresh", 1000}})
        ASSERT_EQ(StoreSetting(name, static_cast<DWORD>(value)), ERROR_SUCCESS);
    ASSERT_EQ(Register(kTallyport), ERROR_SUCCESS);
    RunningProgram today("today.exe");
    WindowReport report = OpenOptions(today);
    ASSERT_TRUE(HasOptions(report));
    const ReportedWindow* listen = Find(report, u"Button", 1003);
    ASSERT_NE(listen, nullptr);
    int x, y;
    Centre(*listen, x, y);
    today.Tap(listen->left + 6, y);
    ASSERT_EQ(Check(today.Report(), 1003), 1);

    auto turn = ce::registry::WriteTurn::Open(root.path() / "registry.db");
    ASSERT_TRUE(turn);
    std::optional<ce::registry::WriteTurn::Held> held;
    {
        auto taken = turn->Take(5s);
        ASSERT_TRUE(taken);
        held.emplace(std::move(*taken));
    }
    TapDone(today);
    report = today.WaitFor([](const WindowReport& r) { return !HasOptions(r); }, 30s);
    EXPECT_FALSE(HasOptions(report));
    EXPECT_NE(Find(report, u"Tallyport"), nullptr);
    EXPECT_EQ(StoredSetting(u"Listen"), 0u);
    EXPECT_EQ(StoredEnabled(kTallyport.name), 1u);
    EXPECT_EQ(StoredFault(kTallyport.name), std::nullopt);
    EXPECT_NE(today.Errors().find("another writer holds the registry"), std::string::npos) << today.Errors();
    held.reset();

    report = OpenOptions(today);
    ASSERT_TRUE(HasOptions(report));
    EXPECT_EQ(Check(report, 1003), 0) << "the refused save stored nothing";
    listen = Find(report, u"Button", 1003);
    ASSERT_NE(listen, nullptr);
    Centre(*listen, x, y);
    today.Tap(listen->left + 6, y);
    TapDone(today);
    report = today.WaitFor([](const WindowReport& r) { return !HasOptions(r); });
    EXPECT_FALSE(HasOptions(report));
    EXPECT_EQ(StoredSetting(u"Listen"), 1u);
    EXPECT_NE(Find(report, u"Tallyport"), nullptr);
    EXPECT_EQ(today.Errors().find("Today: item"), std::string::npos) << today.Errors();
}

} // namespace
} // namespace today_test
