#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "commctrl.h"
#include "drawing/png_io.h"
#include "peer_processes.h"
#include "session/inspector.h"
#include "session/peer_directory.h"
#include "session/unix_socket.h"
#include "session/wire.h"
#include "support/device_root.h"

namespace {

namespace fs = std::filesystem;
using ce::session::Inspector;

// A child window that writes what reaches it into its own text, where the
// report shows it, and paints itself red.
LRESULT CALLBACK PadProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Reading the old text and setting the longer one keeps the events in order of arrival. The
    // buffer holds 255 units besides the terminator, so a log longer than that would lose its tail
    // at the next event.
    auto append = [window](const std::string& what) {
        WCHAR text[256] = {};
        GetWindowText(window, text, 256);
        std::u16string updated = text;
        for (char c : what)
            updated += static_cast<char16_t>(c);
        SetWindowText(window, updated.c_str());
    };
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        append(std::string(message == WM_LBUTTONDOWN ? "down " : "up ") + std::to_string(LOWORD(lParam)) + "," +
               std::to_string(HIWORD(lParam)) + ";");
        return 0;
    case WM_KEYDOWN:
        // The presses of Control and Shift themselves are left out, so a chord gives one record,
        // such as "key 9+ctrl+shift;". GetKeyState is negative while a key is down.
        if (wParam != VK_CONTROL && wParam != VK_SHIFT)
            append("key " + std::to_string(wParam) + (GetKeyState(VK_CONTROL) < 0 ? "+ctrl" : "") +
                   (GetKeyState(VK_SHIFT) < 0 ? "+shift" : "") + ";");
        return 0;
    // F10 arrives as a system key even without Alt. Returning 0 keeps DefWindowProc from treating
    // it as the menu key.
    case WM_SYSKEYDOWN:
        append("syskey " + std::to_string(wParam) + ";");
        return 0;
    case WM_CHAR:
        append("char " + std::to_string(wParam) + ";");
        return 0;
    case WM_MOUSEWHEEL:
        // The macro yields a signed value, so a turn towards the user is logged as -120 and not as
        // 65416.
        append("wheel " + std::to_string(GET_WHEEL_DELTA_WPARAM(wParam)) + ";");
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        // BeginPaint also marks the window as painted. Without it WM_PAINT would keep coming and
        // the program would not become idle.
        HDC dc = BeginPaint(window, &paint);
        RECT client;
        GetClientRect(window, &client);
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(dc, &client, red);
        DeleteObject(red);
        EndPaint(window, &paint);
        return 0;
    }
    }
    return DefWindowProc(window, message, wParam, lParam);
}

