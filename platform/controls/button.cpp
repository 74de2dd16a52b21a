// The button control: push buttons, check boxes, radio buttons, group boxes.
#include <algorithm>
#include <string>

#include "windows/control_procedure.h"
#include "controls/control_support.h"
#include "controls/parent_colored_paint.h"
#include "controls/system_classes.h"
#include "style/painter.h"
#include "wctext.h"
#include "wingdi.h"

namespace ce::controls {

namespace {

// Implements one window class that acts as push button, check box, radio button or group box,
// depending on the type bits of the window's style. Those bits are read afresh at each use, so a
// style change takes effect without further bookkeeping. Pen, space key and BM_CLICK input all end
// in one activation step, which updates the check of the automatic kinds and then notifies the
// parent. Setters for the check and the pressed look redraw only on a real change, and painting
// draws from that stored state.
enum class ButtonKind { Push, CheckBox, Radio, GroupBox };

// Only the bits under BS_TYPEMASK count, so other style flags cannot change the kind. Type values
// not listed, BS_DEFPUSHBUTTON among them, count as push buttons.
ButtonKind KindOf(DWORD style)
{
    switch (style & BS_TYPEMASK) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
        return ButtonKind::CheckBox;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
        return ButtonKind::Radio;
    case BS_GROUPBOX:
        return ButtonKind::GroupBox;
    default:
        return ButtonKind::Push;
    }
}

// The class is checked before the style because the low style bits mean something else in each
// window class: an edit or static control could carry the same value as BS_AUTORADIOBUTTON.
bool IsAutoRadio(HWND window)
{
    WCHAR name[16] = {};
    GetClassName(window, name, 16);
    return _wcsicmp(name, u"Button") == 0 && (StyleOf(window) & BS_TYPEMASK) == BS_AUTORADIOBUTTON;
}

class Button : public Control {
public:
    explicit Button(HWND window) : Control(window) {}
    static std::unique_ptr<Button> Create(HWND window, const CREATESTRUCT&) { return std::make_unique<Button>(window); }
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

    // The pen, keys, focus and capture (routed by ControlProcedure); a tap
    // that the button takes gives it the focus.
    bool TakesFocusOnPen() const override { return TakesTaps(); }
    void OnPenDown(POINT point) override;
    void OnPenMove(POINT point, bool penDown) override;
    void OnPenUp(POINT point) override;
    void OnCaptureLost() override;
    void OnKeyDown(WPARAM key) override;
    void OnKeyUp(WPARAM key) override;
    void OnFocusChanged(bool focused) override;

    // Messages of its own
    void Paint();
    void Click();
    LRESULT Check() const { return check_; }
    void SetCheck(WPARAM check);
    LRESULT State() const;
    void SetPushed(bool pushed);
    void SetButtonStyle(WPARAM style, bool redraw);
    LRESULT DialogCode() const;

private:
    ButtonKind CurrentKind() const { return KindOf(StyleOf(window_)); }
    // The shared gate for pen, space, BM_CLICK and focus by pen. A group box only frames other
    // controls, so it refuses them even when enabled.
    bool TakesTaps() const { return CurrentKind() != ButtonKind::GroupBox && IsWindowEnabled(window_); }
    void Activate();
    void UncheckGroupSiblings() const;
    void PaintPush(HDC dc, const RECT& client, HBRUSH background) const;
    void PaintMarked(HDC dc, const RECT& client, HBRUSH background) const;
    void PaintGroup(HDC dc, const RECT& client, HBRUSH background) const;
    std::u16string Title() const { return WindowText(window_); }

