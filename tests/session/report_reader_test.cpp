// The inspector reads a report that another process wrote; every size and
// depth in it is the peer's claim, and a claim beyond what the platform
// itself writes is refused before it costs anything.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "session/report_printing.h"
#include "session/report_wire.h"
#include "session/wire.h"

namespace {

using ce::session::Reader;
using ce::session::ReadReport;
using ce::session::ReportedWindow;
using ce::session::WindowReport;
using ce::session::Writer;

// A report of one list view with the given shape, written as a peer would.
struct Shape {
    std::uint32_t depth = 1;
    std::uint32_t rows = 2;
    std::uint32_t cells = 3;
    bool ancestors = true; // written before the list, one a level
};

// One window at the given depth; a list holds rows of cells.
void WriteWindow(Writer& writer, std::uint32_t depth, const Shape* list)
{
    writer.U32(0x10 + depth).U32(depth == 0 ? 0 : 0x10 + depth - 1).U32(depth);
    writer.Text16(list ? u"SysListView32" : u"Dialog").I32(list ? 1001 : 0);
    writer.Text16(u"").U32(0).U8(1).U8(0).I32(0).I32(26).I32(240).I32(320);
    writer.U8(list ? 1 : 0);
    if (list) {
        writer.U32(list->rows);
        for (std::uint32_t r = 0; r < list->rows; ++r) {
            writer.U32(list->cells);
            for (std::uint32_t c = 0; c < list->cells; ++c)
                writer.Text16(u"x");
        }
    }
    for (int optional = 0; optional < 6; ++optional)
        writer.U8(0).I32(0);
    writer.U32(0); // paints
}

// The list under a chain of ancestors as deep as the shape says (unless the
// shape leaves them out, or the depth is too large to write), written as a
// peer would.
std::vector<std::uint8_t> ListReport(const Shape& shape)
{
    const std::uint32_t ancestors = shape.ancestors && shape.depth <= 100 ? shape.depth : 0;
    Writer writer;
    writer.I32(1234).Text("peer").U32(ancestors + 1);
    for (std::uint32_t level = 0; level < ancestors; ++level)
        WriteWindow(writer, level, nullptr);
    WriteWindow(writer, shape.depth, &shape);
    return writer.Take();
}

std::optional<WindowReport> Read(const std::vector<std::uint8_t>& bytes)
{
    Reader reader(bytes);
    return ReadReport(reader);
}

TEST(ReportReader, ClaimsBeyondThePlatformsOwnBoundsAreRefused)
{
    struct Case {
        const char* what;
        Shape shape;
        bool accepted;
    };
    const Case cases[] = {
        {"an ordinary list", {1, 2, 3}, true},
        {"the deepest window written", {64, 1, 1}, true},
        {"a window one level deeper", {65, 1, 1}, false},
        {"a depth near 2^32", {0xFFFFFFFFu, 1, 1}, false},
        {"deeper than the windows before it", {2, 1, 1, false}, false},
        {"the most rows written", {1, 10000, 0}, true},
        {"one row more", {1, 10001, 0}, false},
        {"the most cells in a row", {1, 1, 64}, true},
        {"one cell more", {1, 1, 65}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto report = Read(ListReport(c.shape));
        ASSERT_EQ(report.has_value(), c.accepted);
        if (!report)
            continue;
        ASSERT_EQ(report->windows.size(), c.shape.depth + 1);
        const ReportedWindow& list = report->windows.back();
        EXPECT_EQ(list.depth, c.shape.depth);
        ASSERT_TRUE(list.rows.has_value());
        EXPECT_EQ(list.rows->size(), c.shape.rows);
        // Printing an accepted report stays in proportion to it.
        EXPECT_LT(ce::session::FormatText(*report).size(), 64u * 1024u * 1024u);
    }
}

// A claimed count with nothing behind it ends the read, not the memory.
TEST(ReportReader, CountsLargerThanTheFrameAreRefused)
{
    Writer rows;
    rows.I32(1).Text("peer").U32(1);
    rows.U32(0x10).U32(0).U32(0).Text16(u"SysListView32").I32(1).Text16(u"").U32(0).U8(1).U8(0);
    rows.I32(0).I32(0).I32(1).I32(1).U8(1).U32(10000);
    EXPECT_FALSE(Read(rows.Take()).has_value());

    Writer windows;
    windows.I32(1).Text("peer").U32(0xFFFFFFFFu);
    EXPECT_FALSE(Read(windows.Take()).has_value());
}

} // namespace
