/*
 * Checks filling, shapes and single pixels by drawing through a SurfaceDC and then reading the
 * surface itself. The tests pin down which edge pixels are painted, how the DC origin and clip
 * limit drawing, and which colour a brush handle yields. Colours go in as COLORREF, with red in
 * the low byte, and come out as Pixel, with red in the high byte of the 24-bit value, so the
 * expected constants look reversed next to an RGB value.
 */
#include <gtest/gtest.h>

#include "drawing_support.h"

namespace {

using namespace drawing_test;

constexpr Pixel kWhite = 0xFFFFFF;
constexpr Pixel kRed = 0xFF0000;

TEST(FillRect, StaysInsideTheClipRegionAndItsHole)
{
    // The window sits at (2,3) of the surface; its clip has a hole.
    Region clip(RECT{0, 0, 40, 30});
    // The hole is given in surface coordinates, like the rest of the clip, and does not move with
    // the window origin.
    clip.Subtract(RECT{10, 10, 20, 20});
    SurfaceDC target(40, 30, kWhite, POINT{2, 3}, clip);
    const HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    const RECT rect{0, 0, 30, 20};
    ASSERT_NE(FillRect(target.dc(), &rect, red), 0);

    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            // The filled rectangle is in DC coordinates, so the origin (2,3) shifts 0..30 by 0..20
            // to x 2..32 and y 3..23 on the surface, right and bottom excluded.
            const bool inRect = x >= 2 && x < 32 && y >= 3 && y < 23;
            const bool inHole = x >= 10 && x < 20 && y >= 10 && y < 20;
            EXPECT_EQ(target.At(x, y), inRect && !inHole ? kRed : kWhite) << x << "," << y;
        }
    }
    DeleteObject(red);
}

