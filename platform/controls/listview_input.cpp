// The pen, keys and wheels on the list view: taps choose and check rows,
// the moving keys step the selection, the wheels scroll, and the focus
// changes the selection's colour.
#include <algorithm>
#include <optional>

#include "controls/common_controls.h"
#include "controls/listview.h"
#include "style/painter.h"
#include "windows/input.h"
#include "wingdi.h"

namespace ce::controls {

void ListView::OnPenDown(POINT point)
{
    if (frame_.PenDown(point))
        return;
    penOnRows_ = true;
    SetCapture(window_);
    int row = RowAt(point);
    if (row < 0)
        return;
    if (!SelectOnly(row))
        return;
    model_.SetSelectionMark(row);
    if (CheckBoxes() && Contains(CheckBoxRect(row), point))
        ToggleCheck(row);
}

void ListView::OnPenMove(POINT point, bool)
{
    frame_.PenMove(point);
}

void ListView::OnPenUp(POINT point)
{
    bool onRows = std::exchange(penOnRows_, false);
    frame_.PenLifted();
    if (GetCapture() == window_)
        ReleaseCapture();
    if (onRows)
        NotifyClick(NM_CLICK, point);
}

void ListView::OnCaptureLost()
{
    penOnRows_ = false;
    frame_.PenLifted();
}

// The second tap of a double tap is a tap too, and the parent hears of the
// double tap as it comes down.
void ListView::OnDoubleTap(POINT point)
{
    AliveGuard guard(*this);
    OnPenDown(point);
    if (!guard.Gone())
        NotifyClick(NM_DBLCLK, point);
}

void ListView::OnKeyDown(WPARAM key)
{
    int count = model_.RowCount();
    if (key == VK_RETURN) {
        NMHDR header{};
        SendNotify(window_, header, NM_RETURN);
        return;
    }
    if (key == VK_SPACE && CheckBoxes()) {
        int mark = model_.SelectionMark();
        int row = model_.HasRow(mark) ? mark : static_cast<int>(NextItem(-1, LVNI_SELECTED));
        if (model_.HasRow(row))
            ToggleCheck(row);
        return;
    }
    if (count == 0)
        return;
    std::optional<int> next = RowForKey(key, model_.SelectionMark());
    if (!next)
        return;
    int row = std::clamp(*next, 0, count - 1);
    if (!SelectOnly(row))
        return;
    model_.SetSelectionMark(row);
    EnsureVisible(row);
}

// The row a moving key chooses, from the selection mark (-1: none), before
// it is held to the rows there are; none for a key that does not move. Page
// Up and Page Down go to the first or last row wholly in view, and from
// there a page on, the row they leave staying in sight. Ctrl changes
// nothing: with one selection, Ctrl+Home and Ctrl+End are Home and End.
std::optional<int> ListView::RowForKey(WPARAM key, int mark) const
{
    const int firstShown = Top();
    const int lastShown = std::min(model_.RowCount(), Top() + frame_.PerPage()) - 1;
    const int page = std::max(1, frame_.PerPage() - 1);
    switch (key) {
    case VK_UP:
        return mark < 0 ? 0 : mark - 1;
    case VK_DOWN:
        return mark < 0 ? 0 : mark + 1;
    case VK_HOME:
        return 0;
    case VK_END:
        return model_.RowCount() - 1;
    case VK_PRIOR:
        return mark < 0 || mark > firstShown ? firstShown : mark - page;
    case VK_NEXT:
        return mark < lastShown ? lastShown : mark + page;
    }
    return std::nullopt;
}

bool ListView::Wheel(int turn)
{
    bool up = turn > 0;
    if (turn == 0 || (up ? Top() <= 0 : Top() >= frame_.MaxTop())) {
        wheelRest_ = 0;
        return false;
    }
    if (wheelRest_ != 0 && (wheelRest_ > 0) != up)
        wheelRest_ = 0; // a turn back starts afresh
    constexpr int kPerRow = WHEEL_DELTA / style::kWheelRows;
    wheelRest_ += turn;
    int rows = wheelRest_ / kPerRow;
    wheelRest_ -= rows * kPerRow;
    frame_.ScrollTo(Top() - rows);
    return true;
}

bool ListView::SidewaysWheel(int turn)
{
    bool right = turn > 0;
    if (turn == 0 || (right ? ScrollX() >= frame_.MaxScrollX() : ScrollX() <= 0)) {
        sidewaysRest_ = 0;
        return false;
    }
    if (sidewaysRest_ != 0 && (sidewaysRest_ > 0) != right)
        sidewaysRest_ = 0; // a turn back starts afresh
    sidewaysRest_ += turn * style::kWheelSidewaysPixels;
    int pixels = sidewaysRest_ / WHEEL_DELTA;
    sidewaysRest_ -= pixels * WHEEL_DELTA;
    frame_.ScrollSidewaysTo(ScrollX() + pixels);
    return true;
}

// The parent hears NM_CLICK as for a tap in the middle of the selected row's
// item, and the message's position says so, since a parent may read it back
// (GetMessagePos) to find the row.
bool ListView::KeyboardTap()
{
    int row = static_cast<int>(NextItem(-1, LVNI_SELECTED));
    if (!model_.HasRow(row))
        return false;
    EnsureVisible(row);
    int labelRight = 0;
    {
        OwnedDC dc(CreateCompatibleDC(nullptr));
        Selection font(dc.Get(), style::FontOr(font_));
        labelRight = LabelRight(dc.Get(), row);
    }
    if (labelRight - ScrollX() <= CheckRoom())
        frame_.ScrollSidewaysTo(0); // the item is out of sight on the left
    int left = std::max(0, CheckRoom() - ScrollX());
    int right = std::max(left + 1, std::min(labelRight - ScrollX(), ContentRight()));
    RECT rect = RowRect(row);
    POINT point{(left + right) / 2, (rect.top + rect.bottom) / 2};
    POINT screen = point;
    ClientToScreen(window_, &screen);
    windows::MessagePositionScope at(screen);
    NotifyClick(NM_CLICK, point);
    return true;
}

void ListView::OnFocusChanged(bool focused)
{
    focused_ = focused;
    frame_.InvalidateRows(); // the selection changes colour
    NMHDR header{};
    SendNotify(window_, header, focused ? NM_SETFOCUS : NM_KILLFOCUS);
}

} // namespace ce::controls
