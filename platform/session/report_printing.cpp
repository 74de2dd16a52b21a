/*
 * Renders a collected report as an indented listing or as a single line of JSON, without changing
 * it. Both formats go through the windows in report order and share Quote, so window text and
 * cells are escaped alike in each. Optional fields are left out when unset, which lets a reader
 * tell a control without a value from one whose value is zero.
 */
#include "session/report_printing.h"

#include <cstdio>

#include "base/text_convert.h"

namespace ce::session {

namespace {

// Works on the UTF-8 bytes, escaping quotes, backslashes and control characters by the rules of a
// JSON string. The bytes of a multi-byte character match none of the cases and pass through
// unchanged.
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

// Pads to eight digits, so handles and styles keep the same width: 255 prints as 0x000000ff.
std::string Hex(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08x", value);
    return text;
}

} // namespace

std::string FormatText(const WindowReport& report)
{
    std::string out = "process " + std::to_string(report.pid) + " " + report.program + "\n";
    for (const auto& window : report.windows) {
        // Depth 0 is indented by two spaces, under the process line, and depth 2 by six. Row lines
        // add two more to stand beneath their window.
        std::string indent(2 * (window.depth + 1), ' ');
        out += indent + ToUtf8(window.className) + " " + Hex(window.handle) + " id=" + std::to_string(window.id) +
               " text=" + Quote(window.text) + " style=" + Hex(window.style) +
               (window.visible ? " visible" : " hidden") + (window.foreground ? " foreground" : "") +
               " rect=" + std::to_string(window.left) + "," + std::to_string(window.top) + "," +
               std::to_string(window.right) + "," + std::to_string(window.bottom);
        // The second tab of three prints as tab=1/3, since the selection counts from zero and the
        // total does not.
        if (window.selectedTab)
            out += " tab=" + std::to_string(*window.selectedTab) + "/" + std::to_string(window.tabCount.value_or(0));
        if (window.check)
            out += " check=" + std::to_string(*window.check);
        if (window.rows)
            out += " rows=" + std::to_string(window.rows->size());
        // A list view answers -1 when it has no selection mark. That is dropped here, while
        // FormatJson passes it on as a number.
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

// Builds the text by hand, so each separator is written before every element but the first. The
// program name is converted to UTF-16 because that is what Quote accepts.
std::string FormatJson(const WindowReport& report)
{
    std::string out =
        "{\"pid\":" + std::to_string(report.pid) + ",\"program\":" + Quote(ToUtf16(report.program)) + ",\"windows\":[";
    for (std::size_t i = 0; i < report.windows.size(); ++i) {
        const auto& window = report.windows[i];
        out += i ? ",{" : "{";
        // JSON has no hexadecimal numbers, so handles and styles are written in decimal: the style
        // 0x10000000 appears as 268435456.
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
        // The two values describe one row together, so neither is printed without the other.
        if (window.rowTop && window.rowHeight)
            out +=
                ",\"rowTop\":" + std::to_string(*window.rowTop) + ",\"rowHeight\":" + std::to_string(*window.rowHeight);
        // A list without rows still gets an empty array, which sets it apart from a window that is
        // no list and has no such key.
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
    // Line breaks inside strings are escaped by Quote, so this newline is the only one in the
    // output and ends the report.
    return out + "]}\n";
}

} // namespace ce::session
