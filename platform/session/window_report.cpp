#include "session/window_report.h"

#include <algorithm>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "base/text_convert.h"
#include "commctrl.h"
#include "wctext.h"
#include "windows/window_manager.h"

namespace ce::session {

namespace {

constexpr std::int32_t kMaxRows = 10000;
constexpr int kMaxColumns = 64;
// Deeper windows are left out of a report; a peer's report that claims more
// is refused, as its depth sets the indentation of every line printed.
constexpr std::uint32_t kMaxDepth = 64;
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
    std::u16string text(static_cast<std::size_t>(std::min(length, 65536)) + 1, u'\0');
    int got = GetWindowText(window, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<std::size_t>(std::clamp(got, 0, static_cast<int>(text.size()) - 1)));
    return text;
}

std::vector<std::vector<std::u16string>> ListRows(HWND list)
{
    auto count = static_cast<std::int32_t>(SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
    count = std::clamp<std::int32_t>(count, 0, kMaxRows);
    int columns = 0;
    while (columns < kMaxColumns && SendMessage(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(columns), 0) > 0)
        ++columns;
    columns = std::max(columns, 1);
    std::vector<std::vector<std::u16string>> rows;
    std::u16string buffer(kCellCapacity, u'\0');
    for (std::int32_t row = 0; row < count; ++row) {
        std::vector<std::u16string> cells;
        for (int column = 0; column < columns; ++column) {
            buffer.assign(kCellCapacity, u'\0');
            LVITEMW item{};
            item.iItem = row;
            item.iSubItem = column;
            item.pszText = buffer.data();
            item.cchTextMax = kCellCapacity;
            auto length =
                SendMessage(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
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

void Collect(const std::shared_ptr<ce::windows::Window>& window, std::uint32_t depth, WindowReport& report)
{
    if (window->destroyed)
        return;
    ReportedWindow entry;
    HWND handle = window->handle;
    entry.handle = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(handle));
    entry.parent =
        (window->style & WS_CHILD) ? static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window->parent)) : 0;
    entry.depth = depth;
    entry.className = window->windowClass->name;
    entry.id = window->id;
    entry.text = TextOf(handle);
    entry.style = window->style;
    entry.visible = IsWindowVisible(handle) && !window->minimized;
    entry.foreground = GetForegroundWindow() == handle;
    RECT rect{};
    GetWindowRect(handle, &rect);
    entry.left = rect.left;
    entry.top = rect.top;
    entry.right = rect.right;
    entry.bottom = rect.bottom;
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
    } else if (IsClass(entry.className, u"Button") && IsCheckable(window->style))
        entry.check = static_cast<std::int32_t>(SendMessage(handle, BM_GETCHECK, 0, 0));
    report.windows.push_back(std::move(entry));
    if (depth >= kMaxDepth)
        return;
    for (HWND child : std::vector<HWND>(window->children))
        if (auto object = ce::windows::FindWindowObject(child))
            Collect(object, depth + 1, report);
}

std::string ProgramName()
{
    std::ifstream comm("/proc/self/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

void WriteOptional(Writer& writer, const std::optional<std::int32_t>& value)
{
    writer.U8(value.has_value() ? 1 : 0).I32(value.value_or(0));
}

std::optional<std::int32_t> ReadOptional(Reader& reader)
{
    bool present = reader.U8() != 0;
    std::int32_t value = reader.I32();
    return present ? std::optional(value) : std::nullopt;
}

std::string Quote(std::u16string_view text)
{
    std::string out = "\"";
    for (char c : ToUtf8(text)) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof(escaped), "\\u%04x", static_cast<unsigned>(c));
                out += escaped;
            } else
                out += c;
        }
    }
    return out + "\"";
}

std::string Hex(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08x", value);
    return text;
}

} // namespace

const ReportedWindow* WindowReport::Find(std::u16string_view className, std::optional<std::u16string_view> text) const&
{
    for (const auto& window : windows)
        if (FoldCase(window.className) == FoldCase(className) && (!text || window.text == *text))
            return &window;
    return nullptr;
}

WindowReport CollectReport()
{
    WindowReport report;
    report.pid = ::getpid();
    report.program = ProgramName();
    for (const auto& top : ce::windows::WindowManager::Instance().TopLevelWindows())
        Collect(top, 0, report);
    return report;
}

void WriteReport(Writer& writer, const WindowReport& report)
{
    writer.I32(report.pid).Text(report.program).U32(static_cast<std::uint32_t>(report.windows.size()));
    for (const auto& window : report.windows) {
        writer.U32(window.handle).U32(window.parent).U32(window.depth).Text16(window.className).I32(window.id);
        writer.Text16(window.text).U32(window.style).U8(window.visible).U8(window.foreground);
        writer.I32(window.left).I32(window.top).I32(window.right).I32(window.bottom);
        writer.U8(window.rows.has_value());
        if (window.rows) {
            writer.U32(static_cast<std::uint32_t>(window.rows->size()));
            for (const auto& row : *window.rows) {
                writer.U32(static_cast<std::uint32_t>(row.size()));
                for (const auto& cell : row)
                    writer.Text16(cell);
            }
        }
        WriteOptional(writer, window.selectedTab);
        WriteOptional(writer, window.tabCount);
        WriteOptional(writer, window.check);
        WriteOptional(writer, window.selectionMark);
        WriteOptional(writer, window.rowTop);
        WriteOptional(writer, window.rowHeight);
    }
}

