/*
 * Maps arrow and Tab keys to moves and applies them to one remembered line index. The index has
 * meaning only against the line count the caller passes, so Move and Fit both bring one past the
 * end back into range.
 */
#include "today_selection.h"

#include <algorithm>

namespace ce::today {

std::optional<SelectionMove> SelectionMoveFor(UINT virtualKey, bool shift)
{
    switch (virtualKey) {
    case VK_UP:
        return SelectionMove::Up;
    case VK_DOWN:
        return SelectionMove::Down;
    case VK_TAB:
        return shift ? SelectionMove::Previous : SelectionMove::Next;
    }
    return std::nullopt;
}

bool LineSelection::Move(SelectionMove move, int lines)
{
    if (lines <= 0) {
        bool had = selected_ != kNone;
        selected_ = kNone;
        return had;
    }
    const int last = lines - 1;
    const bool forward = move == SelectionMove::Down || move == SelectionMove::Next;
    int next;
    // An index past the end counts as no selection: with 3 lines and selected_ at 5, Down gives 0
    // and Up gives 2.
    if (selected_ == kNone || selected_ > last)
        next = forward ? 0 : last;
    else if (move == SelectionMove::Down)
        next = std::min(selected_ + 1, last);
    else if (move == SelectionMove::Up)
        next = std::max(selected_ - 1, 0);
    else if (move == SelectionMove::Next)
        next = selected_ == last ? 0 : selected_ + 1;
    else
        next = selected_ == 0 ? last : selected_ - 1;
    // Down on the last line is false.
    bool changed = next != selected_;
    selected_ = next;
    return changed;
}

void LineSelection::Fit(int lines)
{
    if (selected_ != kNone && selected_ >= lines)
        selected_ = lines > 0 ? lines - 1 : kNone;
}

} // namespace ce::today
