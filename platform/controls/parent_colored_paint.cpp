/*
 * Brackets a control's painting and compares the window's paint count before and after the parent
 * is asked for colours, to learn whether the parent painted it meanwhile.
 */
#include "controls/parent_colored_paint.h"

#include "style/painter.h"
#include "windows/painting.h"

namespace ce::controls {

ParentColoredPaint::ParentColoredPaint(const windows::Control& control, UINT colorMessage)
    : window_(control.Window()), dc_(BeginPaint(window_, &paint_)), guard_(control)
{
    if (dc_ == nullptr)
        return;
    // Read before asking, or a paint made during the answer would go unnoticed.
    paintsBefore_ = windows::PaintCount(window_);
    background_ = style::AskColors(window_, colorMessage, dc_);
}

ParentColoredPaint::~ParentColoredPaint()
{
    EndPaint(window_, &paint_);
}

bool ParentColoredPaint::PaintedByParent() const
{
    return windows::PaintCount(window_) != paintsBefore_;
}

} // namespace ce::controls
