// A tap on a connected row of the TCP list offers "Disconnect", and choosing
// it really cuts that connection.
#include <gtest/gtest.h>

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>

#include "session/wire.h"
#include "viewer_harness.h"

namespace {

using namespace viewer_test;

const ReportedWindow* PopupMenu(const WindowReport& report)
{
    for (const auto& window : report.windows)
        if (window.parent == 0 && window.className == u"#32768" && window.visible)
            return &window;
    return nullptr;
}

// The error a socket reads once its connection has gone, or 0.
int ReadError(int fd)
{
    pollfd wait{fd, POLLIN, 0};
    if (poll(&wait, 1, 5000) != 1)
        return 0;
    char byte;
    return recv(fd, &byte, 1, MSG_DONTWAIT) < 0 ? errno : 0;
}

class ViewerDisconnect : public ViewerTest {
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_EQ(StoreSetting(u"Connected", 0), ERROR_SUCCESS);
        ASSERT_EQ(StoreSetting(u"Listen", 1), ERROR_SUCCESS);
        listener = endpoints.Listen(4000);
        ASSERT_GE(listener, 0);
        client = endpoints.Connect(4000, 41000);
        ASSERT_GE(client, 0);
        server = endpoints.Accept(listener);
        ASSERT_GE(server, 0);
    }
    Endpoints endpoints;
    int listener = -1;
    int client = -1;
    int server = -1;
    const std::vector<std::u16string> listening{u"0.0.0.0", u"", u"Local", u"127.0.0.1", u"4000", u"Listening"};
    const std::vector<std::u16string> serverRow{u"127.0.0.1", u"41000", u"localhost",
                                                u"127.0.0.1", u"4000",  u"Connected"};
    const std::vector<std::u16string> clientRow{u"127.0.0.1", u"4000",  u"localhost",
                                                u"127.0.0.1", u"41000", u"Connected"};
};

TEST_F(ViewerDisconnect, ChoosingDisconnectCutsTheTappedConnection)
{
    RunningViewer viewer;
    const Rows all{listening, serverRow, clientRow};
    auto report = viewer.WaitFor([&](const WindowReport& r) { return ListRows(r, IDC_TCP_LIST) == all; });
    ASSERT_EQ(ListRows(report, IDC_TCP_LIST), all);

    // Closed without a choice, the pop-up changes nothing.
    ASSERT_TRUE(viewer.TapRow(IDC_TCP_LIST, 2));
    ASSERT_NE(PopupMenu(viewer.Report()), nullptr);
    ASSERT_TRUE(viewer.Key(VK_ESCAPE));
    EXPECT_EQ(PopupMenu(viewer.Report()), nullptr);

    // The pop-up opens with its top-left corner at the tap.
    report = viewer.Report();
    const ReportedWindow* list = Control(report, IDC_TCP_LIST);
    ASSERT_TRUE(list && list->rowTop && list->rowHeight);
    const int x = list->left + 30;
    const int y = *list->rowTop + 2 * *list->rowHeight + 3;
    ASSERT_TRUE(viewer.Tap(x, y));
    report = viewer.Report();
    const ReportedWindow* popup = PopupMenu(report);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->left, x);
    EXPECT_EQ(popup->top, y);
    EXPECT_EQ(ListRows(report, IDC_TCP_LIST), all) << "the connection is still up";

    // Its one item is "Disconnect": the client side is destroyed, and the
    // server side sees the connection reset.
    ASSERT_TRUE(viewer.Tap(popup->left + 20, popup->top + (popup->bottom - popup->top) / 2));
    EXPECT_EQ(ReadError(server), ECONNRESET);
    EXPECT_EQ(ReadError(client), ECONNABORTED);
    endpoints.Abort(server);
    report = viewer.WaitFor([&](const WindowReport& r) { return ListRows(r, IDC_TCP_LIST).size() == 1; });
    EXPECT_EQ(ListRows(report, IDC_TCP_LIST), Rows{listening});
    EXPECT_EQ(PopupMenu(report), nullptr);
}

