/*
 * Gives the drawing tests a surface in memory that GDI calls can draw on and the test can read
 * back directly, plus builders for fonts and DIB bytes. SurfaceDC holds the surface that its DC
 * draws on, so what a test paints through dc() is what At and CountPixels then see. Append32 and
 * InfoHeader build little-endian bytes, and callers append palette, rows and mask behind the
 * header.
 */
#include "drawing_support.h"

#include <algorithm>

namespace drawing_test {

// Without a clip the whole surface is drawable. The DC is created from surface_, so surface_ must
// stay declared before dc_.
SurfaceDC::SurfaceDC(int width, int height, Pixel fill, POINT origin, std::optional<Region> clip)
    : surface_(std::make_shared<Surface>(width, height, fill)),
      dc_(ce::gdi::CreateSurfaceDC(surface_, origin, clip.value_or(Region(surface_->Bounds()))))
{}

SurfaceDC::~SurfaceDC()
{
    ce::gdi::ReleaseSurfaceDC(dc_);
}

int CountPixels(const Surface& surface, const RECT& rect, const std::function<bool(Pixel)>& test, bool outside)
{
    int count = 0;
    for (int y = 0; y < surface.Height(); ++y) {
        for (int x = 0; x < surface.Width(); ++x) {
            const bool inside = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
            // The two flags differ exactly when the pixel lies on the wanted side of the
            // rectangle.
            if (inside != outside && test(surface.At(x, y)))
                ++count;
        }
    }
    return count;
}

bool IsRedDominant(Pixel pixel)
{
    const int r = (pixel >> 16) & 0xFF;
    const int g = (pixel >> 8) & 0xFF;
    const int b = pixel & 0xFF;
    // The margin rejects greys and pale tints: 0xFFFFFF gives 0, while 0xFF8080 gives 127 and
    // passes.
    return r - std::max(g, b) > 64;
}

LOGFONT MakeLogFont(LONG height, LONG weight, const char16_t* face, BYTE pitchAndFamily, BYTE charSet)
{
    LOGFONT font{};
    font.lfHeight = height;
    font.lfWeight = weight;
    font.lfCharSet = charSet;
    font.lfPitchAndFamily = pitchAndFamily;
    // Stopping one short of LF_FACESIZE keeps the zeroed last element as terminator for a long
    // name.
    for (int i = 0; face[i] != 0 && i < LF_FACESIZE - 1; ++i)
        font.lfFaceName[i] = face[i];
    return font;
}

void Append32(std::vector<std::uint8_t>& bytes, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::vector<std::uint8_t> InfoHeader(int width, int height, int bitCount, int colorsUsed)
{
    std::vector<std::uint8_t> bytes;
    Append32(bytes, 40);
    Append32(bytes, static_cast<std::uint32_t>(width));
    Append32(bytes, static_cast<std::uint32_t>(height));
    bytes.push_back(1); // planes
    bytes.push_back(0);
    bytes.push_back(static_cast<std::uint8_t>(bitCount));
    bytes.push_back(0);
    Append32(bytes, 0); // BI_RGB
    Append32(bytes, 0);
    Append32(bytes, 0);
    Append32(bytes, 0);
    Append32(bytes, static_cast<std::uint32_t>(colorsUsed));
    Append32(bytes, 0);
    return bytes;
}

} // namespace drawing_test
