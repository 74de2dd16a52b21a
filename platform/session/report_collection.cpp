#include "session/report_collection.h"

#include <algorithm>
#include <unistd.h>

#include <fstream>

#include "commctrl.h"
#include "wctext.h"
#include "windows/painting.h"
#include "windows/window_queries.h"

namespace ce::session {

namespace {

constexpr int kCellCapacity = 1024;

bool IsClass(const std::u16string& name, const char16_t* wanted)
{
    return _wcsicmp(name.c_str(), wanted) == 0;
}

std::u16string TextOf(HWND window)
{
    int length = GetWindowTextLength(window);
    if (length <= 0)
        return {};
    // One extra unit holds the terminator: a length of 5 gives a buffer of 6, and the result is
    // cut back to at most 5. The cap bounds the allocation whatever length the window reports.
    std::u16string text(static_cast<std::size_t>(std::min(length, 65536)) + 1, u'\0');
    int got = GetWindowText(window, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<std::size_t>(std::clamp(got, 0, static_cast<int>(text.size()) - 1)));
    return text;
}

std::vector<std::vector<std::u16string>> ListRows(HWND list)
{
    auto count = static_cast<std::int32_t>(SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
    count = std::clamp<std::int32_t>(count, 0, kMaxReportRows);
    int columns = 0;
    // Columns are counted by asking for widths until one is not positive. A list that reports none
    // is still read as having one, so its item text is not lost.
    while (columns < kMaxReportColumns && SendMessage(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(columns), 0) > 0)
        ++columns;
    columns = std::max(columns, 1);
    std::vector<std::vector<std::u16string>> rows;
    std::u16string buffer(kCellCapacity, u'\0');
    for (std::int32_t row = 0; row < count; ++row) {
        std::vector<std::u16string> cells;
        for (int column = 0; column < columns; ++column) {
            // The buffer is cleared for every cell, so text from the cell before cannot show
            // through when the control writes nothing.
            buffer.assign(kCellCapacity, u'\0');
            LVITEMW item{};
            item.iItem = row;
            item.iSubItem = column;
            item.pszText = buffer.data();
            item.cchTextMax = kCellCapacity;
            auto length =
                SendMessage(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
            // The returned length is clamped before it is used as an index, leaving room for the
            // terminator in the last unit.
            length = std::clamp<LRESULT>(length, 0, kCellCapacity - 1);
            buffer[static_cast<std::size_t>(length)] = u'\0';
            cells.emplace_back(buffer.c_str());
        }
        rows.push_back(std::move(cells));
    }
    return rows;
}

bool IsCheckable(DWORD style)
{
    // The low four bits of a button's style hold its type, so they are compared as a number and
    // not tested as flags: 0x50010009 gives 9, an auto radio button.
    switch (style & 0xF) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_RADIOBUTTON:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_AUTORADIOBUTTON:
        return true;
    }
    return false;
}

void Collect(HWND handle, std::uint32_t depth, WindowReport& report)
{
    if (ce::windows::IsDestroyed(handle))
        return;
    ReportedWindow entry;
    const DWORD style = ce::windows::Style(handle);
    entry.handle = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(handle));
    entry.parent =
        (style & WS_CHILD) ? static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(GetParent(handle))) : 0;
    entry.depth = depth;
    entry.className = ce::windows::ClassName(handle);
    entry.id = GetDlgCtrlID(handle);
    entry.text = TextOf(handle);
    entry.style = style;
    entry.visible = IsWindowVisible(handle) && !ce::windows::IsMinimized(handle);
    entry.foreground = GetForegroundWindow() == handle;
    RECT rect{};
    GetWindowRect(handle, &rect);
    entry.left = rect.left;
    entry.top = rect.top;
    entry.right = rect.right;
    entry.bottom = rect.bottom;
    entry.paints = ce::windows::PaintCount(handle);
    if (IsClass(entry.className, u"SysListView32")) {
        entry.rows = ListRows(handle);
        entry.selectionMark = static_cast<std::int32_t>(SendMessage(handle, LVM_GETSELECTIONMARK, 0, 0));
        RECT row{};
        row.left = LVIR_BOUNDS;
        WPARAM top = static_cast<WPARAM>(SendMessage(handle, LVM_GETTOPINDEX, 0, 0));
        if (SendMessage(handle, LVM_GETITEMRECT, top, reinterpret_cast<LPARAM>(&row))) {
            POINT corner{row.left, row.top};
            ClientToScreen(handle, &corner);
            entry.rowTop = corner.y;
            entry.rowHeight = row.bottom - row.top;
        }
    } else if (IsClass(entry.className, u"SysTabControl32")) {
        entry.selectedTab = static_cast<std::int32_t>(SendMessage(handle, TCM_GETCURSEL, 0, 0));
        entry.tabCount = static_cast<std::int32_t>(SendMessage(handle, TCM_GETITEMCOUNT, 0, 0));
    } else if (IsClass(entry.className, u"Button") && IsCheckable(style))
        entry.check = static_cast<std::int32_t>(SendMessage(handle, BM_GETCHECK, 0, 0));
    report.windows.push_back(std::move(entry));
    if (depth >= kMaxReportDepth)
        return;
    for (HWND child : ce::windows::Children(handle))
        Collect(child, depth + 1, report);
}

std::string ProgramName()
{
    // If the name cannot be read, the report carries an empty program name.
    std::ifstream comm("/proc/self/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

} // namespace

WindowReport CollectReport()
{
    WindowReport report;
    report.pid = ::getpid();
    report.program = ProgramName();
    for (HWND top : ce::windows::TopLevelWindowHandles())
        Collect(top, 0, report);
    return report;
}

} // namespace ce::session
