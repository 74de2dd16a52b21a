/*
 * Splits a mark's box evenly among its characters, shifts it from DC to surface coordinates, and
 * adds the characters whose centres are visible as one run to the surface's text record.
 */
#include "drawing/recorded_mark.h"

#include "drawing/gdi_access.h"
#include "drawing/text_record.h"

namespace ce::gdi {

void RecordMark(HDC dc, const RECT& box, std::u32string_view chars, COLORREF ink, COLORREF face)
{
    if (!TextRecording() || chars.empty() || box.right <= box.left || box.bottom <= box.top)
        return;
    const auto context = FindDC(dc);
    if (!context)
        return;
    const Canvas canvas = context->MakeCanvas();
    const POINT origin = canvas.Origin();
    RecordedRun run;
    run.top = box.top + origin.y;
    run.bottom = box.bottom + origin.y;
    run.baseline = run.bottom;
    run.text = ToPixel(ink);
    run.background = ToPixel(face);
    const RECT area{box.left + origin.x, run.top, box.right + origin.x, run.bottom};
    Region visible = canvas.Clip();
    visible.Intersect(area);
    if (visible.Empty())
        return;
    run.clip = visible.Rects();
    const LONG width = area.right - area.left;
    const auto count = static_cast<LONG>(chars.size());
    for (LONG i = 0; i < count; ++i) {
        // Multiplying before dividing spreads the remainder, so neighbouring cells meet without
        // gaps: 13 pixels and 3 characters give 0-4, 4-8 and 8-13. A box with fewer pixels than
        // characters leaves some cells zero wide, and the test below skips them.
        const LONG left = area.left + width * i / count;
        const LONG right = area.left + width * (i + 1) / count;
        if (right > left && visible.Contains((left + right) / 2, (run.top + run.bottom) / 2))
            run.chars.push_back(RecordedRun::Char{chars[static_cast<std::size_t>(i)], left, right, 0});
    }
    Surface& surface = canvas.Target();
    surface.Text().Add(std::move(run), surface);
}

} // namespace ce::gdi
