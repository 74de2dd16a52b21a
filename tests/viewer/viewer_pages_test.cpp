// The tab bar switches the one visible list, and the banner names the page
// in red; standard output carries only the table headers.
#include <gtest/gtest.h>

#include <filesystem>

#include "drawing/png_io.h"
#include "session/wire.h"
#include "viewer_harness.h"

namespace {

using namespace viewer_test;
namespace fs = std::filesystem;

// The banner as the viewer paints it, drawn here with the same font and
// calls into a white bitmap of the static's size.
std::vector<COLORREF> ExpectedBanner(const WCHAR* title, int width, int height)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    RECT area{0, 0, width, height};
    FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    LOGFONT face{};
    face.lfHeight = 14;
    face.lfWeight = FW_BOLD;
    face.lfCharSet = OEM_CHARSET;
    face.lfPitchAndFamily = FF_ROMAN | DEFAULT_PITCH;
    wcscpy(face.lfFaceName, u"Tahoma");
    HFONT font = CreateFontIndirect(&face);
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetBkMode(dc, OPAQUE);
    SetTextColor(dc, RGB(255, 0, 0));
    // In OPAQUE mode the blanks paint their background across the middle of the area before the
    // title goes over it. Both calls stay, in this order, because the result is compared pixel by
    // pixel.
    DrawText(dc, u"                         ", -1, &area, DT_CENTER | DT_SINGLELINE);
    DrawText(dc, title, -1, &area, DT_CENTER | DT_SINGLELINE);
    std::vector<COLORREF> pixels;
    // Row by row from the top left, the same order as ShownBanner, so that the two vectors can be
    // compared directly.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(GetPixel(dc, x, y));
    // The old font and bitmap are selected back first, since GDI objects must not be deleted while
    // a device context still holds them.
    SelectObject(dc, oldFont);
    DeleteObject(font);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return pixels;
}

// The banner's pixels on the viewer's screen, as COLORREFs.
std::vector<COLORREF> ShownBanner(const RunningViewer& viewer, const ReportedWindow& banner)
{
    // The process id in the name keeps the screens of viewers running at the same time apart.
    fs::path path = fs::temp_directory_path() / ("viewer-screen-" + std::to_string(viewer.Pid()) + ".png");
    if (!viewer.Inspector().WriteScreenPng(viewer.Pid(), path))
        return {};
    auto screen = ce::gdi::ReadPng(path);
    // Removed before the decode is checked, so a PNG that cannot be read is not left behind
    // either.
    fs::remove(path);
    if (!screen)
        return {};
    std::vector<COLORREF> pixels;
    for (int y = banner.top; y < banner.bottom; ++y)
        for (int x = banner.left; x < banner.right; ++x) {
            auto pixel = screen->At(x, y); // 0x00RRGGBB
            // COLORREF keeps red in its low byte, so the channels are taken apart and put together
            // again: 0x00FF0000 from the screen becomes RGB(255, 0, 0), which is 0x000000FF.
            pixels.push_back(RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF));
        }
    return pixels;
}

int RedPixels(const std::vector<COLORREF>& pixels)
{
    int count = 0;
    // The bounds leave room for shades near pure red: (230, 40, 40) counts, while a pale edge such
    // as (255, 128, 128) does not.
    for (COLORREF pixel : pixels)
        count += GetRValue(pixel) > 200 && GetGValue(pixel) < 60 && GetBValue(pixel) < 60;
    return count;
}

using ViewerPages = ViewerTest;

