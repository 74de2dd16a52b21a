// The static control: text, an icon or a bitmap on the parent's colours.
#include <string>

#include "windows/control_procedure.h"
#include "controls/control_support.h"
#include "controls/parent_colored_paint.h"
#include "controls/system_classes.h"
#include "style/painter.h"
#include "wingdi.h"
#include "winuser_resources.h"

namespace ce::controls {

namespace {

// Shows text, an icon or a bitmap, as the type bits of the window's style say; they are read from
// the window at each use. Handle routes the messages: a new text goes to DefWindowProc for storage
// and, in an image static, also names a resource to load, while STM_SETIMAGE puts in an image of
// the caller's. Both end in Redraw, and Paint later asks the parent for its colours before drawing
// the content. What is drawn comes from icon_ and bitmap_, whether this object owns the image or
// not.
class Static : public Control {
public:
    Static(HWND window, const CREATESTRUCT& create) : Control(window) { LoadImageNamed(create.lpszName); }
    static std::unique_ptr<Static> Create(HWND window, const CREATESTRUCT& create)
    {
        return std::make_unique<Static>(window, create);
    }
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

    void Paint();
    LRESULT SetText(LPCWSTR text);
    HANDLE SetImage(UINT type, HANDLE image);
    HANDLE Image(UINT type) const;
    void OnPenDown(POINT) override; // a tap, heard by the parent with SS_NOTIFY

private:
    DWORD Type() const { return StyleOf(window_) & SS_TYPEMASK; }
    bool ShowsImage() const { return Type() == SS_ICON || Type() == SS_BITMAP; }
    void LoadImageNamed(LPCWSTR title);
    void DrawContent(HDC dc, const RECT& client) const;
    void DrawTitle(HDC dc, const RECT& client) const;
    void DrawIconImage(HDC dc, const RECT& client) const;
    void DrawBitmapImage(HDC dc, const RECT& client) const;

    // The handle that is drawn and reported. It may equal the one in ownIcon_ or be the caller's,
    // so nothing is freed through it; bitmap_ works the same way with ownBitmap_.
    HICON icon_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    // Images the static loaded from its own title; others belong to the caller.
    OwnedIcon ownIcon_;
    OwnedBitmap ownBitmap_;
};

// A title names a resource by ordinal as {0xFFFF, n}, else by its text.
LPCWSTR ResourceName(const std::u16string& title)
{
    // For example {0xFFFF, 101} gives MAKEINTRESOURCE(101).
    if (title.size() >= 2 && title[0] == u'\xFFFF')
        return MAKEINTRESOURCE(title[1]);
    // Points into the title, so that string must outlive the load; LoadImageNamed holds it in a
    // local.
    return title.c_str();
}

void Static::LoadImageNamed(LPCWSTR title)
{
    // IS_INTRESOURCE comes before title[0], since an ordinal passed as a pointer cannot be read
    // through. Returning here leaves the current image in place.
    if (!ShowsImage() || title == nullptr || IS_INTRESOURCE(title) || title[0] == 0)
        return;
    std::u16string name(title);
    auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtr(window_, GWL_HINSTANCE));
    if (Type() == SS_ICON) {
        // icon_ is taken from the owner straight after Reset, so it cannot go on naming the icon
        // just replaced. A failed load leaves it null, and nothing is drawn.
        ownIcon_.Reset(LoadIcon(instance, ResourceName(name)));
        icon_ = ownIcon_.Get();
    } else {
        ownBitmap_.Reset(LoadBitmap(instance, ResourceName(name)));
        bitmap_ = ownBitmap_.Get();
    }
}

void Static::Paint()
{
    ParentColoredPaint paint(*this, WM_CTLCOLORSTATIC);
    // A parent that painted the static while answering WM_CTLCOLORSTATIC (the
    // viewer's title banner does) owns its face now: what it drew is what the
    // user sees, and painting over it would only have the parent paint again.
    if (!paint.CanDraw() || paint.PaintedByParent())
        return;
    RECT client = ClientOf(window_);
    if (HBRUSH background = paint.Background())
        FillRect(paint.Dc(), &client, background);
    DrawContent(paint.Dc(), client);
}

void Static::DrawContent(HDC dc, const RECT& client) const
{
    switch (Type()) {
    case SS_ICON:
        DrawIconImage(dc, client);
        break;
    case SS_BITMAP:
        DrawBitmapImage(dc, client);
        break;
    default:
        DrawTitle(dc, client);
    }
}

void Static::DrawTitle(HDC dc, const RECT& client) const
{
    std::u16string text = WindowText(window_);
    if (text.empty())
        return;
    DWORD style = StyleOf(window_);
    UINT format = DT_EXPANDTABS | DT_WORDBREAK;
    switch (style & SS_TYPEMASK) {
    case SS_CENTER:
        format |= DT_CENTER;
        break;
    case SS_RIGHT:
        format |= DT_RIGHT;
        break;
    // Assigned rather than added, which drops DT_WORDBREAK: lines then break only where the text
    // itself does.
    case SS_LEFTNOWORDWRAP:
        format = DT_EXPANDTABS;
        break;
    }
    // DT_VCENTER works only together with DT_SINGLELINE, so word wrapping has to go. A centred
    // text thus ends up on one line, in the middle both ways.
    if (style & SS_CENTERIMAGE)
        format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
    if (style & SS_NOPREFIX)
        format |= DT_NOPREFIX;
    // The parent has set the DC's text colour by now, so this replaces its choice while the static
    // is disabled.
    if (!IsWindowEnabled(window_))
        SetTextColor(dc, style::DisabledTextColor());
    Selection font(dc, style::FontOr(font_));
    RECT box = client;
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &box, format);
}

