// The handheld's screen for a terminal: texts as text in their colours, the
// rest as upper-half blocks (two pixel rows a cell) sampled from the pixels
// with the texts taken out, fitted to the terminal with the screen's
// proportions (a cell twice as high as it is wide).
#pragma once

#include <string>
#include <vector>

#include "display/terminal_cells.h"
#include "drawing/surface.h"

namespace ce::display {

// A text on the screen: its characters with their pixel spans, its line's
// box and its colours.
struct ScreenText {
    std::u32string chars;
    std::vector<LONG> lefts; // one per character, screen pixels
    std::vector<LONG> rights;
    LONG top = 0;
    LONG bottom = 0;
    gdi::Pixel fg = 0;
    gdi::Pixel bg = 0;
};

// Where the picture stands in a terminal of cols by rows.
struct TerminalFit {
    int left = 0; // first column
    int cols = 0; // columns and rows the pixels take
    int rows = 0;
};
TerminalFit FitToTerminal(int cols, int rows, int width, int height);

// The screen's texts as they show on it (texts of windows covered by others
// left out), and the screen without them in `blocks`; from every visible
// top-level window, as ComposeScreenInto composes them.
std::vector<ScreenText> ComposeScreenTexts(gdi::Surface& blocks);

// The cells of a terminal of cols by rows showing `blocks` and `texts`.
// Texts keep their rows and columns where they can; one that would touch
// another goes right of it when both share a pixel line, else to a free row
// next to its own, so texts never overwrite each other. Where the terminal is
// too small for that (a text would be cut or run into another line), the
// cells hold only a centred notice of the smallest size that holds them.
TerminalCells PaintTerminal(const gdi::Surface& blocks, const std::vector<ScreenText>& texts, int cols, int rows);

// The cells for a terminal whose characters are not UTF-8 (LANG=C): each
// half block a space in its halves' mean colour, each text character
// beyond ASCII a question mark.
void LimitToAscii(TerminalCells& cells);

// Whether the user's locale (LC_ALL, LC_CTYPE, LANG) writes UTF-8; read
// without changing the process's own locale.
bool LocaleIsUtf8();

} // namespace ce::display
