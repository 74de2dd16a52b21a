// Text at a point: TextOut and ExtTextOut, and text measurement.
#include "drawing/gdi_access.h"
#include "drawing/text_run.h"

using namespace ce::gdi;

namespace {

// What a text call needs, held for its duration. The context and the sized font are shared owners;
// font is only borrowed from the context's selection.
struct TextTarget {
    std::shared_ptr<DeviceContext> dc;
    const Font* font = nullptr;
    std::shared_ptr<const SizedFont> sized;
};

// Sets the last error itself on failure, so callers just return FALSE.
std::optional<TextTarget> Prepare(HDC dc)
{
    TextTarget target;
    target.dc = FindDC(dc);
    if (!target.dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return std::nullopt;
    }
    target.font = &SelectedIn<Font>(*target.dc, Slot::Font);
    target.sized = FontFor(*target.font);
    if (!target.sized) {
        SetLastError(ERROR_GEN_FAILURE);
        return std::nullopt;
    }
    return target;
}

} // namespace

BOOL TextOut(HDC dc, int x, int y, LPCWSTR text, int count)
{
    // A negative count has to be stopped before the cast, where -1 would become 4294967295.
    if (count < 0 || (count > 0 && !text)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return ExtTextOut(dc, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
}

BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count, const INT* advances)
{
    const auto target = Prepare(dc);
    if (!target)
        return FALSE;
    if (count > 0 && !text) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Canvas canvas = target->dc->MakeCanvas();
    // The background goes down before the text and even when count is 0, so a call without text
    // can serve to fill a rectangle.
    if (rect && (options & ETO_OPAQUE))
        canvas.Fill(*rect, ToPixel(target->dc->bkColor));
    if (count == 0)
        return TRUE;
    const TextRun run = LayoutText(*target->sized, std::u16string_view(text, count), advances);
    const RunStyle style = StyleOf(*target->dc, *target->font);
    if (rect && (options & ETO_CLIPPED)) {
        // Only the glyphs are confined to the rectangle; the opaque fill above used the
        // unrestricted canvas.
        Canvas clipped = canvas.Restricted(*rect);
        PaintRun(clipped, *target->sized, run, x, y, style);
    } else {
        PaintRun(canvas, *target->sized, run, x, y, style);
    }
    return TRUE;
}

BOOL GetTextExtentPoint32(HDC dc, LPCWSTR text, int count, LPSIZE size)
{
    const auto target = Prepare(dc);
    if (!target)
        return FALSE;
    if (!size || count < 0 || (count > 0 && !text)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const TextRun run = LayoutText(*target->sized, std::u16string_view(text, static_cast<std::size_t>(count)));
    size->cx = run.width;
    // The height is the font's cell whatever the text, so an empty string still measures a full
    // line high.
    size->cy = target->sized->Metrics().height;
    return TRUE;
}

BOOL GetTextMetrics(HDC dc, LPTEXTMETRIC metrics)
{
    const auto target = Prepare(dc);
    if (!target)
        return FALSE;
    if (!metrics) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    constexpr BYTE kVariablePitchBit = 0x01; // set when the font is NOT fixed pitch
    constexpr BYTE kVector = 0x02;
    constexpr BYTE kTrueType = 0x04;
    const FontMetrics& m = target->sized->Metrics();
    const LOGFONT& lf = target->font->logFont;
    // Filled in locally and copied out at the end; fields not set below stay zero.
    TEXTMETRIC tm{};
    tm.tmHeight = m.height;
    tm.tmAscent = m.ascent;
    tm.tmDescent = m.descent;
    tm.tmInternalLeading = m.internalLeading;
    tm.tmExternalLeading = m.externalLeading;
    tm.tmAveCharWidth = m.aveCharWidth;
    tm.tmMaxCharWidth = m.maxCharWidth;
    // A font created without a weight preference reports the normal weight instead of 0.
    tm.tmWeight = lf.lfWeight == FW_DONTCARE ? FW_NORMAL : lf.lfWeight;
    tm.tmDigitizedAspectX = 96;
    tm.tmDigitizedAspectY = 96;
    tm.tmFirstChar = 0x20;
    tm.tmLastChar = 0xFFFC;
    tm.tmDefaultChar = 0x1F;
    tm.tmBreakChar = 0x20;
    // These flags repeat what the LOGFONT asked for and say nothing about the face that was found.
    tm.tmItalic = lf.lfItalic;
    tm.tmUnderlined = lf.lfUnderline;
    tm.tmStruckOut = lf.lfStrikeOut;
    // The family in the high four bits comes from the LOGFONT, while its pitch bits are replaced
    // by measured ones: 0x22 becomes 0x27 for a proportional font and 0x26 for a fixed-pitch one.
    tm.tmPitchAndFamily =
        static_cast<BYTE>((lf.lfPitchAndFamily & 0xF0) | kVector | kTrueType | (m.fixedPitch ? 0 : kVariablePitchBit));
    tm.tmCharSet = lf.lfCharSet;
    *metrics = tm;
    return TRUE;
}
