/*
 * Checks the lifetime of GDI objects and the rules for handles: what creating, selecting, deleting
 * and resetting do to LiveObjectCount and to later calls. The recurring order is create, select,
 * put the old object back, delete, because a selected object refuses deletion. Other tests skip a
 * step on purpose or use dead handles, and expect the failure value of each call. The counts are
 * compared with a starting value, except after ResetGdiState, where zero is expected.
 */
#include <gtest/gtest.h>

#include "drawing_support.h"

namespace {

using namespace drawing_test;
using ce::gdi::LiveObjectCount;

TEST(Objects, CreatingAndDeletingInALoopLeavesNothingBehind)
{
    const LOGFONT logFont = MakeLogFont(14, FW_BOLD, u"Tahoma", FF_ROMAN, OEM_CHARSET);
    SurfaceDC screen(240, 40, 0xFFFFFF);
    // Taken after the screen DC exists, so only the objects made in the loop can change the count.
    const std::size_t start = LiveObjectCount();
    for (int i = 0; i < 200; ++i) {
        const HFONT font = CreateFontIndirect(&logFont);
        const HBRUSH brush = CreateSolidBrush(RGB(i, 0, 0));
        const HPEN pen = CreatePen(PS_DASH, 1, RGB(0, i, 0));
        const HDC memory = CreateCompatibleDC(screen.dc());
        const HBITMAP bitmap = CreateCompatibleBitmap(screen.dc(), 240, 23);
        // The five are font, brush, pen, memory DC and bitmap; the one-pixel bitmap that a new
        // memory DC holds adds nothing.
        ASSERT_EQ(LiveObjectCount(), start + 5);

        const HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
        const HGDIOBJ oldFont = SelectObject(memory, font);
        const HGDIOBJ oldBrush = SelectObject(memory, brush);
        const HGDIOBJ oldPen = SelectObject(memory, pen);
        // Uses each selected object once, so that drawing and copying would also show up in the
        // count if they left anything behind.
        Rectangle(memory, 0, 0, 20, 20);
        TextOut(memory, 2, 2, u"Listen:", 7);
        BitBlt(screen.dc(), 0, 0, 240, 23, memory, 0, 0, SRCCOPY);
        // Without putting the old objects back, deletion would depend on the DC having gone first.
        SelectObject(memory, oldBitmap);
        SelectObject(memory, oldFont);
        SelectObject(memory, oldBrush);
        SelectObject(memory, oldPen);

        EXPECT_TRUE(DeleteDC(memory));
        EXPECT_TRUE(DeleteObject(bitmap));
        EXPECT_TRUE(DeleteObject(pen));
        EXPECT_TRUE(DeleteObject(brush));
        EXPECT_TRUE(DeleteObject(font));
    }
    EXPECT_EQ(LiveObjectCount(), start);
}

TEST(Objects, DeletingADCReleasesWhatItHadSelected)
{
    const std::size_t start = LiveObjectCount();
    const HDC dc = CreateCompatibleDC(nullptr);
    const HBITMAP bitmap = CreateCompatibleBitmap(dc, 4, 4);
    SelectObject(dc, bitmap);
    // The refusal must leave the bitmap alive, since deleting it has to succeed once the DC is
    // gone.
    EXPECT_FALSE(DeleteObject(bitmap)) << "a selected object cannot be deleted";
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_EQ(LiveObjectCount(), start);
}

TEST(Objects, SelectObjectReturnsThePreviousObjectOfThatKind)
{
    const HDC dc = CreateCompatibleDC(nullptr);
    const HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    const HPEN pen = CreatePen(PS_SOLID, 2, RGB(4, 5, 6));
    // A new memory DC starts with the white stock brush and the black stock pen, so these are the
    // first objects handed back.
    EXPECT_EQ(SelectObject(dc, brush), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(SelectObject(dc, pen), GetStockObject(BLACK_PEN));
    // Selecting stock objects releases the test's own brush and pen, which can then be deleted
    // while the DC still exists.
    EXPECT_EQ(SelectObject(dc, GetStockObject(NULL_BRUSH)), brush);
    EXPECT_EQ(SelectObject(dc, GetStockObject(NULL_PEN)), pen);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), GetStockObject(NULL_BRUSH));
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_TRUE(DeleteObject(pen));
    DeleteDC(dc);
}

