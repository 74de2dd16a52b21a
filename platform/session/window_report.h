// What the inspector sees of a process's windows. A report is collected from
// the live windows (report_collection.h), sent between processes
// (report_wire.h) and printed (report_printing.h).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ce::session {

// What a report holds at most: rows and cells of a list view, and levels of
// windows. Deeper windows are left out; a peer's report that claims more is
// refused, as its depth sets the indentation of every line printed.
inline constexpr std::int32_t kMaxReportRows = 10000;
inline constexpr int kMaxReportColumns = 64;
inline constexpr std::uint32_t kMaxReportDepth = 64;

// One window as the inspector sees it. The rectangle is in screen pixels.
struct ReportedWindow {
    std::uint32_t handle = 0;
    std::uint32_t parent = 0; // 0 for a top-level window
    std::uint32_t depth = 0;
    std::u16string className;
    std::int32_t id = 0;
    std::u16string text;
    std::uint32_t style = 0;
    bool visible = false;
    bool foreground = false;
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    // A list view's rows, each a list of cell texts.
    std::optional<std::vector<std::vector<std::u16string>>> rows;
    // A list view's selection mark (-1 when none), and where its rows lie on
    // the screen: the top of the top visible row and the height of a row.
    std::optional<std::int32_t> selectionMark;
    std::optional<std::int32_t> rowTop;
    std::optional<std::int32_t> rowHeight;
    // A tab control's selected index (-1 when none) and tab count.
    std::optional<std::int32_t> selectedTab;
    std::optional<std::int32_t> tabCount;
    // A check box's or radio button's BM_GETCHECK.
    std::optional<std::int32_t> check;
    // How many times the window has been painted (BeginPaint) so far, so
    // that a test can wait for paints that should leave no trace.
    std::uint32_t paints = 0;
};

// A process's windows, top-level windows topmost first, each followed by its
// descendants in depth-first order.
struct WindowReport {
    pid_t pid = 0;
    std::string program;
    std::vector<ReportedWindow> windows;

    // The first window of the class (and, when given, with the text).
    const ReportedWindow* Find(std::u16string_view className, std::optional<std::u16string_view> text = {}) const&;
    // A window found in a temporary report would be gone with it.
    const ReportedWindow* Find(std::u16string_view className,
                               std::optional<std::u16string_view> text = {}) const&& = delete;
};

} // namespace ce::session
