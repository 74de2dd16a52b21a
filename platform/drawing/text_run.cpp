#include "drawing/text_run.h"

#include <algorithm>

#include "drawing/gdi_object.h"

namespace ce::gdi {

TextRun LayoutText(const SizedFont& font, std::u16string_view text, const int* advances)
{
    TextRun run;
    run.glyphs.reserve(text.size());
    run.advances.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t codePoint = text[i];
        bool pairHead = false;
        if (codePoint >= 0xD800 && codePoint < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            pairHead = true;
        } else if (codePoint >= 0xD800 && codePoint < 0xE000) {
            codePoint = 0xFFFD;
        }
        const Glyph* glyph = nullptr;
        int advance = 0;
        // Control characters take no room.
        if (codePoint >= 0x20) {
            glyph = &font.GlyphOf(codePoint);
            advance = glyph->advance;
        }
        if (advances)
            advance = advances[i];
        run.glyphs.push_back(glyph);
        run.advances.push_back(advance);
        run.width += advance;
        if (pairHead) {
            ++i;
            run.glyphs.push_back(nullptr);
            run.advances.push_back(advances ? advances[i] : 0);
            run.width += run.advances.back();
        }
    }
    return run;
}

RunStyle StyleOf(const DeviceContext& dc, const Font& font)
{
    RunStyle style;
    style.text = ToPixel(dc.textColor);
    if (dc.bkMode == OPAQUE)
        style.background = ToPixel(dc.bkColor);
    style.underline = font.logFont.lfUnderline != 0;
    style.strikeOut = font.logFont.lfStrikeOut != 0;
    return style;
}

void PaintRun(Canvas& canvas, const SizedFont& font, const TextRun& run, int x, int y, const RunStyle& style)
{
    const FontMetrics& metrics = font.Metrics();
    if (style.background)
        canvas.Fill(RECT{x, y, x + run.width, y + metrics.height}, *style.background);
    const int baseline = y + metrics.ascent;
    int penX = x;
    for (std::size_t i = 0; i < run.glyphs.size(); ++i) {
        if (const Glyph* glyph = run.glyphs[i]; glyph && !glyph->coverage.empty()) {
            canvas.BlendMask(penX + glyph->left, baseline - glyph->top, glyph->coverage.data(), glyph->width,
                             glyph->rows, glyph->width, style.text);
        }
        if (std::find(style.underlinedUnits.begin(), style.underlinedUnits.end(), static_cast<int>(i)) !=
            style.underlinedUnits.end()) {
            const int lineY = std::min(baseline + 1, y + metrics.height - 1);
            canvas.Fill(RECT{penX, lineY, penX + run.advances[i], lineY + 1}, style.text);
        }
        penX += run.advances[i];
    }
    if (style.underline) {
        const int lineY = std::min(baseline + 1, y + metrics.height - 1);
        canvas.Fill(RECT{x, lineY, x + run.width, lineY + 1}, style.text);
    }
    if (style.strikeOut) {
        const int lineY = baseline - metrics.ascent / 3;
        canvas.Fill(RECT{x, lineY, x + run.width, lineY + 1}, style.text);
    }
}

} // namespace ce::gdi