void Static::DrawIconImage(HDC dc, const RECT& client) const
{
    if (icon_ == nullptr)
        return;
    ICONINFO info{};
    if (!GetIconInfo(icon_, &info))
        return;
    // GetIconInfo makes new bitmaps that its caller must delete; these owners do so on leaving the
    // function.
    OwnedBitmap mask(info.hbmMask);
    OwnedBitmap color(info.hbmColor);
    BITMAP size{};
    GetObject(color ? color.Get() : mask.Get(), sizeof size, &size);
    int x = 0;
    int y = 0;
    if (StyleOf(window_) & SS_CENTERIMAGE) {
        x = (client.right - size.bmWidth) / 2;
        y = (client.bottom - size.bmHeight) / 2;
    }
    // With zero width and height and no DI_DEFAULTSIZE, the icon is drawn at its own size.
    DrawIconEx(dc, x, y, icon_, 0, 0, 0, nullptr, DI_NORMAL);
}

void Static::DrawBitmapImage(HDC dc, const RECT& client) const
{
    if (bitmap_ == nullptr)
        return;
    BITMAP size{};
    if (!GetObject(bitmap_, sizeof size, &size))
        return;
    int x = 0;
    int y = 0;
    if (StyleOf(window_) & SS_CENTERIMAGE) {
        // A bitmap 120 wide in a client 100 wide gives -10, so both sides are cut equally.
        x = (client.right - size.bmWidth) / 2;
        y = (client.bottom - size.bmHeight) / 2;
    }
    OwnedDC source(CreateCompatibleDC(dc));
    // Declared after the DC, so it is destroyed first, while the DC still exists.
    Selection selected(source.Get(), bitmap_);
    BitBlt(dc, x, y, size.bmWidth, size.bmHeight, source.Get(), 0, 0, SRCCOPY);
}

LRESULT Static::SetText(LPCWSTR text)
{
    // The text is stored for every type, and the result is that of the storing, whether or not an
    // image loads.
    LRESULT stored = DefWindowProc(window_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    LoadImageNamed(text);
    Redraw();
    return stored;
}

HANDLE Static::SetImage(UINT type, HANDLE image)
{
    HANDLE previous = nullptr;
    if (type == IMAGE_ICON) {
        // The previous image passes to the caller, as the caller's own would.
        previous = icon_ == ownIcon_.Get() ? ownIcon_.Detach() : icon_;
        // The new icon is not given to ownIcon_, so it stays the caller's to free.
        icon_ = static_cast<HICON>(image);
    } else if (type == IMAGE_BITMAP) {
        previous = bitmap_ == ownBitmap_.Get() ? ownBitmap_.Detach() : bitmap_;
        bitmap_ = static_cast<HBITMAP>(image);
    } else {
        // An unknown type changes nothing and causes no repaint.
        return nullptr;
    }
    Redraw();
    return previous;
}

HANDLE Static::Image(UINT type) const
{
    if (type == IMAGE_ICON)
        return icon_;
    if (type == IMAGE_BITMAP)
        return bitmap_;
    return nullptr;
}

void Static::OnPenDown(POINT)
{
    if (StyleOf(window_) & SS_NOTIFY)
        NotifyParent(window_, STN_CLICKED);
}

LRESULT Static::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        Paint();
        return 0;
    case WM_SETTEXT:
        return SetText(reinterpret_cast<LPCWSTR>(lParam));
    // STM_SETICON carries the icon in wParam, where STM_SETIMAGE has the type and puts the handle
    // in lParam.
    case STM_SETICON:
        return reinterpret_cast<LRESULT>(SetImage(IMAGE_ICON, reinterpret_cast<HANDLE>(wParam)));
    case STM_GETICON:
        return reinterpret_cast<LRESULT>(Image(IMAGE_ICON));
    case STM_SETIMAGE:
        return reinterpret_cast<LRESULT>(SetImage(static_cast<UINT>(wParam), reinterpret_cast<HANDLE>(lParam)));
    case STM_GETIMAGE:
        return reinterpret_cast<LRESULT>(Image(static_cast<UINT>(wParam)));
    // The title's colour depends on the enabled state.
    case WM_ENABLE:
        Redraw();
        return 0;
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    }
    return DefWindowProc(window_, message, wParam, lParam);
}

} // namespace

LRESULT CALLBACK StaticProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return ControlProcedure<Static>(window, message, wParam, lParam);
}

} // namespace ce::controls