    UINT check_ = BST_UNCHECKED;
    bool pushed_ = false;   // drawn pressed
    bool tracking_ = false; // the pen went down on the button and is not lifted yet
    // Set only by a space press that this button accepted, so a key-up whose press went to another
    // window does not click.
    bool spaceDown_ = false;
    bool focused_ = false;
};

void Button::Paint()
{
    ButtonKind kind = CurrentKind();
    ParentColoredPaint paint(*this, kind == ButtonKind::Push ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC);
    if (!paint.CanDraw())
        return;
    HDC dc = paint.Dc();
    HBRUSH background = paint.Background();
    RECT client = ClientOf(window_);
    // The font has to be in the context before the painters run, since they measure titles with
    // DT_CALCRECT as well as draw them.
    Selection font(dc, style::FontOr(font_));
    switch (kind) {
    case ButtonKind::Push:
        PaintPush(dc, client, background);
        break;
    case ButtonKind::CheckBox:
    case ButtonKind::Radio:
        PaintMarked(dc, client, background);
        break;
    case ButtonKind::GroupBox:
        PaintGroup(dc, client, background);
        break;
    }
}

void Button::PaintPush(HDC dc, const RECT& client, HBRUSH background) const
{
    bool isDefault = (StyleOf(window_) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
    style::DrawPushButton(dc, client, background, isDefault, pushed_);
    style::UsePushTextColor(dc, pushed_);
    // Comes after UsePushTextColor so that the disabled colour wins.
    if (!IsWindowEnabled(window_))
        SetTextColor(dc, style::DisabledTextColor());
    SetBkMode(dc, TRANSPARENT);
    std::u16string title = Title();
    RECT box = client;
    DrawText(dc, title.c_str(), static_cast<int>(title.size()), &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void Button::PaintMarked(HDC dc, const RECT& client, HBRUSH background) const
{
    if (background != nullptr)
        FillRect(dc, &client, background);
    int markTop = (client.bottom - style::kMarkSide) / 2;
    // A check box passes its whole check value because it may be indeterminate; a radio button is
    // only on or off.
    if (CurrentKind() == ButtonKind::CheckBox)
        style::DrawCheckBox(dc, 0, markTop, check_, pushed_);
    else
        style::DrawRadio(dc, 0, markTop, check_ == BST_CHECKED, pushed_);
    if (!IsWindowEnabled(window_))
        SetTextColor(dc, style::DisabledTextColor());
    SetBkMode(dc, TRANSPARENT);
    std::u16string title = Title();
    RECT box{style::kMarkSide + style::kMarkTextGap, 0, client.right, client.bottom};
    DrawText(dc, title.c_str(), static_cast<int>(title.size()), &box, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    // The focus rectangle hugs the title, not the whole control. DT_CALCRECT measures without
    // drawing, and the height is then centred by hand to match DT_VCENTER above. In a client 20
    // high with text 12 high, the text starts at 4 and the rectangle runs from 3 to 17. Its right
    // edge is held within the client.
    if (focused_ && !title.empty()) {
        RECT extent = box;
        DrawText(dc, title.c_str(), static_cast<int>(title.size()), &extent, DT_LEFT | DT_SINGLELINE | DT_CALCRECT);
        int height = extent.bottom - extent.top;
        RECT focus{box.left - 1, (client.bottom - height) / 2 - 1, std::min<LONG>(extent.right + 1, client.right),
                   (client.bottom - height) / 2 + height + 1};
        DrawFocusRect(dc, &focus);
    }
}

void Button::PaintGroup(HDC dc, const RECT& client, HBRUSH background) const
{
    std::u16string title = Title();
    RECT extent{0, 0, client.right, client.bottom};
    int lineHeight = style::LineHeight(font_);
    if (!title.empty())
        DrawText(dc, title.c_str(), static_cast<int>(title.size()), &extent, DT_LEFT | DT_SINGLELINE | DT_CALCRECT);
    int titleWidth = title.empty() ? 0 : extent.right - extent.left;
    // Half a text line down, so that the frame's top edge meets the title at mid-height.
    int lineY = lineHeight / 2;
    int gapLeft = style::kGroupTitleIndent;
    // Padding counts on both sides of the title. With an indent of 8, a padding of 2 and a title
    // 40 wide, the gap runs from 8 to 52 and the text starts at 10. Without a title both ends are
    // equal and the frame has no gap.
    int gapRight = title.empty() ? gapLeft : gapLeft + titleWidth + 2 * style::kGroupTitlePadding;
    // Only the title's strip is filled: the group box lies under the controls it frames.
    RECT strip{gapLeft, 0, gapRight, lineHeight};
    if (background != nullptr && !title.empty())
        FillRect(dc, &strip, background);
    style::DrawGroupFrame(dc, client, lineY, gapLeft, gapRight);
    if (!IsWindowEnabled(window_))
        SetTextColor(dc, style::DisabledTextColor());
    SetBkMode(dc, TRANSPARENT);
    RECT text{gapLeft + style::kGroupTitlePadding, 0, gapRight, lineHeight};
    DrawText(dc, title.c_str(), static_cast<int>(title.size()), &text, DT_LEFT | DT_SINGLELINE);
}

void Button::OnPenDown(POINT)
{
    if (!TakesTaps())
        return;
    // Capture keeps pen moves and the lift coming here after the pen slides off the button.
    SetCapture(window_);
    tracking_ = true;
    SetPushed(true);
}

void Button::OnPenMove(POINT point, bool)
{
    // Sliding off releases the pressed look and sliding back restores it; the tap stays open until
    // the pen lifts.
    if (tracking_)
        SetPushed(Contains(ClientOf(window_), point));
}

void Button::OnPenUp(POINT point)
{
    if (!tracking_)
        return;
    tracking_ = false;
    // The capture may have passed to another window by now, and that one must keep it.
    if (GetCapture() == window_)
        ReleaseCapture();
    SetPushed(false);
    // Lifting the pen outside the button takes the tap back.
    if (Contains(ClientOf(window_), point))
        Activate();
}

// Drops the tap without activating, so the parent gets no BN_CLICKED.
void Button::OnCaptureLost()
{
    tracking_ = false;
    SetPushed(false);
}

void Button::OnKeyDown(WPARAM key)
{
    if (key != VK_SPACE || !TakesTaps())
        return;
    spaceDown_ = true;
    SetPushed(true);
}

void Button::OnKeyUp(WPARAM key)
{
    if (key != VK_SPACE || !spaceDown_)
        return;
    spaceDown_ = false;
    SetPushed(false);
    Activate();
}

void Button::OnFocusChanged(bool focused)
{
    focused_ = focused;
    if (!focused) {
        // Forgetting the press here means that a later key-up does not activate a button that has
        // lost the focus.
        spaceDown_ = false;
        pushed_ = false;
    }
    Redraw();
}

void Button::Click()
{
    if (TakesTaps())
        Activate();
}

// What a completed tap does: the automatic kinds change their own check,
// then the parent hears of the click.
void Button::Activate()
{
    switch (StyleOf(window_) & BS_TYPEMASK) {
    case BS_AUTOCHECKBOX:
        SetCheck(check_ == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
        break;
    case BS_AUTO3STATE:
        // Cycles unchecked (0), checked (1), indeterminate (2) and back to 0.
        SetCheck((check_ + 1) % 3);
        break;
    case BS_AUTORADIOBUTTON:
        SetCheck(BST_CHECKED);
        UncheckGroupSiblings();
        break;
    }
    NotifyParent(window_, BN_CLICKED);
}

// The group runs from the nearest sibling at or before this one with
// WS_GROUP up to the next sibling with WS_GROUP.
void Button::UncheckGroupSiblings() const
{
    HWND parent = GetParent(window_);
    if (parent == nullptr)
        return;
    HWND start = window_;
    // With siblings A (WS_GROUP), B, C and D (WS_GROUP), a tap on C walks back through B to A. If
    // no sibling has WS_GROUP, the walk ends at the first one.
    for (HWND w = window_; w != nullptr; w = GetWindow(w, GW_HWNDPREV)) {
        start = w;
        if (StyleOf(w) & WS_GROUP)
            break;
    }
    for (HWND w = start; w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
        // The start normally carries WS_GROUP itself, so it must not end its own group. In the
        // example A and B are unchecked, C is skipped and D stops the walk.
        if (w != start && (StyleOf(w) & WS_GROUP))
            break;
        // BM_SETCHECK leads to SetCheck, which notifies nobody, so the siblings send no clicks of
        // their own.
        if (w != window_ && IsAutoRadio(w))
            SendMessage(w, BM_SETCHECK, BST_UNCHECKED, 0);
    }
}

void Button::SetCheck(WPARAM check)
{
    ButtonKind kind = CurrentKind();
    if (kind == ButtonKind::Push || kind == ButtonKind::GroupBox)
        return;
    DWORD type = StyleOf(window_) & BS_TYPEMASK;
    bool threeState = type == BS_3STATE || type == BS_AUTO3STATE;
    // Any value other than BST_UNCHECKED means checked, including BST_INDETERMINATE on a kind with
    // two states.
    UINT value = BST_CHECKED;
    if (check == BST_UNCHECKED)
        value = BST_UNCHECKED;
    else if (check == BST_INDETERMINATE && threeState)
        value = BST_INDETERMINATE;
    if (value != check_) {
        check_ = value;
        Redraw();
    }
}

LRESULT Button::State() const
{
    // The check sits in the low bits with the flags above it: checked (1) with the focus (8) gives
    // 9.
    return static_cast<LRESULT>(Check() | (pushed_ ? BST_PUSHED : 0) | (focused_ ? BST_FOCUS : 0));
}

void Button::SetPushed(bool pushed)
{
    if (pushed == pushed_)
        return;
    pushed_ = pushed;
    Redraw();
}

void Button::SetButtonStyle(WPARAM style, bool redraw)
{
    DWORD current = StyleOf(window_);
    // Only the low word, which holds the button styles, is replaced. The high word keeps window
    // styles such as WS_VISIBLE and WS_GROUP, the latter needed by UncheckGroupSiblings.
    SetWindowLong(window_, GWL_STYLE, static_cast<LONG>((current & ~0xFFFFu) | (style & 0xFFFFu)));
    if (redraw)
        Redraw();
}

// Tells the dialog manager how to treat the button, for example which push button is the default.
// Check boxes have no code of their own and return plain DLGC_BUTTON.
LRESULT Button::DialogCode() const
{
    switch (StyleOf(window_) & BS_TYPEMASK) {
    case BS_PUSHBUTTON:
        return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BS_DEFPUSHBUTTON:
        return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
        return DLGC_BUTTON | DLGC_RADIOBUTTON;
    case BS_GROUPBOX:
        return DLGC_STATIC;
    }
    return DLGC_BUTTON;
}

LRESULT Button::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        Paint();
        return 0;
    case WM_ENABLE:
        Redraw();
        return 0;
    case WM_SETTEXT: {
        // The default procedure stores the text first, because painting reads the title back from
        // the window.
        LRESULT stored = DefWindowProc(window_, message, wParam, lParam);
        Redraw();
        return stored;
    }
    case BM_GETCHECK:
        return Check();
    case BM_SETCHECK:
        SetCheck(wParam);
        return 0;
    case BM_GETSTATE:
        return State();
    case BM_SETSTATE:
        // Changes only the pressed look; the check stays as it is and the parent is not notified.
        SetPushed(wParam != 0);
        return 0;
    case BM_SETSTYLE:
        SetButtonStyle(wParam, LOWORD(lParam) != 0);
        return 0;
    case BM_CLICK:
        Click();
        return 0;
    case WM_GETDLGCODE:
        return DialogCode();
    }
    return DefWindowProc(window_, message, wParam, lParam);
}

} // namespace

LRESULT CALLBACK ButtonProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return ControlProcedure<Button>(window, message, wParam, lParam);
}

} // namespace ce::controls
