// Brings a terminal's screen from the cells it shows to new ones with as
// few bytes as it can: only changed cells, the cursor moved only across
// cells that stay, colours sent only when they change.
#pragma once

#include <string>

#include "display/terminal_cells.h"

namespace ce::display {

enum class ColourDepth { k256, kTrue };

// 24-bit colour when COLORTERM says the terminal has it, else 256.
ColourDepth ColourDepthFromEnvironment();

class TerminalOutput {
public:
    explicit TerminalOutput(ColourDepth depth) : depth_(depth) {}
    // The bytes that change the screen from what was shown to `next`
    // (nothing when nothing changed); `next` is what shows then.
    std::string Update(const TerminalCells& next);
    // The screen's contents and colours are unknown: the next update draws
    // every cell (after a clear).
    void Forget();

private:
    void Colours(std::string& out, const TerminalCell& cell);

    ColourDepth depth_;
    TerminalCells shown_;
    bool known_ = false;
    // The colours in force, while known.
    bool sgrKnown_ = false;
    TerminalCell sgr_;
};

// The xterm 256-colour palette index nearest to a colour.
int Palette256(gdi::Pixel colour);

} // namespace ce::display
