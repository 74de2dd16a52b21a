// Rectangles, lines and single pixels.
#include <cstdlib>

#include "drawing/gdi_access.h"

using namespace ce::gdi;

namespace {

// Cosmetic dashes of a thin PS_DASH pen: 18 pixels on, 6 off.
constexpr int kDashOn = 18;
// Step counts 0 to 17 of each period are drawn and 18 to 23 skipped; step 24 starts the next dash.
constexpr int kDashPeriod = 24;

// Draws from one point up to, not including, the other, stamping a square of
// the pen's width at each step.
void DrawLine(Canvas& canvas, const Pen& pen, POINT from, POINT to)
{
    if (pen.style == PS_NULL)
        return;
    const Pixel color = ToPixel(pen.color);
    // Bresenham's algorithm for all directions: dx is kept positive and dy negative, and error
    // holds their running balance. From (0,0) to (3,1), dx is 3, dy is -1 and error starts at 2;
    // the loop stamps (0,0), (1,0) and (2,1), then stops on reaching (3,1).
    const int dx = std::abs(to.x - from.x);
    const int dy = -std::abs(to.y - from.y);
    const int stepX = from.x < to.x ? 1 : -1;
    const int stepY = from.y < to.y ? 1 : -1;
    // An odd width centres on the point: 3 gives half 1 and covers x-1 to x+1. An even width
    // reaches one pixel further right and down: 4 also gives half 1 and covers x-1 to x+2.
    const int half = (pen.width - 1) / 2;
    int error = dx + dy;
    LONG x = from.x;
    LONG y = from.y;
    // The count starts at zero for each line, so the dash pattern does too. A line whose ends
    // coincide draws nothing.
    for (int step = 0; x != to.x || y != to.y; ++step) {
        if (pen.style != PS_DASH || step % kDashPeriod < kDashOn) {
            if (pen.width == 1)
                canvas.Plot(x, y, color);
            else
                canvas.Fill(RECT{x - half, y - half, x - half + pen.width, y - half + pen.width}, color);
        }
        // Taken once before both tests, so that the x move cannot sway the y decision; when both
        // pass, the step is diagonal.
        const int doubled = 2 * error;
        if (doubled >= dy) {
            error += dy;
            x += stepX;
        }
        if (doubled <= dx) {
            error += dx;
            y += stepY;
        }
    }
}

// The four edges of a rectangle, thickness pixels deep, inside it.
void FillFrame(Canvas& canvas, const RECT& r, int thickness, Pixel color)
{
    // The clamps below expect an ordered rectangle, so an empty or inverted one draws nothing.
    if (r.left >= r.right || r.top >= r.bottom)
        return;
    // The clamps keep a thick frame inside the rectangle: at 4 rows high and thickness 6, the top
    // and bottom strips both shrink to those 4 rows.
    canvas.Fill(RECT{r.left, r.top, r.right, std::min(r.top + thickness, r.bottom)}, color);
    canvas.Fill(RECT{r.left, std::max(r.bottom - thickness, r.top), r.right, r.bottom}, color);
    canvas.Fill(RECT{r.left, r.top, std::min(r.left + thickness, r.right), r.bottom}, color);
    canvas.Fill(RECT{std::max(r.right - thickness, r.left), r.top, r.right, r.bottom}, color);
}

} // namespace

int FillRect(HDC dc, const RECT* rect, HBRUSH brush)
{
    const auto context = FindDC(dc);
    const auto fill = ResolveBrush(brush);
    if (!context || !rect || !fill) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    // A hollow brush paints nothing but still counts as success.
    if (!fill->hollow)
        context->MakeCanvas().Fill(*rect, ToPixel(fill->color));
    return 1;
}

