// The list view's scroll frame: the room its scroll bars take, the part of
// the rows and columns in view, and the pen on the bars.
#pragma once

#include "controls/listview_scrollbar.h"
#include "winuser.h"

namespace ce::controls {

// Where the rows go once the scroll bars have taken their room.
struct Areas {
    RECT client{};
    bool vertical = false;   // rows overflow: a bar at the right
    bool horizontal = false; // columns overflow: a bar at the bottom
    int contentRight = 0;
    int rowsBottom = 0;
    int perPage = 1;
};

// What the scroll bars show; a change of it needs them drawn again.
struct BarShape {
    bool vertical = false;
    bool horizontal = false;
    RECT verticalThumb{};
    RECT horizontalThumb{};
    friend bool operator==(const BarShape& a, const BarShape& b);
};

bool SameRect(const RECT& a, const RECT& b);

// What the frame is laid out around.
struct FrameContent {
    RECT client{};
    int rowsTop = 0; // below the header
    int rowHeight = 1;
    int rowCount = 0;
    int totalWidth = 0; // of all the columns
};

class ScrollFrame {
public:
    explicit ScrollFrame(HWND window) : window_(window) {}

    // The areas are kept, and worked out again whenever what they depend on
    // changes: the size, the font, the columns, the row count, the style.
    void Layout(const FrameContent& content);
    const Areas& Current() const { return areas_; }

    int Top() const { return top_; }
    int ScrollX() const { return scrollX_; }
    int PerPage() const { return areas_.perPage; }
    int ContentRight() const { return areas_.contentRight; }
    int RowsShown() const;
    int MaxTop() const;
    int MaxScrollX() const;

    // Each scrolls, invalidates what moved and keeps the bars in step.
    void ScrollTo(int top);
    void ScrollSidewaysTo(int x);
    // After the rows, the columns or the window changed size.
    void Clamp(const FrameContent& content);
    // Rows from `from` on moved by an insertion or deletion.
    void RowsMoved(const FrameContent& content, int from);
    // The rows went; back to the top.
    void Emptied(const FrameContent& content);
    void SyncBar();

    void InvalidateRows() const;
    void InvalidateFrom(int row) const;

    // Pen on a bar: true when the frame took it.
    bool PenDown(POINT point);
    // While the pen drags a thumb: true when the frame took it.
    bool PenMove(POINT point);
    void PenLifted() { dragging_ = Drag::None; }

    // The bars and the corner between them.
    void Paint(HDC dc);

private:
    enum class Drag { None, Thumb, SideThumb };

    ScrollBarGeometry Bar() const;
    ScrollBarGeometry SideBar() const;
    BarShape CurrentBar() const;
    void PenOnBar(const ScrollBarGeometry& bar, POINT point);

    HWND window_;
    FrameContent content_;
    Areas areas_;
    BarShape shownBar_;
    int top_ = 0;
    int scrollX_ = 0; // pixels of the columns scrolled off to the left
    Drag dragging_ = Drag::None;
    int dragStart_ = 0; // along the bar being dragged
    int dragStartPosition_ = 0;
};

} // namespace ce::controls
