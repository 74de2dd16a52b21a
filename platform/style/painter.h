// The shared pieces of the Pocket PC look: fonts, the parent's colours, and
// the marks, frames and highlights that controls, menus and bars draw with.
#pragma once

#include <string_view>
#include <vector>

#include "style/colors.h"
#include "style/metrics.h"
#include "wingdi.h"
#include "winuser.h"

namespace ce::style {

// The font a control draws with: the one it was given, else the system font.
HFONT FontOr(HFONT chosen);

// Asks the control's parent for colours (WM_CTLCOLOR*); the parent sets the
// DC's colours and answers a brush. A control without a parent gets the
// platform's default answer.
HBRUSH AskColors(HWND control, UINT message, HDC dc);

// The height of a line of text and the advance of each character.
int LineHeight(HFONT font);
std::vector<int> Advances(HFONT font, std::u16string_view text);

// Pieces of the look, drawn in client coordinates of the DC.
void DrawCheckBox(HDC dc, int x, int y, UINT check, bool pressed);
void DrawRadio(HDC dc, int x, int y, bool checked, bool pressed);
void DrawPushButton(HDC dc, const RECT& client, HBRUSH face, bool isDefault, bool pressed);
// Sets the DC's text colour for a button's text in the given state.
void UsePushTextColor(HDC dc, bool pressed);
void DrawGroupFrame(HDC dc, const RECT& client, int lineY, int gapLeft, int gapRight);
void DrawCaret(HDC dc, int x, int top, int bottom);
void FillHighlight(HDC dc, const RECT& rect);
// A pop-up menu item's check mark, in its room at the item's left.
void DrawMenuCheck(HDC dc, const RECT& item, COLORREF ink);
// The navigation bar's button at its right: Done ("ok", in the DC's font)
// or the close box's X, on the caption colours, swapped while pressed.
enum class DoneMark { Ok, Close };
void DrawDoneButton(HDC dc, const RECT& box, DoneMark mark, bool pressed);

} // namespace ce::style
