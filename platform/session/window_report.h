#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "session/wire.h"

namespace ce::session {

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

// Gathers the report of this process's windows; on the thread that owns them.
WindowReport CollectReport();

void WriteReport(Writer& writer, const WindowReport& report);
std::optional<WindowReport> ReadReport(Reader& reader);

std::string FormatText(const WindowReport& report);
std::string FormatJson(const WindowReport& report);

} // namespace ce::session
