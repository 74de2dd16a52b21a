// A state drawn as a picture (a check box's tick, a radio button's dot)
// recorded as the characters that say it (`[x]`, `( )`), so that a display
// that shows text as text shows the state readably where the picture is too
// small to tell apart. Recorded only while text recording is on; the
// characters share the mark's box and count while its pixels are as drawn.
#pragma once

#include <string_view>

#include "windef.h"

namespace ce::gdi {

// Records `chars` across `box` (DC coordinates), just drawn, in `ink` on
// `face`.
void RecordMark(HDC dc, const RECT& box, std::u32string_view chars, COLORREF ink, COLORREF face);

} // namespace ce::gdi
