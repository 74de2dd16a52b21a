/*
 * Looks up a reported window by class, ignoring case, and optionally by exact text; the result
 * points into the report's own vector.
 */
#include "session/window_report.h"

#include "base/text_convert.h"

namespace ce::session {

const ReportedWindow* WindowReport::Find(std::u16string_view className, std::optional<std::u16string_view> text) const&
{
    for (const auto& window : windows)
        if (FoldCase(window.className) == FoldCase(className) && (!text || window.text == *text))
            return &window;
    return nullptr;
}

} // namespace ce::session