TEST_F(ViewerPages, EachTabShowsItsListAloneUnderItsRedTitle)
{
    Endpoints endpoints;
    // The one UDP socket in the namespace, which is why the wait near the end expects exactly one
    // row.
    ASSERT_GE(endpoints.BindUdp(137, "127.0.0.1"), 0);
    RunningViewer viewer;
    auto bannerShown = [](const WindowReport& r) {
        return Control(r, IDC_TITLE_BANNER) && Control(r, IDC_TITLE_BANNER)->visible;
    };
    // The returned report is put to the same condition again, so a wait that ended without meeting
    // it fails here and not at a later tap.
    ASSERT_TRUE(bannerShown(viewer.WaitFor(bannerShown))) << "the first tick shows the banner";

    const struct {
        int tab;
        int list;
        const WCHAR* title;
    } pages[] = {
        {1, IDC_UDP_LIST, u"UDP Status"},    {2, IDC_ICMP_LIST, u"ICMP Status"},
        {2, IDC_ICMP_LIST, u"ICMP Status"}, // a tap on the selected tab applies the page again
        {0, IDC_TCP_LIST, u"TCP/IP Status"}, {1, IDC_UDP_LIST, u"UDP Status"},
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(testing::Message() << "tab " << page.tab);
        ASSERT_TRUE(viewer.TapTab(page.tab));
        WindowReport report = viewer.Report();
        EXPECT_EQ(Control(report, IDC_PAGE_TABS)->selectedTab, page.tab);
        // Checks the hidden lists as well as the shown one: a page switch that forgot to hide the
        // previous list would fail here.
        for (int list : {IDC_TCP_LIST, IDC_UDP_LIST, IDC_ICMP_LIST})
            EXPECT_EQ(Control(report, list)->visible, list == page.list) << "list " << list;
        const ReportedWindow* banner = Control(report, IDC_TITLE_BANNER);
        ASSERT_NE(banner, nullptr);
        EXPECT_TRUE(banner->visible);
        EXPECT_EQ(banner->text, u"TCP/IP Status") << "the static keeps its own text";
        // The control's text is the same on every page, so only the pixels can tell which title is
        // painted.
        auto shown = ShownBanner(viewer, *banner);
        auto expected = ExpectedBanner(page.title, banner->right - banner->left, banner->bottom - banner->top);
        // Keeps the comparison below from passing on nothing: two empty or blank pictures would be
        // equal, but they hold no red pixels.
        EXPECT_GT(RedPixels(shown), 40);
        EXPECT_EQ(shown, expected) << "the banner does not read the page's title in red";
    }

    // The UDP page fills at its next tick; the ICMP page writes nothing.
    viewer.WaitFor([](const WindowReport& r) { return ListRows(r, IDC_UDP_LIST).size() == 1; });
    const std::string tcp =
        "TCP TABLE\n"
        "            Loc Addr   Loc Port             Rem Addr   Rem Port State\n";
    const std::string udp =
        "UDP TABLE\n"
        "            Loc Addr   Loc Port\n";
    std::string rest = viewer.Output();
    int udpHeaders = 0;
    // The number of ticks on each page depends on timing, so headers are stripped from the front
    // in whatever order they come. A TCP header followed by two UDP headers leaves an empty rest
    // and a udpHeaders of 2; anything else stops the loop and stays in rest for the check below.
    for (;;) {
        if (rest.starts_with(tcp))
            rest = rest.substr(tcp.size());
        else if (rest.starts_with(udp)) {
            rest = rest.substr(udp.size());
            ++udpHeaders;
        } else
            break;
    }
    EXPECT_EQ(rest, "") << "standard output holds something besides the headers";
    EXPECT_GE(udpHeaders, 1);
}

// Ctrl+Tab and Ctrl+Shift+Tab switch the page from the list that has the
// focus, with the notifications of a tap: the viewer's own page switch
// shows the page's list and the banner follows.
TEST_F(ViewerPages, CtrlTabSwitchesThePageAndTheBannerFollows)
{
    RunningViewer viewer;
    auto bannerShown = [](const WindowReport& r) {
        return Control(r, IDC_TITLE_BANNER) && Control(r, IDC_TITLE_BANNER)->visible;
    };
    ASSERT_TRUE(bannerShown(viewer.WaitFor(bannerShown)));

    using ce::session::kControlKey;
    using ce::session::kShiftKey;
    // Each step starts from the tab the one before it left, so the order matters: 0 to 1, 2 and
    // round to 0, then backwards round to 2 and on to 1.
    const struct {
        std::uint32_t modifiers;
        int tab;
        int list;
        const WCHAR* title;
    } steps[] = {
        {kControlKey, 1, IDC_UDP_LIST, u"UDP Status"},
        {kControlKey, 2, IDC_ICMP_LIST, u"ICMP Status"},
        {kControlKey, 0, IDC_TCP_LIST, u"TCP/IP Status"}, // round from the last
        {kControlKey | kShiftKey, 2, IDC_ICMP_LIST, u"ICMP Status"},
        {kControlKey | kShiftKey, 1, IDC_UDP_LIST, u"UDP Status"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << "to tab " << step.tab);
        ASSERT_TRUE(viewer.Key(VK_TAB, step.modifiers));
        WindowReport report = viewer.Report();
        EXPECT_EQ(Control(report, IDC_PAGE_TABS)->selectedTab, step.tab);
        for (int list : {IDC_TCP_LIST, IDC_UDP_LIST, IDC_ICMP_LIST})
            EXPECT_EQ(Control(report, list)->visible, list == step.list) << "list " << list;
        const ReportedWindow* banner = Control(report, IDC_TITLE_BANNER);
        ASSERT_NE(banner, nullptr);
        // The size comes from the reported banner, so the expected picture has as many pixels as
        // the shown one.
        auto expected = ExpectedBanner(step.title, banner->right - banner->left, banner->bottom - banner->top);
        EXPECT_EQ(ShownBanner(viewer, *banner), expected) << "the banner does not read the page's title";
    }
}

