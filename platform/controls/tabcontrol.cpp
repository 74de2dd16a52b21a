// The tab control as a Pocket PC shows it at the bottom of a page: a row of
// tabs hanging from the control's top edge, the selected one white and open
// to the page above, the others grey behind a line.
#include <algorithm>
#include <string>
#include <vector>

#include "controls/common_controls.h"
#include "windows/control_procedure.h"
#include "windows/dialog_manager.h"
#include "controls/control_support.h"
#include "style/painter.h"
#include "wingdi.h"

namespace ce::controls {

namespace {

using namespace style;

// Keeps a row of tabs with at most one selected, draws them and tells the parent when the user
// picks one. Handle turns the TCM_ messages into calls that read or change tabs_ and selected_.
// Pen and keys meet in ChooseByPen, which notifies the parent, while Select changes the choice
// silently. No rectangles are stored: painting, hit testing and TabRect each call Layout, so they
// agree on where a tab is. selected_ is -1 or a valid index, and inserting or deleting tabs must
// keep it so.
struct Tab {
    std::u16string text;
    // Kept, like param and state, for the caller to read back through Get; painting uses only the
    // text.
    int image = -1;
    LPARAM param = 0;
    DWORD state = 0;
};

class TabControl : public Control {
public:
    explicit TabControl(HWND window) : Control(window) { Measure(); }
    static std::unique_ptr<TabControl> Create(HWND window, const CREATESTRUCT&)
    {
        return std::make_unique<TabControl>(window);
    }
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

    // The pen and keys (routed by ControlProcedure); a tap takes the focus
    // unless the style says never.
    bool TakesFocusOnPen() const override { return !(StyleOf(window_) & TCS_FOCUSNEVER); }
    void OnPenDown(POINT point) override;
    void OnDoubleTap(POINT point) override { OnPenDown(point); } // a quick second tap is a tap too
    void OnKeyDown(WPARAM key) override;

    // Window messages
    void Paint();
    void SetFont(HFONT font, bool redraw) override;

    // Tabs
    LRESULT Count() const { return static_cast<LRESULT>(tabs_.size()); }
    LRESULT Insert(int at, const TCITEM* item);
    LRESULT Set(int index, const TCITEM* item);
    LRESULT Get(int index, TCITEM* item) const;
    LRESULT Delete(int index);
    LRESULT DeleteAll();
    LRESULT Selected() const { return selected_; }
    LRESULT Select(int index);
    LRESULT TabRect(int index, RECT* rect) const;
    LRESULT HitTest(TCHITTESTINFO* info) const;

private:
    bool Has(int index) const { return index >= 0 && index < static_cast<int>(tabs_.size()); }
    std::vector<RECT> Layout() const;
    int TabAt(POINT point) const;
    void ChooseByPen(int index);
    void Measure();

    std::vector<Tab> tabs_;
    // -1 when no tab is selected, as in an empty control or after the selected tab was deleted.
    int selected_ = -1;
    int tabHeight_ = 1;
};

void TabControl::Measure()
{
    // The height depends on the font alone, so it is worked out at construction and again in
    // SetFont, not at each layout.
    tabHeight_ = std::max(1, style::LineHeight(font_) + kTabPadding);
}

// Each tab is as wide as its text, spaces included, left to right from x 0.
std::vector<RECT> TabControl::Layout() const
{
    std::vector<RECT> rects;
    rects.reserve(tabs_.size());
    // A memory DC is enough for measuring, so Layout also works outside painting. It needs the
    // same font as Paint, or the text would not fit its tab.
    OwnedDC dc(CreateCompatibleDC(nullptr));
    Selection font(dc.Get(), style::FontOr(font_));
    // Cut to the client's height so that the bottom line stays visible: a tab height of 24 in a
    // client 20 high gives 20. It never falls below 1.
    int height = std::min<int>(tabHeight_, std::max<LONG>(1, ClientOf(window_).bottom));
    int left = 0;
    for (const Tab& tab : tabs_) {
        SIZE extent{};
        if (!tab.text.empty())
            GetTextExtentPoint32(dc.Get(), tab.text.data(), static_cast<int>(tab.text.size()), &extent);
        // A tab without text is as wide as its two margins.
        int width = static_cast<int>(extent.cx) + 2 * kTabTextMargin;
        rects.push_back(RECT{left, 0, left + width, height});
        left += width;
    }
    return rects;
}

int TabControl::TabAt(POINT point) const
{
    // The index of a rectangle is the index of its tab, since Layout adds one for every tab in
    // order.
    std::vector<RECT> rects = Layout();
    for (std::size_t i = 0; i < rects.size(); ++i)
        if (Contains(rects[i], point))
            return static_cast<int>(i);
    return -1;
}

void TabControl::Paint()
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window_, &paint);
    if (dc != nullptr) {
        Selection font(dc, style::FontOr(font_));
        SetBkMode(dc, TRANSPARENT);
        RECT client = ClientOf(window_);
        FillRect(dc, &client, GetSysColorBrush(WindowFace()));
        HBRUSH line = GetSysColorBrush(Line());
        // The page's lower edge runs along the top, broken only by the selected tab.
        RECT edge{0, 0, client.right, 1};
        // Drawn before the tabs, because the selected tab's face has to cover its part of this
        // line.
        FillRect(dc, &edge, line);
        std::vector<RECT> rects = Layout();
        for (std::size_t i = 0; i < rects.size(); ++i) {
            const RECT& box = rects[i];
            bool selected = static_cast<int>(i) == selected_;
            // The selected face starts at y 0 and wipes out the line above it; the others start at
            // 1 and leave it.
            RECT face{box.left, selected ? 0 : 1, box.right, box.bottom};
            FillRect(dc, &face, GetSysColorBrush(TabFace(selected)));
            RECT left{box.left, 0, box.left + 1, box.bottom};
            RECT right{box.right - 1, 0, box.right, box.bottom};
            RECT bottom{box.left, box.bottom - 1, box.right, box.bottom};
            // The lines go over the face, so they must follow it. Each tab draws both its sides:
            // with tabs at 0 to 40 and 40 to 90, the lines at x 39 and 40 make a border two pixels
            // wide.
            FillRect(dc, &left, line);
            FillRect(dc, &right, line);
            FillRect(dc, &bottom, line);
            SetTextColor(dc, GetSysColor(ButtonText()));
            const Tab& tab = tabs_[i];
            RECT text{box.left + kTabTextMargin, 1, box.right - kTabTextMargin, box.bottom - 1};
            DrawText(dc, tab.text.c_str(), static_cast<int>(tab.text.size()), &text,
                     DT_SINGLELINE | DT_NOPREFIX | DT_CENTER | DT_VCENTER);
        }
    }
    EndPaint(window_, &paint);
}