void MakeInspectedWindows()
{
    WNDCLASS top{};
    top.lpfnWndProc = DefWindowProc;
    top.lpszClassName = u"InspectedTop";
    RegisterClass(&top);
    WNDCLASS pad{};
    pad.lpfnWndProc = PadProc;
    pad.lpszClassName = u"InspectedPad";
    RegisterClass(&pad);
    // The popup starts at y = 26, below the navigation bar, and has no border, so a child's screen
    // position is its own plus (0, 26).
    HWND window = CreateWindowEx(0, u"InspectedTop", u"Inspected", WS_POPUP | WS_VISIBLE, 0, 26, 240, 268, nullptr,
                                 nullptr, nullptr, nullptr);
    HWND box = CreateWindowEx(0, u"BUTTON", u"Auto refresh", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 10, 10, 120, 20,
                              window, reinterpret_cast<HMENU>(101), nullptr, nullptr);
    SendMessage(box, BM_SETCHECK, BST_CHECKED, 0);
    CreateWindowEx(0, u"EDIT", u"hello", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 40, 120, 20, window,
                   reinterpret_cast<HMENU>(102), nullptr, nullptr);
    // On screen this covers x 20 to 120 and y 126 to 186, the area the injected taps and wheel
    // turns aim at.
    HWND target = CreateWindowEx(0, u"InspectedPad", u"", WS_CHILD | WS_VISIBLE, 20, 100, 100, 60, window,
                                 reinterpret_cast<HMENU>(103), nullptr, nullptr);
    // Injected keys and text go to the window with the focus, so the pad has to hold it for its
    // log to show them.
    SetFocus(target);

    // Registers the list view and tab classes, so it must come before the windows that use them.
    InitCommonControls();
    HWND list = CreateWindowEx(0, WC_LISTVIEW, u"List1", WS_CHILD | WS_VISIBLE | LVS_REPORT, 130, 10, 100, 80, window,
                               reinterpret_cast<HMENU>(104), nullptr, nullptr);
    const char16_t* titles[] = {u"Address", u"Port"};
    for (int column = 0; column < 2; ++column) {
        LVCOLUMN header{};
        header.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        header.cx = 50;
        header.pszText = const_cast<LPWSTR>(titles[column]);
        header.iSubItem = column;
        SendMessage(list, LVM_INSERTCOLUMNW, column, reinterpret_cast<LPARAM>(&header));
    }
    const char16_t* cells[2][2] = {{u"127.0.0.1", u"22"}, {u"10.0.0.2", u"443"}};
    for (int row = 0; row < 2; ++row) {
        LVITEM item{};
        item.mask = LVIF_TEXT;
        item.iItem = row;
        item.pszText = const_cast<LPWSTR>(cells[row][0]);
        // The insert message sets only the first column's text, at the row given in iItem. The
        // second column needs the separate message below, which takes the row in wParam.
        SendMessage(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        item.iSubItem = 1;
        item.pszText = const_cast<LPWSTR>(cells[row][1]);
        SendMessage(list, LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
    }
    HWND tabs = CreateWindowEx(0, WC_TABCONTROL, u"Tab1", WS_CHILD | WS_VISIBLE, 0, 220, 240, 20, window,
                               reinterpret_cast<HMENU>(105), nullptr, nullptr);
    for (int index = 0; index < 3; ++index) {
        TCITEM tab{};
        tab.mask = TCIF_TEXT;
        tab.pszText = const_cast<LPWSTR>(u"  page  ");
        SendMessage(tabs, TCM_INSERTITEM, index, reinterpret_cast<LPARAM>(&tab));
    }
    // Index 2 is the last of the three tabs, away from the first, so the report cannot match by
    // giving 0.
    SendMessage(tabs, TCM_SETCURSEL, 2, 0);
}

class InspectorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before the peer starts, so that the peer inherits it.
        setenv("CE_DISPLAY", "headless", 1);
        pid = peers.Start(MakeInspectedWindows);
        ASSERT_NE(pid, 0);
    }

    // Members are destroyed in reverse order, so peers goes before the device root that its
    // processes use.
    testing_support::TempDeviceRoot root;
    PeerProcesses peers;
    pid_t pid = 0;
};

TEST_F(InspectorTest, ReportShowsTheWindowTreeWithControlState)
{
    auto report = Inspector().Report(pid);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->pid, pid);

    auto* top = report->Find(u"InspectedTop", u"Inspected");
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->depth, 0u);
    EXPECT_TRUE(top->visible);
    // Edges are in screen coordinates, with right and bottom exclusive: 26 + 268 = 294.
    EXPECT_EQ(std::vector<int>({top->left, top->top, top->right, top->bottom}), std::vector<int>({0, 26, 240, 294}));

    // The control was created as "BUTTON", so this lookup does not depend on the spelling passed
    // to CreateWindowEx.
    auto* box = report->Find(u"Button");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->id, 101);
    EXPECT_EQ(box->text, u"Auto refresh");
    EXPECT_EQ(box->check, 1);
    EXPECT_EQ(box->parent, top->handle);
    EXPECT_EQ(box->depth, 1u);

    auto* edit = report->Find(u"Edit");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->id, 102);
    EXPECT_EQ(edit->text, u"hello");

    auto* pad = report->Find(u"InspectedPad");
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(std::vector<int>({pad->left, pad->top, pad->right, pad->bottom}), std::vector<int>({20, 126, 120, 186}));
}