TEST_F(ViewerDisconnect, TapsOnOtherRowsAndPagesOpenNothing)
{
    ASSERT_GE(endpoints.BindUdp(137, "127.0.0.1"), 0);
    RunningViewer viewer;
    const Rows all{listening, serverRow, clientRow};
    ASSERT_EQ(
        ListRows(viewer.WaitFor([&](const WindowReport& r) { return ListRows(r, IDC_TCP_LIST) == all; }), IDC_TCP_LIST),
        all);
    ASSERT_TRUE(viewer.TapRow(IDC_TCP_LIST, 0)); // the listening row
    auto report = viewer.Report();
    EXPECT_EQ(PopupMenu(report), nullptr) << "a listening row offers nothing";
    ASSERT_NE(Control(report, IDC_TCP_LIST), nullptr);
    EXPECT_EQ(Control(report, IDC_TCP_LIST)->selectionMark, 0) << "the tap reached the listening row";
    ASSERT_TRUE(viewer.TapRow(IDC_TCP_LIST, 5)); // below the last row
    EXPECT_EQ(PopupMenu(viewer.Report()), nullptr) << "the empty space offers nothing";

    ASSERT_TRUE(viewer.TapTab(1));
    report = viewer.WaitFor([](const WindowReport& r) { return ListRows(r, IDC_UDP_LIST).size() == 1; });
    ASSERT_EQ(ListRows(report, IDC_UDP_LIST).size(), 1u);
    ASSERT_TRUE(viewer.TapRow(IDC_UDP_LIST, 0));
    report = viewer.Report();
    EXPECT_EQ(PopupMenu(report), nullptr) << "the UDP page offers nothing";
    ASSERT_NE(Control(report, IDC_UDP_LIST), nullptr);
    EXPECT_EQ(Control(report, IDC_UDP_LIST)->selectionMark, 0) << "the tap reached the UDP list";
}

// From the keyboard alone: Down chooses rows of the list, which has the
// focus; Shift+F10 does what a tap on the chosen row does, so a connected
// row opens "Disconnect" at the row, already highlighted, and Enter cuts it.
TEST_F(ViewerDisconnect, ShiftF10OnAConnectedRowOffersDisconnectAndEnterCutsIt)
{
    RunningViewer viewer;
    const Rows all{listening, serverRow, clientRow};
    auto report = viewer.WaitFor([&](const WindowReport& r) { return ListRows(r, IDC_TCP_LIST) == all; });
    ASSERT_EQ(ListRows(report, IDC_TCP_LIST), all);

    ASSERT_TRUE(viewer.Key(VK_DOWN));
    report = viewer.Report();
    ASSERT_EQ(Control(report, IDC_TCP_LIST)->selectionMark, 0);
    ASSERT_TRUE(viewer.Key(VK_F10, ce::session::kShiftKey));
    EXPECT_EQ(PopupMenu(viewer.Report()), nullptr) << "the listening row offers nothing";

    ASSERT_TRUE(viewer.Key(VK_DOWN));
    ASSERT_TRUE(viewer.Key(VK_F10, ce::session::kShiftKey));
    report = viewer.Report();
    const ReportedWindow* list = Control(report, IDC_TCP_LIST);
    ASSERT_TRUE(list && list->rowTop && list->rowHeight);
    EXPECT_EQ(list->selectionMark, 1);
    const ReportedWindow* popup = PopupMenu(report);
    ASSERT_NE(popup, nullptr) << "the connected row offers Disconnect";
    EXPECT_GE(popup->top, *list->rowTop + *list->rowHeight) << "the pop-up opens at the row";
    EXPECT_LT(popup->top, *list->rowTop + 2 * *list->rowHeight);
    EXPECT_GE(popup->left, list->left);
    EXPECT_LT(popup->left, list->right);

    // The server's side of the connection is the chosen row.
    ASSERT_TRUE(viewer.Key(VK_RETURN));
    EXPECT_EQ(ReadError(client), ECONNRESET);
    EXPECT_EQ(ReadError(server), ECONNABORTED);
    endpoints.Abort(client);
    report = viewer.WaitFor([&](const WindowReport& r) { return ListRows(r, IDC_TCP_LIST).size() == 1; });
    EXPECT_EQ(ListRows(report, IDC_TCP_LIST), Rows{listening});
    EXPECT_EQ(PopupMenu(report), nullptr);
}

