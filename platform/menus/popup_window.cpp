/*
 * Lays out, places, draws and operates one pop-up window. OpenPopup measures the items, creates
 * the window with the finished layout and destroys it when it goes out of scope. Pen and key
 * handlers move the highlight and record an outcome, but do not close the window or notify anyone;
 * the tracking loop polls the outcome and acts on it. Items and rectangles are parallel lists, so
 * one index serves both, and -1 stands for no item.
 */
#include "menus/popup_window.h"

#include <algorithm>
#include <numeric>

#include "drawing/gdi_guard.h"
#include "style/painter.h"
#include "windows/points.h"
#include "windows/window_manager.h"
#include "wingdi.h"
#include "winuser_menus.h"

namespace ce::menus {

LRESULT CALLBACK PopupProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return windows::ControlProcedure<PopupWindow>(window, message, wParam, lParam);
}

LRESULT PopupWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        Paint();
        return 0;
    }
    return DefWindowProc(window_, message, wParam, lParam);
}

namespace {

int TextWidth(HFONT font, const std::u16string& text)
{
    std::vector<int> advances = style::Advances(font, text);
    return std::accumulate(advances.begin(), advances.end(), 0);
}

} // namespace

// The point names the corner, edge or centre that the flags select. Right wins over centre and
// bottom over vertical centre if both are given.
RECT PlacePopup(SIZE size, POINT at, UINT flags)
{
    LONG left = at.x;
    LONG top = at.y;
    if (flags & TPM_RIGHTALIGN)
        left -= size.cx;
    else if (flags & TPM_CENTERALIGN)
        left -= size.cx / 2;
    if (flags & TPM_BOTTOMALIGN)
        top -= size.cy;
    else if (flags & TPM_VCENTERALIGN)
        top -= size.cy / 2;
    // A right-aligned pop-up 100 wide at x = 60 would start at -40 and is moved to 0. The inner
    // max keeps the upper limit from going below 0, which clamp does not allow; a pop-up wider
    // than the screen then starts at 0.
    left = std::clamp<LONG>(left, 0, std::max<LONG>(0, style::kScreenWidth - size.cx));
    top = std::clamp<LONG>(top, 0, std::max<LONG>(0, style::kScreenHeight - size.cy));
    return RECT{left, top, left + size.cx, top + size.cy};
}

PopupWindow::Contents PopupWindow::Lay(std::vector<MenuItem> items)
{
    Contents contents{std::move(items), {}, {}};
    HFONT font = style::FontOr(nullptr);
    int itemHeight = style::LineHeight(font) + 2 * style::kMenuItemPadding;
    int width = style::kMenuMinWidth;
    int y = style::kMenuFrame;
    for (const MenuItem& item : contents.items) {
        int height = item.IsSeparator() ? style::kMenuSeparatorHeight : itemHeight;
        // The right edge waits until the widest text is known, and is set in the second loop.
        contents.rects.push_back(RECT{style::kMenuFrame, y, 0, y + height});
        y += height;
        if (!item.IsSeparator())
            width = std::max(width, style::kMenuTextLeft + TextWidth(font, item.text) + style::kMenuTextRight);
    }
    for (RECT& rect : contents.rects)
        rect.right = style::kMenuFrame + width;
    // The width gets a frame on both sides. The height needs only the lower one, as y started
    // below the upper frame.
    contents.size = SIZE{width + 2 * style::kMenuFrame, y + style::kMenuFrame};
    return contents;
}

PopupWindow::PopupWindow(HWND window, Contents contents) : Control(window), contents_(std::move(contents)) {}

std::unique_ptr<PopupWindow> PopupWindow::Create(HWND window, const CREATESTRUCT& create)
{
    // Points to the local layout in OpenPopup's constructor, which is still alive because the
    // window is created within that call. The layout is moved out, so it serves one window.
    auto* contents = static_cast<Contents*>(create.lpCreateParams);
    return contents ? std::make_unique<PopupWindow>(window, std::move(*contents)) : nullptr;
}

OpenPopup::OpenPopup(std::vector<MenuItem> items, POINT at, UINT flags)
{
    // Measured before the window exists, since its size and place depend on the layout.
    PopupWindow::Contents contents = PopupWindow::Lay(std::move(items));
    RECT place = PlacePopup(contents.size, at, flags);
    window_ = CreateWindowEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kPopupClass, u"", WS_POPUP,
                             place.left, place.top, place.right - place.left, place.bottom - place.top, nullptr,
                             nullptr, nullptr, &contents);
    if (window_ != nullptr)
        ShowWindow(window_, SW_SHOWNA);
}

OpenPopup::~OpenPopup()
{
    // The window may already have been destroyed while the pop-up was open.
    if (IsWindow(window_))
        DestroyWindow(window_);
}

PopupWindow* OpenPopup::Object() const
{
    // Looked up anew on each call, so callers get null rather than a dangling pointer once the
    // window has gone.
    return IsWindow(window_) ? static_cast<PopupWindow*>(windows::detail::ControlOf(window_)) : nullptr;
}

// Finds separators and disabled items too; callers pass the result through Choosable. A point on
// the frame gives -1.
int PopupWindow::ItemAt(POINT point) const
{
    for (std::size_t i = 0; i < contents_.rects.size(); ++i)
        if (windows::Contains(contents_.rects[i], point))
            return static_cast<int>(i);
    return -1;
}

bool PopupWindow::Choosable(int index) const
{
    // Lets callers pass the -1 of ItemAt or of an empty highlight without a test of their own.
    if (index < 0)
        return false;
    const MenuItem& item = contents_.items[static_cast<std::size_t>(index)];
    return item.IsEnabled() && item.submenu == nullptr;
}