TEST_F(InspectorTest, ReportShowsListRowsAndTheSelectedTab)
{
    auto report = Inspector().Report(pid);
    ASSERT_TRUE(report);
    auto* list = report->Find(u"SysListView32");
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->rows);
    using Rows = std::vector<std::vector<std::u16string>>;
    EXPECT_EQ(*list->rows, (Rows{{u"127.0.0.1", u"22"}, {u"10.0.0.2", u"443"}}));
    // -1 means that no row is marked yet, which makes the 1 after the tap a real change.
    EXPECT_EQ(list->selectionMark, -1);
    ASSERT_TRUE(list->rowTop && list->rowHeight);
    // The first row starts below the list's top edge because the column header lies between them.
    EXPECT_GT(*list->rowTop, list->top);
    EXPECT_GT(*list->rowHeight, 0);

    // The reported row geometry is where a tap lands on the row.
    Inspector inspector;
    // One and a half row heights below the first row's top is the middle of row 1. With a top of
    // 150 and a height of 16, y is 174, inside 166 to 182.
    ASSERT_TRUE(inspector.Tap(pid, list->left + 10, *list->rowTop + *list->rowHeight + *list->rowHeight / 2));
    ASSERT_TRUE(inspector.WaitIdle(pid));
    auto after = inspector.Report(pid);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->Find(u"SysListView32")->selectionMark, 1);

    // This still reads the report from before the tap, which did not touch the tabs.
    auto* tabs = report->Find(u"SysTabControl32");
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->selectedTab, 2);
    EXPECT_EQ(tabs->tabCount, 3);
}

TEST_F(InspectorTest, InjectedTapsAndKeysReachTheWindowProcedure)
{
    Inspector inspector;
    ASSERT_TRUE(inspector.Tap(pid, 30, 136));
    ASSERT_TRUE(inspector.Key(pid, 'Q'));
    ASSERT_TRUE(inspector.WaitIdle(pid));

    auto report = inspector.Report(pid);
    ASSERT_TRUE(report);
    auto* pad = report->Find(u"InspectedPad");
    ASSERT_NE(pad, nullptr);
    // The pad's corner is at (20, 126), so the tap at (30, 136) arrives as 10,10. Key 81 is 'Q';
    // no "char" record follows, as Key sends the key press without a character.
    EXPECT_EQ(pad->text, u"down 10,10;up 10,10;key 81;");

    EXPECT_FALSE(inspector.Tap(pid, 5, 5)) << "no window lies under the navigation bar";
}

TEST_F(InspectorTest, InjectedChordsTextAndWheelTurnsReachTheWindowProcedure)
{
    Inspector inspector;
    ASSERT_TRUE(inspector.Key(pid, VK_TAB, ce::session::kControlKey | ce::session::kShiftKey));
    ASSERT_TRUE(inspector.Key(pid, VK_F10));
    ASSERT_TRUE(inspector.Type(pid, u"hi"));
    ASSERT_TRUE(inspector.Wheel(pid, 30, 136, -WHEEL_DELTA));
    ASSERT_TRUE(inspector.WaitIdle(pid));

    auto report = inspector.Report(pid);
    ASSERT_TRUE(report);
    auto* pad = report->Find(u"InspectedPad");
    ASSERT_NE(pad, nullptr);
    // The records stand in the order of the calls above. Type delivers characters alone: 104 and
    // 105 are 'h' and 'i', with no key records before them.
    EXPECT_EQ(pad->text, u"key 9+ctrl+shift;syskey 121;char 104;char 105;wheel -120;");
    EXPECT_FALSE(inspector.Wheel(pid, 5, 5, WHEEL_DELTA)) << "no window lies under the navigation bar";
}

TEST_F(InspectorTest, WritesPngsButNotThroughALink)
{
    Inspector inspector;
    // The windows must have painted before the screen is captured, or the red pixel below might
    // not be there yet.
    ASSERT_TRUE(inspector.WaitIdle(pid));
    fs::path screenPath = root.path() / "screen.png";
    ASSERT_TRUE(inspector.WriteScreenPng(pid, screenPath));
    auto screen = ce::gdi::ReadPng(screenPath);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->Width(), 240);
    EXPECT_EQ(screen->Height(), 320);
    // The picture holds colours as 0xRRGGBB. The same red as a COLORREF, which PadProc paints
    // with, is 0x0000FF.
    EXPECT_EQ(screen->At(30, 136), 0xFF0000u);

    auto report = inspector.Report(pid);
    ASSERT_TRUE(report);
    auto* top = report->Find(u"InspectedTop");
    ASSERT_NE(top, nullptr);
    fs::path windowPath = root.path() / "window.png";
    ASSERT_TRUE(inspector.WriteWindowPng(pid, top->handle, windowPath));
    auto window = ce::gdi::ReadPng(windowPath);
    ASSERT_TRUE(window);
    // Only the window's own 268 rows are written, not the screen's 320.
    EXPECT_EQ(window->Height(), 268);

    fs::path target = root.path() / "elsewhere";
    fs::path link = root.path() / "link.png";
    // The link points to a file that does not exist. Writing through it would create that file, so
    // the test checks both the refusal and that nothing appeared.
    fs::create_symlink(target, link);
    EXPECT_FALSE(inspector.WriteScreenPng(pid, link));
    EXPECT_FALSE(fs::exists(target));
}

