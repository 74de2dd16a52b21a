// The Pocket PC look of the basic controls: white faces, black text and
// 1 px black lines, a dark-blue highlight. Every control draws through here.
#pragma once

#include <string_view>
#include <vector>

#include "wingdi.h"
#include "winuser.h"

namespace ce::controls::style {

inline constexpr int kMarkSide = 13;         // check box square and radio circle
inline constexpr int kMarkTextGap = 4;       // between the mark and its text
inline constexpr int kGroupTitleIndent = 6;  // group box title from the left edge
inline constexpr int kGroupTitlePadding = 2; // blank around the title in the frame
inline constexpr int kPushBorder = 1;
inline constexpr int kDefaultPushBorder = 2;
inline constexpr int kEditMargin = 2; // text inset from an edit's sides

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
COLORREF HighlightTextColor();
COLORREF DisabledTextColor();

} // namespace ce::controls::style