std::optional<WindowReport> ReadReport(Reader& reader)
{
    WindowReport report;
    report.pid = reader.I32();
    report.program = reader.Text();
    std::uint32_t count = reader.U32();
    // Every window takes well over one byte, so a count beyond the frame is a lie.
    if (!reader.Ok() || count > kMaxText)
        return std::nullopt;
    for (std::uint32_t i = 0; i < count && reader.Ok(); ++i) {
        ReportedWindow window;
        window.handle = reader.U32();
        window.parent = reader.U32();
        window.depth = reader.U32();
        // A window has at most as many ancestors as windows came before it;
        // a larger depth is a lie that would size the printed indent.
        if (window.depth > i || window.depth > kMaxDepth)
            return std::nullopt;
        window.className = reader.Text16();
        window.id = reader.I32();
        window.text = reader.Text16();
        window.style = reader.U32();
        window.visible = reader.U8() != 0;
        window.foreground = reader.U8() != 0;
        window.left = reader.I32();
        window.top = reader.I32();
        window.right = reader.I32();
        window.bottom = reader.I32();
        if (reader.U8() != 0) {
            window.rows.emplace();
            std::uint32_t rows = reader.U32();
            if (rows > static_cast<std::uint32_t>(kMaxRows))
                return std::nullopt;
            for (std::uint32_t r = 0; r < rows && reader.Ok(); ++r) {
                std::uint32_t cells = reader.U32();
                if (cells > static_cast<std::uint32_t>(kMaxColumns))
                    return std::nullopt;
                std::vector<std::u16string> row;
                for (std::uint32_t c = 0; c < cells && reader.Ok(); ++c)
                    row.push_back(reader.Text16());
                window.rows->push_back(std::move(row));
            }
        }
        window.selectedTab = ReadOptional(reader);
        window.tabCount = ReadOptional(reader);
        window.check = ReadOptional(reader);
        window.selectionMark = ReadOptional(reader);
        window.rowTop = ReadOptional(reader);
        window.rowHeight = ReadOptional(reader);
        report.windows.push_back(std::move(window));
    }
    if (!reader.Finished())
        return std::nullopt;
    return report;
}

std::string FormatText(const WindowReport& report)
{
    std::string out = "process " + std::to_string(report.pid) + " " + report.program + "\n";
    for (const auto& window : report.windows) {
        std::string indent(2 * (window.depth + 1), ' ');
        out += indent + ToUtf8(window.className) + " " + Hex(window.handle) + " id=" + std::to_string(window.id) +
               " text=" + Quote(window.text) + " style=" + Hex(window.style) +
               (window.visible ? " visible" : " hidden") + (window.foreground ? " foreground" : "") +
               " rect=" + std::to_string(window.left) + "," + std::to_string(window.top) + "," +
               std::to_string(window.right) + "," + std::to_string(window.bottom);
        if (window.selectedTab)
            out += " tab=" + std::to_string(*window.selectedTab) + "/" + std::to_string(window.tabCount.value_or(0));
        if (window.check)
            out += " check=" + std::to_string(*window.check);
        if (window.rows)
            out += " rows=" + std::to_string(window.rows->size());
        if (window.selectionMark && *window.selectionMark >= 0)
            out += " mark=" + std::to_string(*window.selectionMark);
        out += "\n";
        if (window.rows) {
            for (std::size_t r = 0; r < window.rows->size(); ++r) {
                out += indent + "  row " + std::to_string(r) + ":";
                for (const auto& cell : (*window.rows)[r])
                    out += " " + Quote(cell);
                out += "\n";
            }
        }
    }
    return out;
}

std::string FormatJson(const WindowReport& report)
{
    std::string out =
        "{\"pid\":" + std::to_string(report.pid) + ",\"program\":" + Quote(ToUtf16(report.program)) + ",\"windows\":[";
    for (std::size_t i = 0; i < report.windows.size(); ++i) {
        const auto& window = report.windows[i];
        out += i ? ",{" : "{";
        out += "\"handle\":" + std::to_string(window.handle) + ",\"parent\":" + std::to_string(window.parent) +
               ",\"depth\":" + std::to_string(window.depth) + ",\"class\":" + Quote(window.className) +
               ",\"id\":" + std::to_string(window.id) + ",\"text\":" + Quote(window.text) +
               ",\"style\":" + std::to_string(window.style) + ",\"visible\":" + (window.visible ? "true" : "false") +
               ",\"foreground\":" + (window.foreground ? "true" : "false") + ",\"rect\":[" +
               std::to_string(window.left) + "," + std::to_string(window.top) + "," + std::to_string(window.right) +
               "," + std::to_string(window.bottom) + "]";
        if (window.selectedTab)
            out += ",\"tabs\":{\"selected\":" + std::to_string(*window.selectedTab) +
                   ",\"count\":" + std::to_string(window.tabCount.value_or(0)) + "}";
        if (window.check)
            out += ",\"check\":" + std::to_string(*window.check);
        if (window.selectionMark)
            out += ",\"mark\":" + std::to_string(*window.selectionMark);
        if (window.rowTop && window.rowHeight)
            out +=
                ",\"rowTop\":" + std::to_string(*window.rowTop) + ",\"rowHeight\":" + std::to_string(*window.rowHeight);
        if (window.rows) {
            out += ",\"rows\":[";
            for (std::size_t r = 0; r < window.rows->size(); ++r) {
                out += r ? ",[" : "[";
                for (std::size_t c = 0; c < (*window.rows)[r].size(); ++c)
                    out += (c ? "," : "") + Quote((*window.rows)[r][c]);
                out += "]";
            }
            out += "]";
        }
        out += "}";
    }
    return out + "]}\n";
}

} // namespace ce::session