TEST(Objects, FreshMemoryDCHoldsAOnePixelBitmap)
{
    const HDC dc = CreateCompatibleDC(nullptr);
    BITMAP info{};
    // GetObject returns the number of bytes it filled in, so the full structure size means
    // success.
    ASSERT_EQ(GetObject(GetCurrentObject(dc, OBJ_BITMAP), sizeof info, &info), static_cast<int>(sizeof info));
    EXPECT_EQ(info.bmWidth, 1);
    EXPECT_EQ(info.bmHeight, 1);
    EXPECT_EQ(GetObjectType(dc), static_cast<DWORD>(OBJ_MEMDC));
    DeleteDC(dc);
}

TEST(Objects, ABitmapIsSelectedIntoOneDCAtATime)
{
    const HDC first = CreateCompatibleDC(nullptr);
    const HDC second = CreateCompatibleDC(nullptr);
    const HBITMAP bitmap = CreateCompatibleBitmap(first, 8, 8);
    const HGDIOBJ old = SelectObject(first, bitmap);
    EXPECT_NE(old, nullptr);
    // Null signals the refusal, and the bitmap stays in the first DC.
    EXPECT_EQ(SelectObject(second, bitmap), nullptr);
    // Putting the old bitmap back frees this one for the second DC.
    SelectObject(first, old);
    EXPECT_NE(SelectObject(second, bitmap), nullptr);
    // The bitmap is still selected here, so its DC has to go before it.
    DeleteDC(second);
    DeleteDC(first);
    DeleteObject(bitmap);
}

TEST(Objects, StockObjectsSurviveDeletion)
{
    const HGDIOBJ black = GetStockObject(BLACK_BRUSH);
    // Deleting a stock object reports success but does nothing, as the fill with the same handle
    // shows.
    EXPECT_TRUE(DeleteObject(black));
    SurfaceDC target(2, 2, 0xFFFFFF);
    const RECT rect{0, 0, 2, 2};
    EXPECT_NE(FillRect(target.dc(), &rect, static_cast<HBRUSH>(black)), 0);
    EXPECT_EQ(target.At(1, 1), 0u);
    // A number that names no stock object gives null.
    EXPECT_EQ(GetStockObject(3000), nullptr);
}

TEST(Objects, DCStateSettersReturnThePreviousValue)
{
    const HDC dc = CreateCompatibleDC(nullptr);
    // The first call of each setter shows the default: opaque background, black text and white
    // background colour.
    EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
    EXPECT_EQ(SetBkMode(dc, OPAQUE), TRANSPARENT);
    EXPECT_EQ(SetTextColor(dc, RGB(255, 0, 0)), RGB(0, 0, 0));
    EXPECT_EQ(GetTextColor(dc), RGB(255, 0, 0));
    EXPECT_EQ(SetBkColor(dc, RGB(0, 0, 255)), RGB(255, 255, 255));
    // 7 is not a background mode, and 0 is the failure value.
    EXPECT_EQ(SetBkMode(dc, 7), 0);
    DeleteDC(dc);
}

