/*
 * Sets a FreeType face to one pixel size, measures it and renders its glyphs on demand. Create
 * works out the em, makes the FT_Size and fills in the metrics before it hands the font out.
 * GlyphOf first tries a table for code points below 256 that needs no lock, then falls back on
 * Render, which looks in the full cache and rasterises what is missing. The face and its active
 * size can be shared with other fonts, so work on them happens under the face's lock and Render
 * activates its own size first.
 */
#include "drawing/sized_font.h"

#include FT_SIZES_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <cstdlib>
#include <mutex>

namespace ce::gdi {
namespace {

struct VerticalExtent {
    long ascent;  // font units
    long descent; // font units, positive below the baseline
};

// The cell as the platform measures it: the OS/2 table's Windows ascent and
// descent where the face has them.
VerticalExtent CellOf(FT_Face face)
{
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // FreeType marks an absent OS/2 table with version 0xFFFF. Such faces, and those with zero
    // Windows metrics, use the general ascender and descender, the latter usually negative and so
    // made positive.
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0)
        return {os2->usWinAscent, os2->usWinDescent};
    return {face->ascender, std::labs(face->descender)};
}

} // namespace

std::shared_ptr<SizedFont> SizedFont::Create(std::shared_ptr<FontFace> face, int cellHeight, int emPixels,
                                             FontStyle style)
{
    if (!face)
        return nullptr;
    std::scoped_lock lock(face->Lock());
    FT_Face ftFace = face->Get();
    const VerticalExtent cell = CellOf(ftFace);
    const long units = cell.ascent + cell.descent;
    if (units <= 0 || ftFace->units_per_EM == 0)
        return nullptr;
    FT_F26Dot6 em = 0;
    // The em in 1/64 pixel that makes the whole cell fit. For a cell of 16, 2048 units per em and
    // an extent of 2400 units: 64 * 16 * 2048 / 2400 rounds to 874, an em of about 13.66 pixels.
    if (cellHeight > 0)
        em = std::lround(64.0 * cellHeight * ftFace->units_per_EM / units);
    else
        em = static_cast<FT_F26Dot6>(emPixels) * 64;
    // Accepts an em of 1 to 1024 pixels, which also turns away a zero or negative emPixels.
    if (em < 64 || em > 64 * 1024)
        return nullptr;
    FT_Size size = nullptr;
    if (FT_New_Size(ftFace, &size) != 0)
        return nullptr;
    // FT_Set_Char_Size changes whichever size is active, so activation comes first. At 72 dpi a
    // point is a pixel. No SizedFont owns the size yet, so a failure must release it here.
    if (FT_Activate_Size(size) != 0 || FT_Set_Char_Size(ftFace, 0, em, 72, 72) != 0) {
        FT_Done_Size(size);
        return nullptr;
    }
    auto font = std::make_shared<SizedFont>(Key{}, std::move(face), size, style);
    font->ComputeMetrics(cellHeight);
    return font;
}

SizedFont::SizedFont(Key, std::shared_ptr<FontFace> face, FT_Size size, FontStyle style)
    : face_(std::move(face)), size_(size), style_(style)
{}

SizedFont::~SizedFont()
{
    // Releasing a size alters the face's own list of sizes. The face_ member is destroyed after
    // this body, so the face is still there.
    std::scoped_lock lock(face_->Lock());
    FT_Done_Size(size_);
}