// What came back for raw bytes sent as a request: the reply's status byte
// and reason, or -1 when the peer closed without an answer.
struct RawReply {
    // A status byte lies in 0 to 255, so -1 cannot be mistaken for an answer.
    int status = -1;
    std::string reason;
};

RawReply RawRequest(pid_t pid, const std::vector<std::uint8_t>& bytes)
{
    RawReply result;
    ce::UniqueFd socket;
    if (ce::session::ConnectTo(ce::session::SocketPath(pid), socket) != ce::session::ConnectResult::Connected)
        return result;
    auto deadline = ce::session::Clock::now() + std::chrono::seconds(10);
    // The peer may refuse and close before everything is sent. MSG_NOSIGNAL turns that into an
    // error return, where SIGPIPE would end the test process.
    send(socket.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    std::vector<std::uint8_t> reply;
    if (ce::session::ReceiveFrame(socket.Get(), reply, deadline) != ce::session::IoResult::Done || reply.empty())
        return result;
    result.status = reply.front();
    // Only a reply other than Ok carries a reason text after its status byte, so only then is it
    // read.
    if (result.status != static_cast<int>(ce::session::Status::Ok)) {
        ce::session::Reader reader(std::span<const std::uint8_t>(reply).subspan(1));
        result.reason = reader.Text();
    }
    return result;
}

// A frame as a peer may send it: a declared length and what follows it.
std::vector<std::uint8_t> Frame(std::uint32_t declared, const std::vector<std::uint8_t>& payload)
{
    // The declared length is written as given and never checked against the payload, so a frame
    // can promise 16 MB and hold one byte.
    std::vector<std::uint8_t> bytes = ce::session::Writer().U32(declared).Take();
    for (std::uint8_t byte : payload)
        bytes.push_back(byte);
    return bytes;
}

std::vector<std::uint8_t> Framed(const std::vector<std::uint8_t>& payload)
{
    return Frame(static_cast<std::uint32_t>(payload.size()), payload);
}

std::vector<std::uint8_t> FindRequest(std::size_t classUnits, std::size_t titleUnits)
{
    return ce::session::Writer()
        .U8(static_cast<std::uint8_t>(ce::session::Op::FindWindow))
        .U8(1)
        .Text16(std::u16string(classUnits, u'c'))
        .U8(1)
        .Text16(std::u16string(titleUnits, u't'))
        .Take();
}

TEST_F(InspectorTest, MalformedRequestsAreRefusedAndThePeerServesOn)
{
    using ce::session::Op;
    constexpr int ok = static_cast<int>(ce::session::Status::Ok);
    constexpr int refused = static_cast<int>(ce::session::Status::Refused);
    constexpr auto findOp = static_cast<std::uint8_t>(Op::FindWindow);
    // The result is an optional, as an operation may have no known limit; for a find it must hold
    // a value.
    const std::uint32_t longestFind = *ce::session::MostRequestBytes(Op::FindWindow);
    const std::string tooLong = "the request is longer than its kind can be";
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        int status;
        std::string reason;
    };
    // A length beyond the operation's limit is refused from the declaration and operation byte
    // alone, without waiting for the rest. A find with one spare byte is still below its limit, so
    // it is read and fails as "malformed find"; a report request has no room for one and fails on
    // length.
    const Case cases[] = {
        {"unknown operation", Framed({200}), refused, "unknown operation"},
        {"unknown operation declaring 16 MB", Frame(16u << 20, {200}), refused, "unknown operation"},
        {"a byte past a report request", Framed({static_cast<std::uint8_t>(Op::Report), 0}), refused, tooLong},
        {"a byte past a find request", Framed([] {
             auto bytes = FindRequest(1, 1);
             bytes.push_back(0);
             return bytes;
         }()),
         refused, "malformed find"},
        {"short", Framed({static_cast<std::uint8_t>(Op::Tap), 1, 2, 3}), refused, "malformed tap"},
        {"a text longer than the request", Framed(ce::session::Writer().U8(findOp).U8(1).U32(0x7FFFFFFF).Take()),
         refused, "malformed find"},
        {"not a window handle",
         Framed(ce::session::Writer().U8(static_cast<std::uint8_t>(Op::ShowWindow)).U64(0xFFFF).I32(SW_SHOW).Take()),
         refused, "malformed window request"},
        {"an empty frame", Frame(0, {}), refused, "empty request"},
        {"4 GB declared for a hello", Frame(0xFFFFFFFF, {static_cast<std::uint8_t>(Op::Hello)}), refused, tooLong},
        {"16 MB declared for a find, one byte sent", Frame(16u << 20, {findOp}), refused, tooLong},
        {"one byte past the longest find", Frame(longestFind + 1, {findOp}), refused, tooLong},
        {"the longest find", Framed(FindRequest(ce::session::kMaxFindText, ce::session::kMaxFindText)), ok, ""},
        {"a title one unit past what a find compares", Framed(FindRequest(0, ce::session::kMaxFindText + 1)), refused,
         "malformed find"},
    };
    // Shows that the limit is exact: the longest valid find just fits, so the case declaring one
    // byte more tests the very edge.
    ASSERT_EQ(FindRequest(ce::session::kMaxFindText, ce::session::kMaxFindText).size(), longestFind);
    // Every case has a connection of its own but goes to the same peer, so one that upset it would
    // also show in the later cases and the final report.
    for (const auto& c : cases) {
        RawReply reply = RawRequest(pid, c.bytes);
        EXPECT_EQ(reply.status, c.status) << c.what;
        EXPECT_EQ(reply.reason, c.reason) << c.what;
    }
    EXPECT_TRUE(Inspector().Report(pid)) << "the peer still serves";
}

