/*
 * Turns a bar's rectangle, total, page and position into pixel places for its arrows and thumb,
 * and turns a pen point or a drag back into a part or a position. The sums run along one axis,
 * from Start to End, and Segment makes a rectangle of the result for either orientation. HitTest
 * and DrawScrollBar read the same geometry, so the pen hits what was drawn as long as both are
 * given the same numbers.
 */
#include "controls/listview_scrollbar.h"

#include <algorithm>

#include "style/colors.h"
#include "style/metrics.h"
#include "wingdi.h"

namespace ce::controls {

namespace {

using namespace style;

// Right and bottom edges are outside, so a pixel where an arrow meets the track belongs to one
// part only.
bool Inside(const RECT& rect, POINT point)
{
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

void Fill(HDC dc, const RECT& rect, int colorIndex)
{
    FillRect(dc, &rect, GetSysColorBrush(colorIndex));
}

// A small filled triangle pointing back (up or left) or forward (down or right).
void DrawArrow(HDC dc, const RECT& box, bool vertical, bool back)
{
    // Three one-pixel lines about the centre. For a back arrow half runs 0, 1, 2, giving lines of
    // 1, 3 and 5 pixels; for a forward arrow the order is reversed.
    const int steps = 3;
    int centerX = (box.left + box.right) / 2;
    int centerY = (box.top + box.bottom) / 2;
    for (int i = 0; i < steps; ++i) {
        int half = back ? i : steps - 1 - i;
        int along = i - steps / 2;
        RECT line = vertical ? RECT{centerX - half, centerY + along, centerX + half + 1, centerY + along + 1}
                             : RECT{centerX + along, centerY - half, centerX + along + 1, centerY + half + 1};
        Fill(dc, line, ScrollArrow());
    }
}

void DrawButtonBox(HDC dc, const RECT& box)
{
    Fill(dc, box, ScrollThumb());
    FrameRect(dc, &box, GetSysColorBrush(Line()));
}

} // namespace

ScrollBarGeometry::ScrollBarGeometry(RECT bar, int total, int page, int position, bool vertical)
    : bar_(bar), total_(std::max(0, total)), page_(std::max(1, page)), position_(0), vertical_(vertical)
{
    // Clamped here because MaxPosition needs total_ and page_ already set: total 10, page 4 and
    // position 9 give 6.
    position_ = std::clamp(position, 0, MaxPosition());
}

RECT ScrollBarGeometry::Segment(int from, int to) const
{
    return vertical_ ? RECT{bar_.left, from, bar_.right, to} : RECT{from, bar_.top, to, bar_.bottom};
}

int ScrollBarGeometry::ArrowLength() const
{
    // At most half the bar each, so the two arrows do not overlap on a very short bar.
    return std::max(0, std::min<int>(kScrollArrowHeight, (End() - Start()) / 2));
}

int ScrollBarGeometry::TrackLength() const
{
    return std::max(0, End() - Start() - 2 * ArrowLength());
}

int ScrollBarGeometry::ThumbLength() const
{
    int track = TrackLength();
    if (total_ <= page_)
        return track;
    // Widened because track times page can exceed an int. A track of 100 with 10 of 40 units in
    // view gives 25, which is then raised to the minimum but kept within the track.
    long long length = static_cast<long long>(track) * page_ / total_;
    return std::min(track, std::max(kMinThumbHeight, static_cast<int>(length)));
}

RECT ScrollBarGeometry::Thumb() const
{
    int room = TrackLength() - ThumbLength();
    int maxPosition = MaxPosition();
    // At the last position the offset equals the room, so the thumb ends at the forward arrow.
    // With nothing to scroll it is 0, which also avoids dividing by zero.
    int offset = maxPosition > 0 ? static_cast<int>(static_cast<long long>(room) * position_ / maxPosition) : 0;
    int from = Start() + ArrowLength() + offset;
    return Segment(from, from + ThumbLength());
}

ScrollBarGeometry::Part ScrollBarGeometry::HitTest(POINT point) const
{
    if (!Inside(bar_, point))
        return Part::None;
    if (Inside(BackArrow(), point))
        return Part::LineBack;
    if (Inside(ForwardArrow(), point))
        return Part::LineForward;
    RECT thumb = Thumb();
    int along = vertical_ ? point.y : point.x;
    if (along < (vertical_ ? thumb.top : thumb.left))
        return Part::PageBack;
    if (along >= (vertical_ ? thumb.bottom : thumb.right))
        return Part::PageForward;
    return Part::Thumb;
}

int ScrollBarGeometry::PositionAfterDrag(int startPosition, int delta) const
{
    int room = TrackLength() - ThumbLength();
    int maxPosition = MaxPosition();
    if (room <= 0 || maxPosition <= 0)
        return startPosition;
    // Rounded to the nearest unit, so the thumb stays under the pen.
    long long units = (static_cast<long long>(delta) * maxPosition * 2 + (delta >= 0 ? room : -room)) / (2LL * room);
    // With room 75 and maximum 30, a delta of 4 gives 315 / 150 = 2 units, and -4 gives -2.
    // Division truncates towards zero, so the half added takes the sign of delta.
    return std::clamp(startPosition + static_cast<int>(units), 0, maxPosition);
}

void DrawScrollBar(HDC dc, const ScrollBarGeometry& geometry)
{
    RECT bar = geometry.Bar();
    Fill(dc, bar, ScrollTrack());
    RECT edge = geometry.Vertical() ? RECT{bar.left, bar.top, bar.left + 1, bar.bottom}
                                    : RECT{bar.left, bar.top, bar.right, bar.top + 1};
    Fill(dc, edge, Line());
    RECT back = geometry.BackArrow();
    RECT forward = geometry.ForwardArrow();
    DrawButtonBox(dc, back);
    DrawArrow(dc, back, geometry.Vertical(), true);
    DrawButtonBox(dc, forward);
    DrawArrow(dc, forward, geometry.Vertical(), false);
    RECT thumb = geometry.Thumb();
    if (thumb.bottom > thumb.top && thumb.right > thumb.left)
        DrawButtonBox(dc, thumb);
}

} // namespace ce::controls