TEST(Objects, StaleAndForeignHandlesAreRefused)
{
    const HDC dc = CreateCompatibleDC(nullptr);
    const HBRUSH brush = CreateSolidBrush(RGB(1, 1, 1));
    const HFONT font = CreateFontIndirect(nullptr);
    EXPECT_EQ(font, nullptr);
    ASSERT_TRUE(DeleteObject(brush));
    ASSERT_TRUE(DeleteDC(dc));
    // A new object may reuse the slot; the old handle must still be refused.
    const HBRUSH reused = CreateSolidBrush(RGB(2, 2, 2));
    // The address of a local variable is readable memory but no GDI object, so a handle cannot be
    // accepted just because it points somewhere valid.
    int local = 0;
    const HDC foreign = reinterpret_cast<HDC>(&local);
    const HDC junk = reinterpret_cast<HDC>(std::uintptr_t{0x1234});

    SurfaceDC target(4, 4, 0xFFFFFF);
    const RECT rect{0, 0, 4, 4};
    RECT textRect = rect;
    SIZE size{};
    TEXTMETRIC tm{};
    // The deleted brush must be refused even if the new brush took over its slot; otherwise the
    // old handle would act on the wrong object.
    EXPECT_FALSE(DeleteObject(brush));
    EXPECT_EQ(FillRect(target.dc(), &rect, brush), 0);
    EXPECT_EQ(SelectObject(target.dc(), brush), nullptr);
    // A deleted DC, a foreign pointer and a made-up number must fail alike, and without a crash.
    // The failure value depends on the call: 0 or false for most, CLR_INVALID for colours, null
    // for SelectObject.
    for (HDC stale : {dc, foreign, junk}) {
        EXPECT_FALSE(DeleteDC(stale));
        EXPECT_EQ(SetBkMode(stale, OPAQUE), 0);
        EXPECT_EQ(SetTextColor(stale, 0), CLR_INVALID);
        EXPECT_EQ(SelectObject(stale, reused), nullptr);
        EXPECT_FALSE(TextOut(stale, 0, 0, u"x", 1));
        EXPECT_EQ(DrawText(stale, u"x", 1, &textRect, 0), 0);
        EXPECT_FALSE(GetTextExtentPoint32(stale, u"x", 1, &size));
        EXPECT_FALSE(GetTextMetrics(stale, &tm));
        EXPECT_EQ(FillRect(stale, &rect, reused), 0);
        // The stale handle is tried as destination and then as source, with a live DC on the other
        // side.
        EXPECT_FALSE(BitBlt(stale, 0, 0, 1, 1, target.dc(), 0, 0, SRCCOPY));
        EXPECT_FALSE(BitBlt(target.dc(), 0, 0, 1, 1, stale, 0, 0, SRCCOPY));
        EXPECT_EQ(GetPixel(stale, 0, 0), CLR_INVALID);
        EXPECT_FALSE(LineTo(stale, 1, 1));
        EXPECT_FALSE(DrawIconEx(stale, 0, 0, nullptr, 0, 0, 0, nullptr, DI_NORMAL));
    }
    EXPECT_FALSE(DeleteObject(reinterpret_cast<HGDIOBJ>(foreign)));
    EXPECT_FALSE(DeleteObject(target.dc())) << "a DC is deleted with DeleteDC";
    EXPECT_EQ(GetObject(junk, 0, nullptr), 0);
    // The surface is still white, so the refused fills and copies painted nothing here.
    EXPECT_EQ(target.At(0, 0), 0xFFFFFFu);
    // The reused brush was never selected by the refused calls, so it can be deleted.
    EXPECT_TRUE(DeleteObject(reused));
}

TEST(Objects, DestroyedIconsAreRefused)
{
    // A 1x1 icon: height 2 covers one colour row and one mask row, each 4 bytes long. The pixel is
    // opaque, with alpha 0xFF in the top byte.
    auto bytes = InfoHeader(1, 2, 32);
    Append32(bytes, 0xFF112233);
    Append32(bytes, 0);
    const HICON icon =
        CreateIconFromResourceEx(bytes.data(), static_cast<DWORD>(bytes.size()), TRUE, 0x00030000, 0, 0, 0);
    ASSERT_NE(icon, nullptr);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    // GetIconInfo gives the caller its own two bitmaps, which must be deleted separately from the
    // icon.
    EXPECT_TRUE(DeleteObject(info.hbmColor));
    EXPECT_TRUE(DeleteObject(info.hbmMask));
    EXPECT_FALSE(DeleteObject(reinterpret_cast<HGDIOBJ>(icon))) << "icons go with DestroyIcon";
    ASSERT_TRUE(DestroyIcon(icon));
    SurfaceDC target(2, 2, 0);
    EXPECT_FALSE(DestroyIcon(icon));
    EXPECT_FALSE(DrawIconEx(target.dc(), 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
    EXPECT_FALSE(GetIconInfo(icon, &info));
}

} // namespace

namespace {

TEST(Objects, ResetDropsEverythingButStockObjects)
{
    const HBRUSH brush = CreateSolidBrush(RGB(9, 9, 9));
    const HDC dc = CreateCompatibleDC(nullptr);
    // The brush is left selected, so the reset has to cope with objects that are still in use.
    SelectObject(dc, brush);
    ce::gdi::ResetGdiState();
    // Zero, not a starting value, which also shows that stock objects are not counted.
    EXPECT_EQ(LiveObjectCount(), 0u);
    EXPECT_FALSE(DeleteObject(brush));
    EXPECT_FALSE(DeleteDC(dc));
    const HDC fresh = CreateCompatibleDC(nullptr);
    // A DC made after the reset works and again starts with the white stock brush, so the stock
    // objects are still there.
    EXPECT_EQ(SelectObject(fresh, GetStockObject(BLACK_BRUSH)), GetStockObject(WHITE_BRUSH));
    EXPECT_TRUE(DeleteDC(fresh));
}

} // namespace