void TabControl::OnPenDown(POINT point)
{
    int index = TabAt(point);
    if (index >= 0)
        ChooseByPen(index);
}

// Left and Right step to the neighbouring tab and stop at the ends; Ctrl+Tab
// and Ctrl+Shift+Tab (which the dialog hands on from any of its controls)
// step round. Either way the parent hears what a tap tells it.
void TabControl::OnKeyDown(WPARAM key)
{
    int count = static_cast<int>(tabs_.size());
    if (count == 0)
        return;
    // A key that is not handled leaves next equal to selected_, and nothing happens.
    int next = selected_;
    // With nothing selected, both keys lead to tab 0: Right gives -1 + 1, and Left gives -2, which
    // is clamped to 0.
    if (key == VK_LEFT || key == VK_RIGHT)
        next = std::clamp(selected_ + (key == VK_RIGHT ? 1 : -1), 0, count - 1);
    else if (ce::windows::IsPageStepKey(key)) {
        bool back = key == VK_PRIOR || (key == VK_TAB && GetKeyState(VK_SHIFT) < 0);
        // Stepping back adds count - 1 to avoid a negative remainder: of 4 tabs, back from 0 is (0
        // + 3) % 4 = 3, and forward from 3 is (3 + 1) % 4 = 0. With nothing selected, the step
        // enters at the last or the first tab.
        if (selected_ < 0)
            next = back ? count - 1 : 0;
        else
            next = (selected_ + (back ? count - 1 : 1)) % count;
    }
    // Unlike a tap on the selected tab, a key that leads nowhere new sends no notification.
    if (next != selected_)
        ChooseByPen(next);
}

// The parent hears before and after, even when the tab was already chosen,
// and may refuse the change.
void TabControl::ChooseByPen(int index)
{
    AliveGuard guard(*this);
    NMHDR header{};
    if (SendNotify(window_, header, TCN_SELCHANGING) != 0)
        return;
    // While it handled TCN_SELCHANGING the parent may have destroyed the control or deleted tabs,
    // so both are checked before any member is changed.
    if (guard.Gone() || !Has(index))
        return;
    if (index != selected_) {
        // Set before TCN_SELCHANGE goes out, so that a parent asking for the current tab in its
        // handler gets the new one.
        selected_ = index;
        Redraw();
    }
    NMHDR after{};
    // Nothing may touch the members after this call, as the parent may destroy the control while
    // handling it.
    SendNotify(window_, after, TCN_SELCHANGE);
}

void TabControl::SetFont(HFONT font, bool redraw)
{
    font_ = font;
    // Done even without a redraw, since hit tests and TabRect use the height too.
    Measure();
    if (redraw)
        Redraw();
}

LRESULT TabControl::Insert(int at, const TCITEM* item)
{
    if (item == nullptr || at < 0)
        return -1;
    Tab tab;
    if ((item->mask & TCIF_TEXT) && item->pszText != nullptr)
        tab.text = item->pszText;
    if (item->mask & TCIF_IMAGE)
        tab.image = item->iImage;
    if (item->mask & TCIF_PARAM)
        tab.param = item->lParam;
    if (item->mask & TCIF_STATE)
        tab.state = item->dwState & item->dwStateMask;
    // An index past the end appends: with 3 tabs, 10 becomes 3.
    int index = std::min(at, static_cast<int>(tabs_.size()));
    tabs_.insert(tabs_.begin() + index, std::move(tab));
    // The selection stays on the same tab: with tab 1 selected, an insertion at 1 moves it to 2.
    // The parent is not notified of either change.
    if (selected_ < 0)
        selected_ = 0; // the first tab is chosen as it arrives
    else if (index <= selected_)
        ++selected_;
    Redraw();
    return index;
}