// The wheel over a long list scrolls it, three rows a notch: a tap on the
// top row afterwards reaches a row further down.
TEST_F(ViewerPages, TheWheelScrollsALongList)
{
    Endpoints endpoints;
    constexpr int kListeners = 40;
    // Ports 20000 to 20039, one row each, to make the list longer than its window.
    for (int i = 0; i < kListeners; ++i)
        ASSERT_GE(endpoints.BindUdp(20000 + i, "127.0.0.1"), 0);
    RunningViewer viewer;
    ASSERT_TRUE(viewer.TapTab(1));
    WindowReport report =
        viewer.WaitFor([](const WindowReport& r) { return ListRows(r, IDC_UDP_LIST).size() == kListeners; });
    const ReportedWindow* list = Control(report, IDC_UDP_LIST);
    // The row geometry is optional in a report and is dereferenced below, so the test stops here
    // when it is absent.
    ASSERT_TRUE(list && list->rowTop && list->rowHeight);
    ASSERT_EQ(ListRows(report, IDC_UDP_LIST).size(), static_cast<std::size_t>(kListeners));
    const int x = (list->left + list->right) / 2;
    const int onText = list->left + 20;
    // The middle of the first row on the screen. The point is kept for every tap below: scrolling
    // moves other rows under it, and the selection mark then tells which row arrived there.
    const int topRow = *list->rowTop + *list->rowHeight / 2;

    // A negative delta scrolls towards the end. Two notches of three rows bring row 6 to the top,
    // counting from 0.
    ASSERT_TRUE(viewer.Wheel(x, topRow, -2 * WHEEL_DELTA));
    ASSERT_TRUE(viewer.Tap(onText, topRow));
    report = viewer.Report();
    ASSERT_NE(Control(report, IDC_UDP_LIST), nullptr);
    EXPECT_EQ(Control(report, IDC_UDP_LIST)->selectionMark, 6) << "two notches, six rows";

    // One notch back takes three rows off the six, so the same point now lies on row 3.
    ASSERT_TRUE(viewer.Wheel(x, topRow, WHEEL_DELTA));
    ASSERT_TRUE(viewer.Tap(onText, topRow));
    report = viewer.Report();
    ASSERT_NE(Control(report, IDC_UDP_LIST), nullptr);
    EXPECT_EQ(Control(report, IDC_UDP_LIST)->selectionMark, 3) << "a notch back up";
}

// From the keyboard alone: Ctrl+Tab brings the UDP page, and its long list
// answers End, Home and Page Down; the second Page Down goes a page on from
// the last row in view, keeping that row in sight.
TEST_F(ViewerPages, TheKeyboardAloneReachesAnyRowOfALongList)
{
    Endpoints endpoints;
    constexpr int kListeners = 40;
    for (int i = 0; i < kListeners; ++i)
        ASSERT_GE(endpoints.BindUdp(21000 + i, "127.0.0.1"), 0);
    RunningViewer viewer;
    ASSERT_TRUE(viewer.Key(VK_TAB, ce::session::kControlKey));
    WindowReport report =
        viewer.WaitFor([](const WindowReport& r) { return ListRows(r, IDC_UDP_LIST).size() == kListeners; });
    ASSERT_EQ(ListRows(report, IDC_UDP_LIST).size(), static_cast<std::size_t>(kListeners));
    auto mark = [&viewer] {
        WindowReport now = viewer.Report();
        const ReportedWindow* list = Control(now, IDC_UDP_LIST);
        return list && list->selectionMark ? *list->selectionMark : -2;
    };

    ASSERT_TRUE(viewer.Key(VK_END));
    EXPECT_EQ(mark(), kListeners - 1);
    ASSERT_TRUE(viewer.Key(VK_HOME));
    EXPECT_EQ(mark(), 0);
    ASSERT_TRUE(viewer.Key(VK_NEXT));
    const int lastInView = mark();
    EXPECT_GT(lastInView, 1);
    EXPECT_LT(lastInView, kListeners - 1);
    ASSERT_TRUE(viewer.Key(VK_NEXT));
    EXPECT_EQ(mark(), 2 * lastInView);
    ASSERT_TRUE(viewer.Key(VK_PRIOR));
    EXPECT_EQ(mark(), lastInView) << "the first row in view";
}

} // namespace