// Called with the face locked and this size active.
void SizedFont::ComputeMetrics(int cellHeight)
{
    FT_Face face = face_->Get();
    const VerticalExtent cell = CellOf(face);
    const double scale = size_->metrics.x_scale / 65536.0 / 64.0; // pixels per font unit
    const double emPixels = size_->metrics.y_ppem;
    const double yScale = size_->metrics.y_scale / 65536.0 / 64.0;
    const int height =
        cellHeight > 0 ? cellHeight : static_cast<int>(std::lround((cell.ascent + cell.descent) * yScale));
    metrics_.height = height;
    metrics_.ascent = static_cast<int>(std::lround(cell.ascent * yScale));
    // Taken as the remainder, so that ascent and descent add up to the height despite rounding: an
    // ascent of 12.67 in a cell of 16 gives 13 and 3.
    metrics_.descent = height - metrics_.ascent;
    metrics_.internalLeading = std::max(0, height - static_cast<int>(std::lround(emPixels)));
    // The descender is normally negative, so the bracket is the full extent and the rest is the
    // gap between lines; a negative gap is clamped to 0.
    const long lineGap = face->height - (face->ascender - face->descender);
    metrics_.externalLeading = std::max(0, static_cast<int>(std::lround(lineGap * yScale)));
    metrics_.fixedPitch = FT_IS_FIXED_WIDTH(face);
    metrics_.maxCharWidth = static_cast<int>(std::ceil(face->max_advance_width * scale));
    if (style_.embolden)
        metrics_.maxCharWidth += 1;
    const FT_UInt x = FT_Get_Char_Index(face, 'x');
    // The advance of 'x' stands for the average width, rounded from 1/64 pixel: 450 becomes 7.
    // Without an 'x', half the em is used.
    if (x != 0 && FT_Load_Glyph(face, x, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT) == 0)
        metrics_.aveCharWidth = static_cast<int>((face->glyph->advance.x + 32) >> 6);
    else
        metrics_.aveCharWidth = std::max(1, static_cast<int>(std::lround(emPixels / 2)));
}

const Glyph& SizedFont::GlyphOf(char32_t codePoint) const
{
    if (codePoint < latin_.size()) {
        // Acquire pairs with the release store in Render, so a thread that sees the pointer also
        // sees the finished glyph.
        if (const Glyph* glyph = latin_[codePoint].load(std::memory_order_acquire))
            return *glyph;
    }
    return Render(codePoint);
}

const Glyph& SizedFont::Render(char32_t codePoint) const
{
    std::scoped_lock lock(face_->Lock());
    // Another thread may have rendered the glyph while this one waited for the lock. Code points
    // from 256 up are always looked up here.
    if (auto found = glyphs_.find(codePoint); found != glyphs_.end())
        return *found->second;

    auto glyph = std::make_unique<Glyph>();
    FT_Face face = face_->Get();
    const FT_UInt index = FT_Get_Char_Index(face, codePoint);
    const FT_Int32 loadFlags = FT_LOAD_DEFAULT | (style_.antialias ? FT_LOAD_TARGET_LIGHT : FT_LOAD_TARGET_MONO);
    if (FT_Activate_Size(size_) == 0 && FT_Load_Glyph(face, index, loadFlags) == 0) {
        FT_GlyphSlot slot = face->glyph;
        if (style_.oblique)
            FT_GlyphSlot_Oblique(slot);
        if (style_.embolden)
            FT_GlyphSlot_Embolden(slot);
        const FT_Render_Mode mode = style_.antialias ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO;
        // A failed load or render still leaves a glyph, without coverage, which is cached like any
        // other and not tried again.
        if (FT_Render_Glyph(slot, mode) == 0) {
            const FT_Bitmap& bitmap = slot->bitmap;
            glyph->left = slot->bitmap_left;
            glyph->top = slot->bitmap_top;
            glyph->width = static_cast<int>(bitmap.width);
            glyph->rows = static_cast<int>(bitmap.rows);
            glyph->coverage.resize(std::size_t(glyph->width) * glyph->rows);
            for (int y = 0; y < glyph->rows; ++y) {
                const long stride = std::labs(bitmap.pitch);
                // A negative pitch means the bottom row is stored first: of 10 rows, y 0 then
                // reads stored row 9.
                const long stored = bitmap.pitch >= 0 ? y : glyph->rows - 1 - y;
                const unsigned char* row = bitmap.buffer + stored * stride;
                for (int x = 0; x < glyph->width; ++x) {
                    const bool mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
                    // Mono bitmaps pack eight pixels a byte, highest bit first: x 10 is bit 5 of
                    // byte 1, widened to 0 or 255.
                    const std::uint8_t value = mono ? ((row[x / 8] >> (7 - x % 8)) & 1) * 255 : row[x];
                    glyph->coverage[std::size_t(y) * glyph->width + x] = value;
                }
            }
        }
        glyph->advance = static_cast<int>((slot->advance.x + 32) >> 6);
    }
    // The map holds pointers, so this reference survives both the move and later rehashing; it
    // lasts as long as the font.
    const Glyph& result = *glyph;
    glyphs_.emplace(codePoint, std::move(glyph));
    if (codePoint < latin_.size())
        latin_[codePoint].store(&result, std::memory_order_release);
    return result;
}

} // namespace ce::gdi
