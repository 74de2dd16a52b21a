// The scroll bars a list view draws when its rows or columns overflow: an
// arrow at each end, and a thumb whose size and place show the part in view.
#pragma once

#include "windef.h"

namespace ce::controls {

class ScrollBarGeometry {
public:
    // `bar` in client coordinates; of `total` units, `page` are in view from
    // `position` on. Units are rows for the vertical bar, pixels for the other.
    ScrollBarGeometry(RECT bar, int total, int page, int position, bool vertical);

    enum class Part { None, LineBack, LineForward, PageBack, PageForward, Thumb };

    RECT Bar() const { return bar_; }
    bool Vertical() const { return vertical_; }
    RECT BackArrow() const { return Segment(Start(), Start() + ArrowLength()); }
    RECT ForwardArrow() const { return Segment(End() - ArrowLength(), End()); }
    RECT Thumb() const;
    Part HitTest(POINT point) const;
    // The position after dragging the thumb by `delta` pixels along the bar
    // from where it stood at `startPosition`.
    int PositionAfterDrag(int startPosition, int delta) const;

private:
    int Start() const { return vertical_ ? bar_.top : bar_.left; }
    int End() const { return vertical_ ? bar_.bottom : bar_.right; }
    int ArrowLength() const;
    int TrackLength() const;
    int ThumbLength() const;
    int MaxPosition() const { return total_ > page_ ? total_ - page_ : 0; }
    RECT Segment(int from, int to) const;

    RECT bar_;
    int total_;
    int page_;
    int position_;
    bool vertical_;
};

void DrawScrollBar(HDC dc, const ScrollBarGeometry& geometry);

} // namespace ce::controls
