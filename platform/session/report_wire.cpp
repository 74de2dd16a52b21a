/*
 * Turns a report into a flat run of fields and back. The format carries no field names, so
 * WriteReport and ReadReport must name the same fields in the same order and width; a change to
 * one needs the same change in the other. Lists travel as a count followed by their elements, and
 * optional values as a flag with the value. The reading side checks each count and depth before
 * acting on it and gives back a whole report or nothing.
 */
#include "session/report_wire.h"

namespace ce::session {

namespace {

// The number is sent even when there is none, as 0 behind a flag of 0. A present -1 goes out as 1
// and then -1, so the two cannot be confused.
void WriteOptional(Writer& writer, const std::optional<std::int32_t>& value)
{
    writer.U8(value.has_value() ? 1 : 0).I32(value.value_or(0));
}

// Both fields are read before the flag is judged; returning early on an absent value would leave
// the number to be taken for the next field.
std::optional<std::int32_t> ReadOptional(Reader& reader)
{
    bool present = reader.U8() != 0;
    std::int32_t value = reader.I32();
    return present ? std::optional(value) : std::nullopt;
}

} // namespace

void WriteReport(Writer& writer, const WindowReport& report)
{
    writer.I32(report.pid).Text(report.program).U32(static_cast<std::uint32_t>(report.windows.size()));
    for (const auto& window : report.windows) {
        writer.U32(window.handle).U32(window.parent).U32(window.depth).Text16(window.className).I32(window.id);
        writer.Text16(window.text).U32(window.style).U8(window.visible).U8(window.foreground);
        writer.I32(window.left).I32(window.top).I32(window.right).I32(window.bottom);
        // This flag separates a window that has no rows to speak of from a list whose row count is
        // 0.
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
        writer.U32(window.paints);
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
    // The test of the reader ends the loop at the first failed read, so a large count over a short
    // frame does not go on adding entries.
    for (std::uint32_t i = 0; i < count && reader.Ok(); ++i) {
        ReportedWindow window;
        window.handle = reader.U32();
        window.parent = reader.U32();
        // The first window must therefore have depth 0, and the second 0 or 1. Reports from
        // CollectReport meet this because a parent is appended before its children.
        window.depth = reader.U32();
        // A window has at most as many ancestors as windows came before it;
        // a larger depth is a lie that would size the printed indent.
        if (window.depth > i || window.depth > kMaxReportDepth)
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
            // The count is checked before the loop starts, and the rows are added one by one as
            // they are read, so memory follows the data that came and not the number claimed.
            if (rows > static_cast<std::uint32_t>(kMaxReportRows))
                return std::nullopt;
            for (std::uint32_t r = 0; r < rows && reader.Ok(); ++r) {
                std::uint32_t cells = reader.U32();
                if (cells > static_cast<std::uint32_t>(kMaxReportColumns))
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
        window.paints = reader.U32();
        report.windows.push_back(std::move(window));
    }
    // The loops above stop quietly when a read fails. This test turns such a partial result into a
    // refusal.
    if (!reader.Finished())
        return std::nullopt;
    return report;
}

} // namespace ce::session