// The tapped connection is the one cut, even when a refresh while the
// pop-up is open moves another connection into the tapped row.
TEST_F(ViewerDisconnect, ARefreshThatShiftsTheRowsCutsTheTappedConnectionStill)
{
    RunningViewer viewer;
    const Rows all{listening, serverRow, clientRow};
    ASSERT_EQ(
        ListRows(viewer.WaitFor([&](const WindowReport& r) { return ListRows(r, IDC_TCP_LIST) == all; }), IDC_TCP_LIST),
        all);
    ASSERT_TRUE(viewer.TapRow(IDC_TCP_LIST, 1)); // the server's end, 4000 to 41000
    ASSERT_NE(PopupMenu(viewer.Report()), nullptr);

    // A connection from port 40000 sorts before it: the rows move down one.
    const int otherClient = endpoints.Connect(4000, 40000);
    ASSERT_GE(otherClient, 0);
    const int otherServer = endpoints.Accept(listener);
    ASSERT_GE(otherServer, 0);
    const std::vector<std::u16string> otherServerRow{u"127.0.0.1", u"40000", u"localhost",
                                                     u"127.0.0.1", u"4000",  u"Connected"};
    auto report = viewer.WaitFor([&](const WindowReport& r) { return ListRows(r, IDC_TCP_LIST).size() == 5; });
    ASSERT_EQ(ListRows(report, IDC_TCP_LIST).size(), 5u);
    EXPECT_EQ(ListRows(report, IDC_TCP_LIST)[1], otherServerRow) << "another connection now sits in the tapped row";
    const ReportedWindow* popup = PopupMenu(report);
    ASSERT_NE(popup, nullptr) << "the refresh ran with the pop-up open";

    ASSERT_TRUE(viewer.Tap(popup->left + 20, popup->top + (popup->bottom - popup->top) / 2));
    EXPECT_EQ(ReadError(server), ECONNABORTED) << "the tapped end is cut";
    EXPECT_EQ(ReadError(client), ECONNRESET);
    EXPECT_EQ(send(otherClient, "x", 1, MSG_NOSIGNAL), 1) << "the connection in the row at the mark stays";
    EXPECT_EQ(send(otherServer, "y", 1, MSG_NOSIGNAL), 1);
    endpoints.Abort(client);
    report = viewer.WaitFor([&](const WindowReport& r) { return ListRows(r, IDC_TCP_LIST).size() == 3; });
    const std::vector<std::u16string> otherClientRow{u"127.0.0.1", u"4000",  u"localhost",
                                                     u"127.0.0.1", u"40000", u"Connected"};
    EXPECT_EQ(ListRows(report, IDC_TCP_LIST), (Rows{listening, otherServerRow, otherClientRow}));
}

const ReportedWindow* MainDialog(const WindowReport& report)
{
    for (const auto& window : report.windows)
        if (window.parent == 0 && window.text == u"Quorvik Tallyport")
            return &window;
    return nullptr;
}

// The index of a top-level window in a report, topmost first; -1 if absent.
int TopLevelIndex(const WindowReport& report, const ReportedWindow* window)
{
    int index = 0;
    for (const auto& each : report.windows) {
        if (each.parent != 0)
            continue;
        if (window != nullptr && each.handle == window->handle)
            return index;
        ++index;
    }
    return -1;
}

// A second start brings the running viewer forward from outside while its
// pop-up is open: the pop-up stays on show above the dialog, and the tap on
// it cuts what the user sees chosen.
TEST_F(ViewerDisconnect, ASecondStartLeavesTheOpenPopupOnTop)
{
    RunningViewer viewer;
    const Rows all{listening, serverRow, clientRow};
    ASSERT_EQ(
        ListRows(viewer.WaitFor([&](const WindowReport& r) { return ListRows(r, IDC_TCP_LIST) == all; }), IDC_TCP_LIST),
        all);
    ASSERT_TRUE(viewer.TapRow(IDC_TCP_LIST, 2));
    ASSERT_NE(PopupMenu(viewer.Report()), nullptr);

    FinishedRun second = RunViewerToEnd(std::chrono::seconds(10));
    ASSERT_EQ(second.status, 0) << "the second start hands over and ends";
    auto report = viewer.Report();
    const ReportedWindow* popup = PopupMenu(report);
    ASSERT_NE(popup, nullptr) << "the pop-up is still on show";
    const ReportedWindow* dialog = MainDialog(report);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->foreground) << "the dialog came forward";
    EXPECT_LT(TopLevelIndex(report, popup), TopLevelIndex(report, dialog)) << "the pop-up stays above it";

    ASSERT_TRUE(viewer.Tap(popup->left + 20, popup->top + (popup->bottom - popup->top) / 2));
    EXPECT_EQ(ReadError(client), ECONNABORTED);
    EXPECT_EQ(ReadError(server), ECONNRESET);
    EXPECT_EQ(PopupMenu(viewer.Report()), nullptr);
}

} // namespace
