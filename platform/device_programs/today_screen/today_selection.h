// The Today screen's keyboard selection: which of its lines (the date, the
// owner, then each item in the order shown) the keys have chosen.
#pragma once

#include <optional>

#include <windows.h>

namespace ce::today {

enum class SelectionMove { Up, Down, Next, Previous };

// The move a key makes, if it makes one: Up and Down, Tab and Shift+Tab.
std::optional<SelectionMove> SelectionMoveFor(UINT virtualKey, bool shift);

class LineSelection {
public:
    static constexpr int kNone = -1;

    int Selected() const { return selected_; }
    // Moves among `lines` lines; true when the selection changed. Up and
    // Down stop at the ends, Tab and Shift+Tab go round them; from no
    // selection, a move forward chooses the first line and back the last.
    bool Move(SelectionMove move, int lines);
    // The lines became `lines` (the items were reloaded): a selection past
    // the end comes back to the last line.
    void Fit(int lines);

private:
    int selected_ = kNone;
};

} // namespace ce::today
