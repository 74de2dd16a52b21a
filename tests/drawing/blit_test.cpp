/*
 * Checks BitBlt against pixels worked out independently. A patterned bitmap is copied onto a
 * surface through different window origins, clips and offsets, and the whole surface is compared,
 * so a stray pixel outside the copy fails as well as a wrong one inside. Further tests cover a
 * copy that overlaps itself and the raster operations that take no source.
 */
#include <gtest/gtest.h>

#include "drawing_support.h"

namespace {

using namespace drawing_test;

// Pattern sets the top red bit in each of its pixels and this colour does not, so an untouched
// pixel cannot pass for a copied one.
constexpr Pixel kBackground = 0x00FF00;
constexpr int kCaptureWidth = 240;
constexpr int kCaptureHeight = 23;

// A distinct colour for every pixel of the capture.
Pixel Pattern(int x, int y)
{
    // The column takes bits 8 to 15 and the row, at most 22, bits 1 to 5, so they do not overlap:
    // (3, 2) gives 0x800304.
    return static_cast<Pixel>((x << 8) | (y << 1) | 0x800000);
}

// A memory DC holding a 240x23 bitmap that carries the pattern.
class Capture {
public:
    Capture()
    {
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateCompatibleBitmap(dc_, kCaptureWidth, kCaptureHeight);
        old_ = SelectObject(dc_, bitmap_);
        // Written straight to the bitmap's pixels, so the source does not depend on the drawing
        // calls being tested.
        auto surface = ce::gdi::BitmapSurface(bitmap_);
        for (int y = 0; y < kCaptureHeight; ++y) {
            for (int x = 0; x < kCaptureWidth; ++x)
                surface->Set(x, y, Pattern(x, y));
        }
    }
    ~Capture()
    {
        // The bitmap has to leave the DC before it is deleted, as GDI does not delete one that is
        // still selected.
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    HDC dc() const { return dc_; }

private:
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
};

struct BlitCase {
    const char* name;
    POINT origin; // window origin on the surface
    RECT clip;    // window clip, surface pixels
    POINT to;     // logical destination
    POINT from;   // source point in the capture
};

class CaptureCopy : public testing::TestWithParam<BlitCase> {};

TEST_P(CaptureCopy, LandsExactlyAndClipsAtTheEdges)
{
    const BlitCase& c = GetParam();
    Capture capture;
    SurfaceDC target(240, 320, kBackground, c.origin, Region(c.clip));
    ASSERT_TRUE(
        BitBlt(target.dc(), c.to.x, c.to.y, kCaptureWidth, kCaptureHeight, capture.dc(), c.from.x, c.from.y, SRCCOPY));
    for (int y = 0; y < 320; ++y) {
        for (int x = 0; x < 240; ++x) {
            // Undoes the window origin and the destination, then adds the source offset. For
            // "source_partly_outside", surface pixel (15, 10) gives source (15 - 10 - 5, 10 - 10 +
            // 8) = (0, 8); columns 10 to 14 fall left of the source and must keep the background.
            const int sx = x - c.origin.x - c.to.x + c.from.x;
            const int sy = y - c.origin.y - c.to.y + c.from.y;
            const bool inBlock = x - c.origin.x - c.to.x >= 0 && x - c.origin.x - c.to.x < kCaptureWidth &&
                                 y - c.origin.y - c.to.y >= 0 && y - c.origin.y - c.to.y < kCaptureHeight;
            const bool onSource = sx >= 0 && sx < kCaptureWidth && sy >= 0 && sy < kCaptureHeight;
            const bool inClip = x >= c.clip.left && x < c.clip.right && y >= c.clip.top && y < c.clip.bottom;
            const Pixel expected = inBlock && onSource && inClip ? Pattern(sx, sy) : kBackground;
            ASSERT_EQ(target.At(x, y), expected) << x << "," << y;
        }
    }
}

// Each case cuts the copy in its own way. "bottom_edge_of_surface" starts at row 310 of 320, so 10
// of the 23 rows land; "left_edge" starts at -30, so surface column 0 shows source column 30.
INSTANTIATE_TEST_SUITE_P(Cases, CaptureCopy,
                         testing::Values(BlitCase{"whole_item", {0, 100}, {0, 100, 240, 123}, {0, 0}, {0, 0}},
                                         BlitCase{"bottom_edge_of_surface", {0, 0}, {0, 0, 240, 320}, {0, 310}, {0, 0}},
                                         BlitCase{"left_edge", {0, 0}, {0, 0, 240, 320}, {-30, 50}, {0, 0}},
                                         BlitCase{"right_edge", {0, 0}, {0, 0, 240, 320}, {100, 50}, {0, 0}},
                                         BlitCase{"shorter_window", {0, 50}, {0, 50, 240, 60}, {0, 0}, {0, 0}},
                                         BlitCase{"window_off_the_left", {20, 40}, {20, 40, 200, 80}, {0, 0}, {0, 0}},
                                         BlitCase{
                                             "source_partly_outside", {0, 0}, {0, 0, 240, 320}, {10, 10}, {-5, 8}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BitBlt, CopiesWithinOneSurfaceFromUnchangedPixels)
{
    SurfaceDC target(10, 1, 0);
    for (int x = 0; x < 10; ++x)
        target.surface().Set(x, 0, static_cast<Pixel>(x));
    // Source and destination overlap, shifted right by 2. A plain left-to-right copy would read
    // pixels it had just written: pixel 4 would get 0 from the overwritten pixel 2 instead of the
    // original 2.
    ASSERT_TRUE(BitBlt(target.dc(), 2, 0, 8, 1, target.dc(), 0, 0, SRCCOPY));
    for (int x = 2; x < 10; ++x)
        EXPECT_EQ(target.At(x, 0), static_cast<Pixel>(x - 2));
}

struct RopCase {
    const char* name;
    DWORD rop;
    Pixel expected;
};

class PatternOps : public testing::TestWithParam<RopCase> {};

TEST_P(PatternOps, NeedNoSource)
{
    SurfaceDC target(4, 4, 0x0F0F0F);
    // A COLORREF keeps red in its lowest byte while a surface pixel is 0xRRGGBB, so the expected
    // 0x123456 also checks the conversion.
    const HBRUSH brush = CreateSolidBrush(RGB(0x12, 0x34, 0x56));
    const HGDIOBJ old = SelectObject(target.dc(), brush);
    // Covers pixels (1, 1) to (2, 2) of the 4 by 4 surface, so the corners checked below must keep
    // their colour. The source DC is null, as these operations use only the brush and the
    // destination.
    ASSERT_TRUE(BitBlt(target.dc(), 1, 1, 2, 2, nullptr, 0, 0, GetParam().rop));
    EXPECT_EQ(target.At(1, 1), GetParam().expected);
    EXPECT_EQ(target.At(2, 2), GetParam().expected);
    EXPECT_EQ(target.At(0, 0), 0x0F0F0Fu);
    EXPECT_EQ(target.At(3, 3), 0x0F0F0Fu);
    SelectObject(target.dc(), old);
    DeleteObject(brush);
}

// "dstinvert" flips the colour bits of 0x0F0F0F to 0xF0F0F0 and must leave the byte above them
// zero.
INSTANTIATE_TEST_SUITE_P(Ops, PatternOps,
                         testing::Values(RopCase{"patcopy", PATCOPY, 0x123456},
                                         RopCase{"blackness", BLACKNESS, 0x000000},
                                         RopCase{"whiteness", WHITENESS, 0xFFFFFF},
                                         RopCase{"dstinvert", DSTINVERT, 0xF0F0F0}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
