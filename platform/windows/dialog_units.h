// Dialog units: a quarter of the dialog font's average character width
// across, an eighth of its height down.
#pragma once

#include "windef.h"
#include "winuser.h"

namespace ce::windows {

// Average character width and the height of the dialog's font, as the
// platform measures them for dialog units.
SIZE MeasureBaseUnits(HFONT font);

// value * numerator / denominator, rounded half away from zero.
LONG ScaleUnits(LONG value, LONG numerator, LONG denominator);

// Dialog units to pixels; place and size are each rounded on their own.
RECT ToPixels(SIZE units, short x, short y, short cx, short cy);

} // namespace ce::windows
