/*
 * Turns a grid of cells into the escape sequences that bring a terminal from the grid it last
 * showed to a new one. Update walks the cells in reading order and leaves colours to Colours and
 * characters to AppendUtf8. What it skips rests on two memories, the cells shown and the colours
 * last sent, so the returned bytes must reach the terminal whole and in order. When they may not
 * have, or something else has drawn there, Forget has to come before the next Update.
 */
#include "display/terminal_output.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/utf16.h"

namespace ce::display {

namespace {

void AppendUtf8(std::string& out, char32_t ch)
{
    if (ch < 0x80) {
        out += static_cast<char>(ch);
    } else if (ch < 0x800) {
        out += static_cast<char>(0xC0 | (ch >> 6));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        if (ce::utf16::IsSurrogate(ch))
            ch = U'?';
        out += static_cast<char>(0xE0 | (ch >> 12));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (ch >> 18));
        out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    }
}

// The value must not be negative. Digits come out lowest first, so 52 is stored as '2', '5' and
// appended backwards; the do loop gives 0 its one digit.
void AppendNumber(std::string& out, int value)
{
    char text[16];
    int length = 0;
    do {
        text[length++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (length > 0)
        out += text[--length];
}

// Appends only the parameters, so that the caller can put both colours into one sequence: 0xFF8000
// as foreground in true colour gives "38;2;255;128;0".
void AppendColour(std::string& out, bool foreground, gdi::Pixel colour, ColourDepth depth)
{
    out += foreground ? "38;" : "48;";
    if (depth == ColourDepth::kTrue) {
        out += "2;";
        AppendNumber(out, static_cast<int>((colour >> 16) & 0xFF));
        out += ';';
        AppendNumber(out, static_cast<int>((colour >> 8) & 0xFF));
        out += ';';
        AppendNumber(out, static_cast<int>(colour & 0xFF));
    } else {
        out += "5;";
        AppendNumber(out, Palette256(colour));
    }
}

// The cube's six levels.
constexpr int kLevels[] = {0, 95, 135, 175, 215, 255};

// Returns an index into kLevels. A tie keeps the lower level: 115 is 20 from both 95 and 135 and
// gives 1.
int NearestLevel(int value)
{
    int best = 0;
    for (int i = 1; i < 6; ++i)
        if (std::abs(kLevels[i] - value) < std::abs(kLevels[best] - value))
            best = i;
    return best;
}

} // namespace

ColourDepth ColourDepthFromEnvironment()
{
    const char* colours = std::getenv("COLORTERM");
    if (colours && (std::strcmp(colours, "truecolor") == 0 || std::strcmp(colours, "24bit") == 0))
        return ColourDepth::kTrue;
    return ColourDepth::k256;
}

int Palette256(gdi::Pixel colour)
{
    const int r = static_cast<int>((colour >> 16) & 0xFF);
    const int g = static_cast<int>((colour >> 8) & 0xFF);
    const int b = static_cast<int>(colour & 0xFF);
    const int ri = NearestLevel(r), gi = NearestLevel(g), bi = NearestLevel(b);
    auto distance = [&](int cr, int cg, int cb) {
        return (cr - r) * (cr - r) + (cg - g) * (cg - g) + (cb - b) * (cb - b);
    };
    const int cube = distance(kLevels[ri], kLevels[gi], kLevels[bi]);
    // The grey ramp: 232 to 255, 8 to 238 in steps of 10.
    const int grey = std::clamp((((r + g + b) / 3) - 8 + 5) / 10, 0, 23);
    // The 5 added above rounds to the nearest step. For 0x808080 the mean 128 gives grey 12 and
    // level 128, an exact match, while the cube's 135 is off by 147, so the result is 244. On a
    // tie the cube wins.
    const int level = 8 + 10 * grey;
    if (distance(level, level, level) < cube)
        return 232 + grey;
    return 16 + 36 * ri + 6 * gi + bi;
}

void TerminalOutput::Forget()
{
    known_ = false;
    sgrKnown_ = false;
}

void TerminalOutput::Colours(std::string& out, const TerminalCell& cell)
{
    if (sgrKnown_ && sgr_.plain == cell.plain && (cell.plain || (sgr_.fg == cell.fg && sgr_.bg == cell.bg)))
        return;
    if (cell.plain) {
        out += "\x1b[0m";
    } else {
        out += "\x1b[";
        // After a reset or with colours unknown, neither colour in force can be relied on, so both
        // go out. The early return above leaves at least one to send, so the sequence cannot end
        // up empty, which would mean a reset.
        bool both = !sgrKnown_ || sgr_.plain || (sgr_.fg != cell.fg && sgr_.bg != cell.bg);
        if (both || sgr_.fg != cell.fg)
            AppendColour(out, true, cell.fg, depth_);
        if (both)
            out += ';';
        if (both || sgr_.bg != cell.bg)
            AppendColour(out, false, cell.bg, depth_);
        out += 'm';
    }
    sgr_ = cell;
    sgrKnown_ = true;
}

std::string TerminalOutput::Update(const TerminalCells& next)
{
    std::string out;
    const bool whole = !known_ || shown_.cols != next.cols || shown_.rows != next.rows;
    if (whole) {
        // The reset comes first because a terminal may clear with the background colour in force.
        out += "\x1b[0m\x1b[2J";
        sgrKnown_ = false;
        shown_ = TerminalCells(next.cols, next.rows);
    }
    // Where the cursor stands after what was written; -1 when unknown.
    int cursorRow = -1, cursorCol = -1;
    for (int row = 0; row < next.rows; ++row)
        for (int col = 0; col < next.cols; ++col) {
            const TerminalCell& cell = next.At(col, row);
            // After a clear, plain blanks are there already.
            if (whole ? (cell.plain && cell.ch == U' ') : cell == shown_.At(col, row))
                continue;
            // Each character is taken to move the cursor one column on, so a run of changed cells
            // needs one move. A new row gets its own move, so nothing depends on wrapping at the
            // edge.
            if (row != cursorRow || col != cursorCol) {
                out += "\x1b[";
                AppendNumber(out, row + 1);
                out += ';';
                AppendNumber(out, col + 1);
                out += 'H';
            }
            // Halves the palette shows as one colour are a space in it,
            // so that the cell copies as one.
            if (cell.ch == U'\u2580' && depth_ == ColourDepth::k256 && Palette256(cell.fg) == Palette256(cell.bg)) {
                // Only the drawing uses this copy. shown_ keeps the cell as it was given, or the
                // next comparison would find a change where there is none.
                TerminalCell blank = cell;
                blank.ch = U' ';
                blank.fg = cell.bg;
                Colours(out, blank);
                AppendUtf8(out, blank.ch);
            } else {
                Colours(out, cell);
                AppendUtf8(out, cell.ch);
            }
            cursorRow = row;
            cursorCol = col + 1;
        }
    shown_.cells = next.cells;
    known_ = true;
    return out;
}

} // namespace ce::display