LRESULT TabControl::Set(int index, const TCITEM* item)
{
    if (item == nullptr || !Has(index))
        return FALSE;
    Tab& tab = tabs_[static_cast<std::size_t>(index)];
    // A null text empties the tab's text.
    if (item->mask & TCIF_TEXT)
        tab.text = item->pszText ? std::u16string(item->pszText) : std::u16string();
    if (item->mask & TCIF_IMAGE)
        tab.image = item->iImage;
    if (item->mask & TCIF_PARAM)
        tab.param = item->lParam;
    // Only the masked bits change: state 0x3 with mask 0x1 and new state 0 becomes 0x2.
    if (item->mask & TCIF_STATE)
        tab.state = (tab.state & ~item->dwStateMask) | (item->dwState & item->dwStateMask);
    Redraw();
    return TRUE;
}

LRESULT TabControl::Get(int index, TCITEM* item) const
{
    if (item == nullptr || !Has(index))
        return FALSE;
    const Tab& tab = tabs_[static_cast<std::size_t>(index)];
    if (item->mask & TCIF_TEXT)
        CopyText(tab.text, item->pszText, item->cchTextMax);
    if (item->mask & TCIF_IMAGE)
        item->iImage = tab.image;
    if (item->mask & TCIF_PARAM)
        item->lParam = tab.param;
    if (item->mask & TCIF_STATE)
        item->dwState = tab.state & item->dwStateMask;
    return TRUE;
}

LRESULT TabControl::Delete(int index)
{
    if (!Has(index))
        return FALSE;
    tabs_.erase(tabs_.begin() + index);
    // Deleting the selected tab selects no other in its place. Deleting an earlier one shifts the
    // index: with 2 selected, deleting tab 0 leaves 1.
    if (index == selected_)
        selected_ = -1;
    else if (index < selected_)
        --selected_;
    Redraw();
    return TRUE;
}

LRESULT TabControl::DeleteAll()
{
    tabs_.clear();
    selected_ = -1;
    Redraw();
    return TRUE;
}

LRESULT TabControl::Select(int index)
{
    if (!Has(index))
        return -1;
    // Returns the earlier selection, which is -1 if there was none, the same value as for a bad
    // index.
    int previous = std::exchange(selected_, index);
    if (previous != index)
        Redraw();
    return previous;
}

LRESULT TabControl::TabRect(int index, RECT* rect) const
{
    // Has must pass first, since its range is also that of the rectangles indexed below.
    if (rect == nullptr || !Has(index))
        return FALSE;
    *rect = Layout()[static_cast<std::size_t>(index)];
    return TRUE;
}

LRESULT TabControl::HitTest(TCHITTESTINFO* info) const
{
    if (info == nullptr)
        return -1;
    int index = TabAt(info->pt);
    // The whole tab counts as its label, margins included.
    info->flags = index >= 0 ? TCHT_ONITEMLABEL : TCHT_NOWHERE;
    return index;
}

LRESULT TabControl::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Converted once for all the messages that carry a tab index in wParam; the others ignore it.
    const int index = static_cast<int>(wParam);
    switch (message) {
    case WM_PAINT:
        Paint();
        return 0;
    // Layout reads the client size each time, so a new size needs only a repaint.
    case WM_SIZE:
    case WM_STYLECHANGED:
        Redraw();
        return 0;
    // DLGC_WANTARROWS keeps a dialog from using the arrow keys to move the focus, so they reach
    // OnKeyDown.
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | windows::kDlgcStepsPages;
    case TCM_GETITEMCOUNT:
        return Count();
    case TCM_INSERTITEMW:
        return Insert(index, reinterpret_cast<const TCITEM*>(lParam));
    case TCM_SETITEMW:
        return Set(index, reinterpret_cast<const TCITEM*>(lParam));
    case TCM_GETITEMW:
        return Get(index, reinterpret_cast<TCITEM*>(lParam));
    case TCM_DELETEITEM:
        return Delete(index);
    case TCM_DELETEALLITEMS:
        return DeleteAll();
    // Focus and selection are one index here, so both pairs of messages read and set selected_.
    case TCM_GETCURSEL:
    case TCM_GETCURFOCUS:
        return Selected();
    case TCM_SETCURSEL:
    case TCM_SETCURFOCUS:
        return Select(index);
    case TCM_GETITEMRECT:
        return TabRect(index, reinterpret_cast<RECT*>(lParam));
    case TCM_HITTEST:
        return HitTest(reinterpret_cast<TCHITTESTINFO*>(lParam));
    // Layout never wraps, so there is one row however many tabs there are.
    case TCM_GETROWCOUNT:
        return 1;
    }
    return DefWindowProc(window_, message, wParam, lParam);
}

} // namespace

LRESULT CALLBACK TabControlProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return ControlProcedure<TabControl>(window, message, wParam, lParam);
}

} // namespace ce::controls