// The border takes its colour from the brush, not from the selected pen, and is one pixel deep
// whatever that pen's width.
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush)
{
    const auto context = FindDC(dc);
    const auto fill = ResolveBrush(brush);
    if (!context || !rect || !fill) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (!fill->hollow) {
        Canvas canvas = context->MakeCanvas();
        FillFrame(canvas, *rect, 1, ToPixel(fill->color));
    }
    return 1;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom)
{
    const auto context = FindDC(dc);
    if (!context) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Callers may give opposite corners in either order; the insets below and FillFrame need left
    // before right and top before bottom.
    const RECT r{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
    const Pen& pen = SelectedIn<Pen>(*context, Slot::Pen);
    const Brush& brush = SelectedIn<Brush>(*context, Slot::Brush);
    Canvas canvas = context->MakeCanvas();
    if (pen.style == PS_NULL) {
        // Without a border the filled area is one pixel smaller each way.
        if (!brush.hollow)
            canvas.Fill(RECT{r.left, r.top, r.right - 1, r.bottom - 1}, ToPixel(brush.color));
        return TRUE;
    }
    if (!brush.hollow) {
        // The interior starts inside the border: a 10 by 10 rectangle at the origin with a
        // one-pixel pen fills 1 to 8 each way. The gaps of a one-pixel dashed border therefore
        // keep what was there before.
        canvas.Fill(RECT{r.left + pen.width, r.top + pen.width, r.right - pen.width, r.bottom - pen.width},
                    ToPixel(brush.color));
    }
    if (pen.style == PS_DASH) {
        // Right and bottom are exclusive, so the last pixels lie one less. The fifth point closes
        // the outline; each line leaves out its end, which the next line draws as its start.
        const POINT corners[] = {{r.left, r.top},
                                 {r.right - 1, r.top},
                                 {r.right - 1, r.bottom - 1},
                                 {r.left, r.bottom - 1},
                                 {r.left, r.top}};
        for (int i = 0; i < 4; ++i)
            DrawLine(canvas, pen, corners[i], corners[i + 1]);
    } else {
        FillFrame(canvas, r, pen.width, ToPixel(pen.color));
    }
    return TRUE;
}

BOOL DrawFocusRect(HDC dc, const RECT* rect)
{
    const auto context = FindDC(dc);
    if (!context || !rect) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Every other pixel of the border inverted, so a second call erases it.
    Canvas canvas = context->MakeCanvas();
    const RECT& r = *rect;
    // The checkerboard depends only on the coordinates passed in, so the same rectangle picks the
    // same pixels again. Set drops the top byte, so inverting white gives 0 and inverting that
    // gives white back.
    auto invert = [&](LONG x, LONG y) {
        if ((x + y) % 2 != 0 || !canvas.Visible(x, y))
            return;
        // Visible takes the caller's coordinates, while the surface needs them shifted by the
        // canvas origin.
        const POINT origin = canvas.Origin();
        Surface& surface = canvas.Target();
        surface.Set(x + origin.x, y + origin.y, ~surface.At(x + origin.x, y + origin.y));
    };
    for (LONG x = r.left; x < r.right; ++x) {
        invert(x, r.top);
        // In a rectangle one pixel high both edges are the same row, and inverting it twice would
        // cancel out. The column loop guards a width of one in the same way.
        if (r.bottom - 1 > r.top)
            invert(x, r.bottom - 1);
    }
    // The corners belong to the rows above, so the columns leave out the first and last row.
    for (LONG y = r.top + 1; y < r.bottom - 1; ++y) {
        invert(r.left, y);
        if (r.right - 1 > r.left)
            invert(r.right - 1, y);
    }
    return TRUE;
}

BOOL MoveToEx(HDC dc, int x, int y, LPPOINT previous)
{
    const auto context = FindDC(dc);
    if (!context) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The old position must be handed out before it is overwritten.
    if (previous)
        *previous = context->position;
    context->position = POINT{x, y};
    return TRUE;
}

BOOL LineTo(HDC dc, int x, int y)
{
    const auto context = FindDC(dc);
    if (!context) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    Canvas canvas = context->MakeCanvas();
    DrawLine(canvas, SelectedIn<Pen>(*context, Slot::Pen), context->position, POINT{x, y});
    // The end pixel was not drawn, but the position moves onto it, so a following LineTo starts by
    // drawing it.
    context->position = POINT{x, y};
    return TRUE;
}

BOOL Polyline(HDC dc, const POINT* points, int count)
{
    const auto context = FindDC(dc);
    if (!context || !points || count < 2) {
        SetLastError(context ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    Canvas canvas = context->MakeCanvas();
    const Pen& pen = SelectedIn<Pen>(*context, Slot::Pen);
    // Neither uses nor moves the current position. The last point stays undrawn, and dashes
    // restart at each segment.
    for (int i = 0; i + 1 < count; ++i)
        DrawLine(canvas, pen, points[i], points[i + 1]);
    return TRUE;
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color)
{
    const auto context = FindDC(dc);
    if (!context)
        return CLR_INVALID;
    Canvas canvas = context->MakeCanvas();
    if (!canvas.Visible(x, y))
        return CLR_INVALID;
    canvas.Plot(x, y, ToPixel(color));
    // The answer is the requested colour without its top byte: 0x02112233 returns 0x00112233.
    return color & 0xFFFFFFu;
}

COLORREF GetPixel(HDC dc, int x, int y)
{
    const auto context = FindDC(dc);
    if (!context)
        return CLR_INVALID;
    const Canvas canvas = context->MakeCanvas();
    // Without this test a pixel off the surface would read as 0 and pass for black.
    if (!canvas.Visible(x, y))
        return CLR_INVALID;
    const POINT origin = canvas.Origin();
    return ToColorRef(canvas.Target().At(x + origin.x, y + origin.y));
}
