// Helpers for drawing tests: a surface with a DC on it, pixel counts, fonts
// and hand-built DIB images.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "drawing/gdi_platform.h"
#include "windows.h"

namespace drawing_test {

using ce::gdi::Pixel;
using ce::gdi::Region;
using ce::gdi::Surface;

// A surface filled with one colour and a window DC onto it, released at the end.
class SurfaceDC {
public:
    SurfaceDC(int width, int height, Pixel fill, POINT origin = {0, 0}, std::optional<Region> clip = std::nullopt);
    ~SurfaceDC();
    SurfaceDC(const SurfaceDC&) = delete;
    SurfaceDC& operator=(const SurfaceDC&) = delete;

    HDC dc() const { return dc_; }
    Surface& surface() const { return *surface_; }
    Pixel At(int x, int y) const { return surface_->At(x, y); }

private:
    std::shared_ptr<Surface> surface_;
    HDC dc_;
};

// Pixels of the surface inside (or, with outside set, outside) a rectangle
// that satisfy the test.
int CountPixels(const Surface& surface, const RECT& rect, const std::function<bool(Pixel)>& test, bool outside = false);

bool IsRedDominant(Pixel pixel);

LOGFONT MakeLogFont(LONG height, LONG weight, const char16_t* face, BYTE pitchAndFamily,
                    BYTE charSet = DEFAULT_CHARSET);

// A BITMAPINFOHEADER (40 bytes) for a DIB.
std::vector<std::uint8_t> InfoHeader(int width, int height, int bitCount, int colorsUsed = 0);
void Append32(std::vector<std::uint8_t>& bytes, std::uint32_t value);

} // namespace drawing_test