TEST(FillRect, ReplacingTheClipLimitsLaterDrawing)
{
    SurfaceDC target(20, 20, kWhite);
    ASSERT_TRUE(ce::gdi::SetSurfaceDCClip(target.dc(), Region(RECT{0, 0, 5, 20})));
    const RECT all{0, 0, 20, 20};
    FillRect(target.dc(), &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // The new clip leaves 5 columns of 20 rows, hence 100 black pixels, and the second count
    // checks that no pixel outside them changed.
    EXPECT_EQ(CountPixels(target.surface(), RECT{0, 0, 5, 20}, [](Pixel p) { return p == 0; }), 100);
    EXPECT_EQ(CountPixels(
                  target.surface(), RECT{0, 0, 5, 20}, [](Pixel p) { return p != kWhite; }, true),
              0);
}

// The brush is a function rather than a handle, so it is fetched when the test runs and not while
// the parameter list is being built.
struct BrushCase {
    const char* name;
    HBRUSH (*brush)();
    std::optional<Pixel> expected; // nothing: the surface is left alone
};

class BrushKinds : public testing::TestWithParam<BrushCase> {};

TEST_P(BrushKinds, FillWithTheirColour)
{
    SurfaceDC target(8, 8, 0x123456);
    const RECT rect{0, 0, 8, 8};
    ASSERT_NE(FillRect(target.dc(), &rect, GetParam().brush()), 0);
    // A hollow brush still makes FillRect report success, but the starting colour 0x123456 must
    // remain. That value differs from the colours in the list, so a skipped fill cannot pass for a
    // real one.
    EXPECT_EQ(target.At(4, 4), GetParam().expected.value_or(0x123456));
}

// The two flag cases pass no brush object at all: the handle value is a system colour index
// combined with SYS_COLOR_INDEX_FLAG, which FillRect has to resolve itself.
INSTANTIATE_TEST_SUITE_P(
    Brushes, BrushKinds,
    testing::Values(
        BrushCase{"white", [] { return static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)); }, 0xFFFFFF},
        BrushCase{"ltgray", [] { return static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)); }, 0xC0C0C0},
        BrushCase{"gray", [] { return static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)); }, 0x808080},
        BrushCase{"dkgray", [] { return static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH)); }, 0x404040},
        BrushCase{"black", [] { return static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)); }, 0x000000},
        BrushCase{"hollow", [] { return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)); }, std::nullopt},
        BrushCase{"highlight_flag",
                  [] { return reinterpret_cast<HBRUSH>(std::uintptr_t{SYS_COLOR_INDEX_FLAG | COLOR_HIGHLIGHT}); },
                  0x000080},
        BrushCase{"btnface_flag",
                  [] { return reinterpret_cast<HBRUSH>(std::uintptr_t{SYS_COLOR_INDEX_FLAG | COLOR_BTNFACE}); },
                  0xC0C0C0},
        BrushCase{"window_brush", [] { return GetSysColorBrush(COLOR_WINDOW); }, 0xFFFFFF},
        BrushCase{"static_text_brush", [] { return GetSysColorBrush(COLOR_STATICTEXT); }, 0x000000}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Shapes, RectangleFramesWithThePenAndFillsWithTheBrush)
{
    SurfaceDC target(20, 20, kWhite);
    const HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    const HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
    const HGDIOBJ oldPen = SelectObject(target.dc(), pen);
    const HGDIOBJ oldBrush = SelectObject(target.dc(), brush);
    // Right and bottom are exclusive: 2,2,10,8 covers x 2..9 and y 2..7, so (9,7) is a frame
    // corner and x 10 or y 8 stays white.
    ASSERT_TRUE(Rectangle(target.dc(), 2, 2, 10, 8));
    EXPECT_EQ(target.At(2, 2), kRed);
    EXPECT_EQ(target.At(9, 7), kRed); // right and bottom edges are the last pixels inside
    EXPECT_EQ(target.At(5, 5), 0x0000FFu);
    EXPECT_EQ(target.At(10, 5), kWhite);
    EXPECT_EQ(target.At(5, 8), kWhite);
    // The old pen and brush go back first, because an object that is still selected cannot be
    // deleted.
    SelectObject(target.dc(), oldPen);
    SelectObject(target.dc(), oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
}

TEST(Shapes, LineToStopsBeforeItsEndPoint)
{
    SurfaceDC target(10, 10, kWhite);
    MoveToEx(target.dc(), 1, 5, nullptr);
    ASSERT_TRUE(LineTo(target.dc(), 8, 5));
    // The line covers x 1 to 7 on row 5, which makes 7 pixels; the end point x 8 is left out.
    EXPECT_EQ(CountPixels(target.surface(), RECT{0, 0, 10, 10}, [](Pixel p) { return p == 0; }), 7);
    EXPECT_EQ(target.At(1, 5), 0u);
    EXPECT_EQ(target.At(8, 5), kWhite);
    POINT position{};
    // MoveToEx hands back the position it replaces, which shows that LineTo moved the current
    // position to its end point although it did not paint it.
    MoveToEx(target.dc(), 0, 0, &position);
    EXPECT_EQ(position.x, 8);
    EXPECT_EQ(position.y, 5);
}

TEST(Shapes, SetPixelOutsideTheClipIsRefused)
{
    SurfaceDC target(10, 10, kWhite, POINT{0, 0}, Region(RECT{0, 0, 5, 5}));
    EXPECT_EQ(SetPixel(target.dc(), 2, 2, RGB(1, 2, 3)), RGB(1, 2, 3));
    EXPECT_EQ(GetPixel(target.dc(), 2, 2), RGB(1, 2, 3));
    EXPECT_EQ(target.At(2, 2), 0x010203u);
    // The pixel lies on the surface but outside the 5x5 clip, so both writing and reading it
    // report CLR_INVALID.
    EXPECT_EQ(SetPixel(target.dc(), 7, 7, RGB(1, 2, 3)), CLR_INVALID);
    EXPECT_EQ(GetPixel(target.dc(), 7, 7), CLR_INVALID);
    EXPECT_EQ(target.At(7, 7), kWhite);
}

} // namespace
