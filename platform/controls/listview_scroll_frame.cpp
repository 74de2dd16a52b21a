/*
 * Decides which scroll bars a list needs, keeps its scroll position and turns pen strokes on the
 * bars into scrolling. Layout derives the areas from the content, and the other methods read that
 * result, so it has to run before them. Changed content comes in through Clamp, RowsMoved or
 * Emptied, which lay out, correct the position and let SyncBar invalidate the bars. The vertical
 * position counts rows, the sideways one pixels.
 */
#include "controls/listview_scroll_frame.h"

#include <algorithm>

#include "style/colors.h"
#include "style/metrics.h"
#include "wingdi.h"

namespace ce::controls {

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool operator==(const BarShape& a, const BarShape& b)
{
    return a.vertical == b.vertical && a.horizontal == b.horizontal && SameRect(a.verticalThumb, b.verticalThumb) &&
           SameRect(a.horizontalThumb, b.horizontalThumb);
}

// Each bar takes room from the other's direction, so each may bring the other.
void ScrollFrame::Layout(const FrameContent& content)
{
    using style::kScrollBarWidth;
    content_ = content;
    const RECT& client = content.client;
    // Counts whole rows only, and at least one, so that paging still moves in a window too low for
    // a row. The row height must not be zero.
    auto perPageAbove = [&](int bottom) { return std::max(1, (bottom - content.rowsTop) / content.rowHeight); };
    Areas areas;
    areas.client = client;
    areas.horizontal = content.totalWidth > client.right;
    areas.vertical = content.rowCount > perPageAbove(client.bottom - (areas.horizontal ? kScrollBarWidth : 0));
    // Asked again because the vertical bar narrows the room. Take bars 10 wide, a client of 200 by
    // 100, rows 20 high starting at 20, and 5 rows 195 wide: the width fits at first, but 5 rows
    // exceed the 4 that fit, and 195 then exceeds 190, so both bars appear.
    areas.horizontal = content.totalWidth > client.right - (areas.vertical ? kScrollBarWidth : 0);
    areas.vertical = content.rowCount > perPageAbove(client.bottom - (areas.horizontal ? kScrollBarWidth : 0));
    areas.contentRight = std::max<int>(0, client.right - (areas.vertical ? kScrollBarWidth : 0));
    // In a window lower than its header and bar, the rows get no height instead of a negative one.
    areas.rowsBottom = std::max<int>(content.rowsTop, client.bottom - (areas.horizontal ? kScrollBarWidth : 0));
    areas.perPage = perPageAbove(areas.rowsBottom);
    areas_ = areas;
}

// Rounds up, so a row cut off at the bottom counts as shown, while PerPage leaves it out. With 70
// pixels and rows of 20, four rows are shown and three make a page.
int ScrollFrame::RowsShown() const
{
    int height = areas_.rowsBottom - content_.rowsTop;
    return height <= 0 ? 0 : (height + content_.rowHeight - 1) / content_.rowHeight;
}

// The last page is filled with whole rows: 5 rows at 3 a page let the top go no further than row
// 2.
int ScrollFrame::MaxTop() const
{
    return std::max(0, content_.rowCount - PerPage());
}

int ScrollFrame::MaxScrollX() const
{
    return std::max(0, content_.totalWidth - areas_.contentRight);
}

// Runs from the client's top, beside the header, and stops where the bottom bar begins, which
// leaves the corner to Paint.
ScrollBarGeometry ScrollFrame::Bar() const
{
    RECT bar{areas_.contentRight, 0, areas_.client.right, areas_.rowsBottom};
    return ScrollBarGeometry(bar, content_.rowCount, areas_.perPage, top_, true);
}

ScrollBarGeometry ScrollFrame::SideBar() const
{
    RECT bar{0, areas_.rowsBottom, areas_.contentRight, areas_.client.bottom};
    return ScrollBarGeometry(bar, content_.totalWidth, areas_.contentRight, scrollX_, false);
}

// The thumb of an absent bar is not worked out, so scrolling that way cannot count as a visible
// change.
BarShape ScrollFrame::CurrentBar() const
{
    BarShape shape;
    shape.vertical = areas_.vertical;
    shape.horizontal = areas_.horizontal;
    if (areas_.vertical)
        shape.verticalThumb = Bar().Thumb();
    if (areas_.horizontal)
        shape.horizontalThumb = SideBar().Thumb();
    return shape;
}

void ScrollFrame::InvalidateRows() const
{
    RECT rect = areas_.client;
    rect.top = content_.rowsTop;
    InvalidateRect(window_, &rect, FALSE);
}

// Inserting or deleting a row shifts those below it, so the area reaches down to the client's
// bottom. A row above the view counts as the top one, and one below it needs no drawing.
void ScrollFrame::InvalidateFrom(int row) const
{
    row = std::max(row, top_);
    if (row >= top_ + RowsShown())
        return;
    RECT rect = areas_.client;
    rect.top = content_.rowsTop + (row - top_) * content_.rowHeight;
    InvalidateRect(window_, &rect, FALSE);
}

// Draws the scroll bar again only when what it shows changed; when it comes
// or goes, the rows change width too.
void ScrollFrame::SyncBar()
{
    BarShape now = CurrentBar();
    if (now == shownBar_)
        return;
    if (now.vertical != shownBar_.vertical || now.horizontal != shownBar_.horizontal) {
        InvalidateRect(window_, nullptr, FALSE);
    } else {
        RECT bar = Bar().Bar();
        if (!SameRect(now.verticalThumb, shownBar_.verticalThumb))
            InvalidateRect(window_, &bar, FALSE);
        RECT side = SideBar().Bar();
        if (!SameRect(now.horizontalThumb, shownBar_.horizontalThumb))
            InvalidateRect(window_, &side, FALSE);
    }
    // The invalidated bars will be painted in this shape, so the next call compares against it.
    shownBar_ = now;
}

void ScrollFrame::ScrollTo(int top)
{
    // Callers may pass a position beyond either end. A step back from row 0 is clamped to 0 and
    // repaints nothing.
    top = std::clamp(top, 0, MaxTop());
    if (top == top_)
        return;
    top_ = top;
    InvalidateRows();
    SyncBar();
}

// The header moves with the cells.
void ScrollFrame::ScrollSidewaysTo(int x)
{
    x = std::clamp(x, 0, MaxScrollX());
    if (x == scrollX_)
        return;
    scrollX_ = x;
    InvalidateRect(window_, nullptr, FALSE);
    SyncBar();
}

// The limits come from the new layout, so that is done first. A changed position does not
// invalidate the rows here, so the caller has to do it.
void ScrollFrame::Clamp(const FrameContent& content)
{
    Layout(content);
    top_ = std::min(top_, MaxTop());
    scrollX_ = std::min(scrollX_, MaxScrollX());
    SyncBar();
}

void ScrollFrame::RowsMoved(const FrameContent& content, int from)
{
    Layout(content);
    int maxTop = MaxTop();
    // A change above the view shifts what each visible row shows, as does a top pulled back from
    // beyond the end. With the top at 10, a change at row 3 redraws all rows, one at row 12 only
    // those from 12 down.
    if (from < top_ || top_ > maxTop) {
        top_ = std::min(top_, maxTop);
        InvalidateRows();
    } else {
        InvalidateFrom(from);
    }
    SyncBar();
}

void ScrollFrame::Emptied(const FrameContent& content)
{
    top_ = 0;
    Layout(content);
    InvalidateRows();
    SyncBar();
}

// Returns whether the point is on the scroll frame. The corner between two bars belongs to
// neither, so a tap there scrolls nothing but still returns true.
bool ScrollFrame::PenDown(POINT point)
{
    bool onRight = areas_.vertical && point.x >= areas_.contentRight;
    bool onBottom = areas_.horizontal && point.y >= areas_.rowsBottom;
    if (onRight && !onBottom)
        PenOnBar(Bar(), point);
    else if (onBottom && !onRight)
        PenOnBar(SideBar(), point);
    return onRight || onBottom;
}

// Arrows step, the track pages, the thumb follows the pen.
void ScrollFrame::PenOnBar(const ScrollBarGeometry& bar, POINT point)
{
    bool vertical = bar.Vertical();
    int position = vertical ? top_ : scrollX_;
    int line = vertical ? 1 : style::kScrollLinePixels;
    int page = vertical ? PerPage() : ContentRight();
    auto scroll = [&](int to) { vertical ? ScrollTo(to) : ScrollSidewaysTo(to); };
    switch (bar.HitTest(point)) {
    case ScrollBarGeometry::Part::LineBack:
        scroll(position - line);
        break;
    case ScrollBarGeometry::Part::LineForward:
        scroll(position + line);
        break;
    case ScrollBarGeometry::Part::PageBack:
        scroll(position - page);
        break;
    case ScrollBarGeometry::Part::PageForward:
        scroll(position + page);
        break;
    case ScrollBarGeometry::Part::Thumb:
        dragging_ = vertical ? Drag::Thumb : Drag::SideThumb;
        dragStart_ = vertical ? point.y : point.x;
        dragStartPosition_ = position;
        // Capture keeps the moves coming to this window when the pen leaves it during the drag.
        SetCapture(window_);
        break;
    case ScrollBarGeometry::Part::None:
        break;
    }
}

// The distance is taken from where the drag began, not from the last move, so rounding does not
// add up. The result stays true throughout a drag, even when the position does not change.
bool ScrollFrame::PenMove(POINT point)
{
    if (dragging_ == Drag::Thumb)
        ScrollTo(Bar().PositionAfterDrag(dragStartPosition_, point.y - dragStart_));
    else if (dragging_ == Drag::SideThumb)
        ScrollSidewaysTo(SideBar().PositionAfterDrag(dragStartPosition_, point.x - dragStart_));
    return dragging_ != Drag::None;
}

void ScrollFrame::Paint(HDC dc)
{
    // Records what is about to be on screen, so SyncBar does not invalidate the bars again for a
    // shape already drawn.
    shownBar_ = CurrentBar();
    if (areas_.vertical)
        DrawScrollBar(dc, Bar());
    if (areas_.horizontal)
        DrawScrollBar(dc, SideBar());
    if (areas_.vertical && areas_.horizontal) {
        RECT corner{areas_.contentRight, areas_.rowsBottom, areas_.client.right, areas_.client.bottom};
        FillRect(dc, &corner, GetSysColorBrush(style::ScrollTrack()));
    }
}

} // namespace ce::controls
