// One face at one pixel size with its synthetic styles: the font's metrics
// and a cache of its rendered glyphs, so that text never renders a glyph twice.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "drawing/font_face.h"

namespace ce::gdi {

struct Glyph {
    int left = 0; // from the pen position to the bitmap's left edge
    int top = 0;  // from the baseline up to the bitmap's top edge
    int width = 0;
    int rows = 0;
    int advance = 0;                    // whole pixels
    std::vector<std::uint8_t> coverage; // width * rows, 0..255
};

struct FontMetrics {
    int height = 0; // ascent + descent: the cell
    int ascent = 0;
    int descent = 0;
    int internalLeading = 0;
    int externalLeading = 0;
    int aveCharWidth = 0;
    int maxCharWidth = 0;
    bool fixedPitch = false;
};

struct FontStyle {
    bool embolden = false;
    bool oblique = false;
    bool antialias = true;
};

class SizedFont {
public:
    // Sizes: cellHeight > 0 asks for that cell, else emPixels is the em.
    // Nothing when FreeType refuses the size.
    static std::shared_ptr<SizedFont> Create(std::shared_ptr<FontFace> face, int cellHeight, int emPixels,
                                             FontStyle style);

    // Only Create makes sized fonts; the key keeps the constructor usable by make_shared.
    class Key {
        friend class SizedFont;
        Key() = default;
    };
    SizedFont(Key, std::shared_ptr<FontFace> face, FT_Size size, FontStyle style);
    ~SizedFont();
    SizedFont(const SizedFont&) = delete;
    SizedFont& operator=(const SizedFont&) = delete;

    const FontMetrics& Metrics() const { return metrics_; }
    // The glyph of a code point, rendered on first use and kept.
    const Glyph& GlyphOf(char32_t codePoint) const;

private:
    const Glyph& Render(char32_t codePoint) const;
    void ComputeMetrics(int cellHeight);

    std::shared_ptr<FontFace> face_;
    FT_Size size_;
    FontStyle style_;
    FontMetrics metrics_;
    mutable std::array<std::atomic<const Glyph*>, 256> latin_{};
    mutable std::unordered_map<char32_t, std::unique_ptr<Glyph>> glyphs_; // under the face's lock
};

} // namespace ce::gdi
