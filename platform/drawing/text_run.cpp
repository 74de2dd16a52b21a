#include "drawing/text_run.h"

#include <algorithm>

#include "base/utf16.h"
#include "drawing/gdi_object.h"
#include "drawing/text_record.h"

namespace ce::gdi {

namespace {

// What a run is about to cover, taken before it paints: its characters'
// spans, the visible parts of its box, and for a transparent run the pixels
// under it (with any text there already taken out, so that only the new
// text shows as text).
std::optional<RecordedRun> BeginRecording(const Canvas& canvas, const FontMetrics& metrics, const TextRun& run, int x,
                                          int y, const RunStyle& style)
{
    if (!TextRecording())
        return std::nullopt;
    const POINT origin = canvas.Origin();
    Surface& surface = canvas.Target();
    RecordedRun recorded;
    recorded.top = y + origin.y;
    recorded.bottom = recorded.top + metrics.height;
    recorded.baseline = recorded.top + metrics.ascent;
    recorded.text = style.text;
    recorded.background = style.background;
    const RECT box{x + origin.x, recorded.top, x + origin.x + run.width, recorded.bottom};
    Region visible = canvas.Clip();
    visible.Intersect(box);
    if (visible.Empty())
        return std::nullopt;
    recorded.clip = visible.Rects();
    LONG penX = box.left;
    for (std::size_t i = 0; i < run.codePoints.size(); ++i) {
        const LONG left = penX;
        penX += run.advances[i];
        char32_t codePoint = run.codePoints[i];
        if (codePoint == u'\t')
            codePoint = u' ';
        if (codePoint < 0x20 || penX <= left)
            continue;
        // A character shows when the middle of its box does.
        if (visible.Contains((left + penX) / 2, (recorded.top + recorded.bottom) / 2))
            recorded.chars.push_back(RecordedRun::Char{codePoint, left, penX, 0});
    }
    if (recorded.chars.empty())
        return std::nullopt;
    if (!recorded.background) {
        const RECT under = visible.Bounds();
        const LONG width = under.right - under.left;
        recorded.underBox = under;
        recorded.under.resize(static_cast<std::size_t>(width * (under.bottom - under.top)));
        for (LONG row = under.top; row < under.bottom; ++row) {
            auto pixels = surface.Row(row);
            std::copy(pixels.begin() + under.left, pixels.begin() + under.right,
                      recorded.under.begin() + (row - under.top) * width);
        }
        // Text already under it counts as what lay there without that text.
        Surface staged(width, under.bottom - under.top);
        bool textUnder = false;
        for (const RecordedRun& older : surface.Text().Runs())
            for (const RecordedRun::Char& c : older.chars) {
                if (older.bottom <= under.top || older.top >= under.bottom || c.right <= under.left ||
                    c.left >= under.right || !StillShows(older, c, surface))
                    continue;
                if (!textUnder)
                    for (LONG row = 0; row < staged.Height(); ++row)
                        std::copy_n(recorded.under.begin() + row * width, width, staged.Row(row).begin());
                textUnder = true;
                PaintUnder(older, c, staged, POINT{-under.left, -under.top}, staged.Bounds());
            }
        if (textUnder)
            recorded.under.assign(staged.Pixels().begin(), staged.Pixels().end());
    }
    return recorded;
}

void FinishRecording(const Canvas& canvas, RecordedRun recorded)
{
    Surface& surface = canvas.Target();
    surface.Text().Add(std::move(recorded), surface);
}

} // namespace

TextRun LayoutText(const SizedFont& font, std::u16string_view text, const int* advances)
{
    TextRun run;
    run.glyphs.reserve(text.size());
    run.advances.reserve(text.size());
    run.codePoints.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const utf16::Decoded decoded = utf16::DecodeAt(text, i);
        const char32_t codePoint = decoded.codePoint;
        const bool pairHead = decoded.units == 2;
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
        run.codePoints.push_back(codePoint);
        run.width += advance;
        if (pairHead) {
            ++i;
            run.glyphs.push_back(nullptr);
            run.codePoints.push_back(0);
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
    auto recorded = BeginRecording(canvas, metrics, run, x, y, style);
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
    if (recorded)
        FinishRecording(canvas, std::move(*recorded));
}

} // namespace ce::gdi