TEST_F(InspectorTest, CommandLineProgramPrintsTheReport)
{
    std::string command = std::string(CEINSPECT_PATH) + " report " + std::to_string(pid) + " --json";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    // Reads to the end of the output before pclose, so the program cannot block on a full pipe
    // while the test waits for it to exit.
    while (std::size_t got = fread(buffer, 1, sizeof(buffer), pipe))
        output.append(buffer, got);
    int status = pclose(pipe);
    // pclose returns a wait status, not the exit code, so it has to be taken apart first.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_NE(output.find("\"class\":\"InspectedPad\""), std::string::npos) << output;
    EXPECT_NE(output.find("\"check\":1"), std::string::npos) << output;
}

// A program that ends as soon as its main window is minimised, as the
// viewer does: the quit comes right after the close request is done, and
// the session stops on the way out (exit runs its destructors).
LRESULT CALLBACK EndsOnMinimiseProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SIZE && wParam == SIZE_MINIMIZED)
        PostQuitMessage(0);
    return DefWindowProc(window, message, wParam, lParam);
}

void RunUntilMinimised()
{
    WNDCLASS wc{};
    wc.lpfnWndProc = EndsOnMinimiseProc;
    wc.lpszClassName = u"EndsOnMinimise";
    RegisterClass(&wc);
    CreateWindowEx(0, u"EndsOnMinimise", u"Ends", WS_POPUP | WS_VISIBLE, 0, 26, 240, 294, nullptr, nullptr, nullptr,
                   nullptr);
    MSG message;
    while (GetMessage(&message, nullptr, 0, 0) > 0)
        DispatchMessage(&message);
    std::exit(0);
}

using ClosingPeer = PeerProcessTest;

// The reply to a close is made before the program ends, and goes out
// before its session stops, however quickly the end follows; each round is
// a race between the two.
TEST_F(ClosingPeer, ACloseThatEndsTheProgramIsAnswered)
{
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const pid_t pid = peers.Start(RunUntilMinimised);
        ASSERT_NE(pid, 0);
        const ce::Expected<void> closed = Inspector().Close(pid);
        EXPECT_TRUE(closed) << closed.Why();
        const int status = peers.End(pid, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
}

} // namespace