void PopupWindow::SetHot(int index)
{
    // Avoids a repaint for each pen move within one item.
    if (index == hot_)
        return;
    hot_ = index;
    // No erase is needed, because Paint fills the whole client area itself.
    InvalidateRect(window_, nullptr, FALSE);
}

void PopupWindow::Paint()
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window_, &paint);
    if (dc == nullptr) {
        EndPaint(window_, &paint);
        return;
    }
    RECT client{0, 0, contents_.size.cx, contents_.size.cy};
    FillRect(dc, &client, GetSysColorBrush(style::MenuFace()));
    FrameRect(dc, &client, GetSysColorBrush(style::Line()));
    gdi::Selection font(dc, style::FontOr(nullptr));
    SetBkMode(dc, TRANSPARENT);
    for (std::size_t i = 0; i < contents_.items.size(); ++i) {
        const MenuItem& item = contents_.items[i];
        const RECT& rect = contents_.rects[i];
        if (item.IsSeparator()) {
            // A separator from 20 to 27 gets its line at 23, one pixel high.
            int lineY = (rect.top + rect.bottom) / 2;
            RECT line{rect.left + style::kMenuSeparatorInset, lineY, rect.right - style::kMenuSeparatorInset,
                      lineY + 1};
            FillRect(dc, &line, GetSysColorBrush(style::Line()));
            continue;
        }
        bool hot = static_cast<int>(i) == hot_;
        COLORREF ink = GetSysColor(style::MenuText());
        // The highlight is only ever set to a choosable item or -1, so a disabled item does not
        // reach this branch.
        if (hot) {
            style::FillHighlight(dc, rect);
            ink = style::HighlightTextColor();
        } else if (!item.IsEnabled()) {
            ink = style::DisabledTextColor();
        }
        SetTextColor(dc, ink);
        if (item.flags & MF_CHECKED)
            style::DrawMenuCheck(dc, rect, ink);
        RECT text{rect.left + style::kMenuTextLeft, rect.top, rect.right - style::kMenuTextRight, rect.bottom};
        DrawText(dc, item.text.c_str(), static_cast<int>(item.text.size()), &text,
                 DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        if (item.submenu != nullptr) {
            RECT arrow{rect.right - style::kMenuTextRight, rect.top, rect.right, rect.bottom};
            DrawText(dc, u">", 1, &arrow, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
    }
    EndPaint(window_, &paint);
}

void PopupWindow::OnPenDown(POINT point)
{
    // Points are relative to the window's own corner, so a tap elsewhere on the screen falls
    // outside this rectangle.
    if (!windows::Contains(RECT{0, 0, contents_.size.cx, contents_.size.cy}, point)) {
        Dismiss();
        return;
    }
    int index = ItemAt(point);
    // Remembers where the press began for OnPenUp. A press on a separator, a disabled item or a
    // pop-up item leaves the menu open with nothing highlighted.
    pressed_ = Choosable(index) ? index : -1;
    SetHot(pressed_);
}

void PopupWindow::OnPenMove(POINT point, bool penDown)
{
    if (!penDown)
        return;
    int index = ItemAt(point);
    // Only the highlight follows the pen; the pressed item stays, so sliding off and back can
    // still choose it.
    SetHot(Choosable(index) ? index : -1);
}

void PopupWindow::OnPenUp(POINT point)
{
    int index = ItemAt(point);
    // A choice needs press and release on the same item. Released elsewhere, the press is
    // forgotten and the menu stays open.
    if (pressed_ >= 0 && index == pressed_) {
        outcome_ = Outcome::Chosen;
        chosen_ = contents_.items[static_cast<std::size_t>(index)].id;
        return;
    }
    pressed_ = -1;
    SetHot(-1);
}

int PopupWindow::NextChoosable(int from, int step) const
{
    int count = static_cast<int>(contents_.items.size());
    for (int i = 1; i <= count; ++i) {
        // Wraps at both ends; the second addition is there because % can be negative. With 3
        // items, from 0 and step -1, -1 % 3 + 3 gives 2, the last item.
        int index = ((from + step * i) % count + count) % count;
        if (Choosable(index))
            return index;
    }
    // Reached when nothing can be chosen, or at once for an empty menu, where the loop never
    // divides by the zero count.
    return -1;
}

void PopupWindow::HighlightFirst()
{
    // Starting one before the list makes index 0 the first candidate.
    SetHot(NextChoosable(-1, 1));
}

void PopupWindow::KeyDown(UINT key)
{
    switch (key) {
    case VK_DOWN:
        SetHot(NextChoosable(hot_, 1));
        break;
    case VK_UP:
        // Without a highlight the search starts from 0, so that Up lands on the last item. From
        // -1, a menu of 3 would try index 1 first.
        SetHot(NextChoosable(hot_ < 0 ? 0 : hot_, -1));
        break;
    case VK_RETURN:
        // Return without a highlighted item does nothing, and the menu stays open.
        if (Choosable(hot_)) {
            outcome_ = Outcome::Chosen;
            chosen_ = contents_.items[static_cast<std::size_t>(hot_)].id;
        }
        break;
    case VK_ESCAPE:
        Dismiss();
        break;
    }
}

void PopupWindow::Dismiss()
{
    // A choice already made is not overwritten by a later dismissal.
    if (outcome_ == Outcome::Open)
        outcome_ = Outcome::Dismissed;
}

} // namespace ce::menus
