// One line of text laid out with a sized font, and its painting: the cell
// background in OPAQUE mode, then antialiased glyphs in the text colour.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "drawing/canvas.h"
#include "drawing/sized_font.h"

namespace ce::gdi {

struct TextRun {
    std::vector<const Glyph*> glyphs; // one per UTF-16 unit; null draws nothing
    std::vector<int> advances;        // one per UTF-16 unit
    std::vector<char32_t> codePoints; // one per UTF-16 unit; 0 for a pair's second unit
    int width = 0;
};

// Explicit advances, where given, replace the font's (one per unit).
TextRun LayoutText(const SizedFont& font, std::u16string_view text, const int* advances = nullptr);

struct RunStyle {
    Pixel text = 0;
    std::optional<Pixel> background; // fills the run's cell box first
    bool underline = false;
    bool strikeOut = false;
    std::vector<int> underlinedUnits; // units underlined one by one, for '&' prefixes
};

class DeviceContext;
struct Font;

// The DC's text colour, its background in OPAQUE mode, and the font's lines.
RunStyle StyleOf(const DeviceContext& dc, const Font& font);

// Paints the run with its cell's top-left corner at the logical point (x, y),
// and records its characters in the surface while text is recorded.
void PaintRun(Canvas& canvas, const SizedFont& font, const TextRun& run, int x, int y, const RunStyle& style);

} // namespace ce::gdi
