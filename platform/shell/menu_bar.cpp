// The menu bar along the bottom of the screen and SHCreateMenuBar. The bar
// is a top-level window owned by the window it serves; it watches that
// window and goes when it goes.
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "aygshell.h"
#include "drawing/gdi_guard.h"
#include "menus/menu_table.h"
#include "resources/find.h"
#include "shell/init_dialog.h"
#include "shell/menu_bar.h"
#include "shell/menu_bar_resource.h"
#include "shell/navigation_bar.h"
#include "shell/shell_state.h"
#include "style/painter.h"
#include "windows/control_procedure.h"
#include "windows/points.h"
#include "wingdi.h"
#include "winresource.h"
#include "winuser_menus.h"

namespace ce::shell {

namespace {

// SHCreateMenuBar accepts this size as well as the host's own sizeof, which differs where handles
// and pointers are wider than 32 bits.
constexpr DWORD kDeviceRecordSize = 36; // SHMENUBARINFO on the 32-bit device

// A button from the resource with its loaded label; the rectangle stays empty until the MenuBar
// constructor lays the buttons out.
struct Button {
    MenuBarButton source;
    std::u16string label;
    RECT rect{}; // client coordinates
};

// Sent by OpenMenuBarByKeyboard: the bar presses its first button, inside
// its own procedure, so the bar outlives a menu loop that takes it away.
constexpr UINT kPressFirst = WM_USER + 1;

// What SHCreateMenuBar hands the bar's window at its creation.
struct Contents {
    menus::OwnedMenu menu;
    std::vector<Button> buttons;
};

// Owns the menu and the buttons shown. A press, by pen or keyboard, sets pressed_, repaints, and
// goes through Press, which either sends a command to the parent or opens a pop-up.
class MenuBar : public windows::Control {
public:
    MenuBar(HWND window, HWND parent, Contents contents);
    static std::unique_ptr<MenuBar> Create(HWND window, const CREATESTRUCT& create)
    {
        // Points at a local of SHCreateMenuBar that lasts only as long as that call, so the
        // contents are moved out instead of being kept by pointer. Without creation data no bar is
        // made.
        auto* contents = static_cast<Contents*>(create.lpCreateParams);
        return contents ? std::make_unique<MenuBar>(window, create.hwndParent, std::move(*contents)) : nullptr;
    }
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

private:
    void Paint();
    void OnPenDown(POINT point) override;
    void OnPenUp(POINT point) override;
    bool PressFirst();
    int ButtonAt(POINT point) const;
    void Press(const Button& button);

    HWND parent_;
    menus::OwnedMenu menu_;
    std::vector<Button> buttons_; // the ones shown, left to right
    // An index into buttons_, where unshown buttons are already dropped, so it can differ from the
    // button's place in the resource; -1 when none is pressed.
    int pressed_ = -1;
};

} // namespace

LRESULT CALLBACK MenuBarProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return windows::ControlProcedure<MenuBar>(window, message, wParam, lParam);
}

namespace {

LRESULT MenuBar::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        Paint();
        return 0;
    case kPressFirst:
        // The result travels back through SendMessage to OpenMenuBarByKeyboard.
        return PressFirst() ? TRUE : FALSE;
    }
    return DefWindowProc(window_, message, wParam, lParam);
}

// Measures with the same default font that Paint selects, so the button widths suit the drawn
// labels.
int TextWidth(const std::u16string& text)
{
    std::vector<int> advances = style::Advances(style::FontOr(nullptr), text);
    return std::accumulate(advances.begin(), advances.end(), 0);
}

bool Shown(const Button& button)
{
    // A button is left out when it is hidden or has neither a label nor an image.
    return !(button.source.state & TBSTATE_HIDDEN) && (!button.label.empty() || button.source.image != I_IMAGENONE);
}

MenuBar::MenuBar(HWND window, HWND parent, Contents contents)
    : Control(window), parent_(parent), menu_(std::move(contents.menu))
{
    int x = 0;
    for (Button& button : contents.buttons) {
        if (!Shown(button))
            continue;
        // If the minimum were 40 and the padding 8, labels 20 and 50 wide would give buttons 40
        // and 66 wide, the second spanning x from 40 to 106.
        int width = std::max(style::kMinBarButtonWidth, TextWidth(button.label) + 2 * style::kBarButtonPadding);
        button.rect = RECT{x, 0, x + width, style::kMenuBarHeight};
        x += width;
        buttons_.push_back(std::move(button));
    }
}

// Disabled buttons are found too, so the caller must check the state; -1 means the point is on no
// button.
int MenuBar::ButtonAt(POINT point) const
{
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        if (windows::Contains(buttons_[i].rect, point))
            return static_cast<int>(i);
    return -1;
}

void MenuBar::Paint()
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window_, &paint);
    if (dc != nullptr) {
        RECT client = windows::ClientOf(window_);
        FillRect(dc, &client, GetSysColorBrush(style::MenuBarFace()));
        RECT line{client.left, client.top, client.right, client.top + 1};
        FillRect(dc, &line, GetSysColorBrush(style::Line()));
        gdi::Selection font(dc, style::FontOr(nullptr));
        SetBkMode(dc, TRANSPARENT);
        for (std::size_t i = 0; i < buttons_.size(); ++i) {
            const Button& button = buttons_[i];
            RECT face = button.rect;
            // Starts one pixel lower so that the highlight does not cover the line along the bar's
            // top.
            face.top += 1;
            COLORREF ink = GetSysColor(style::ButtonText());
            if (static_cast<int>(i) == pressed_) {
                style::FillHighlight(dc, face);
                ink = style::HighlightTextColor();
            } else if (!(button.source.state & TBSTATE_ENABLED)) {
                ink = style::DisabledTextColor();
            }
            SetTextColor(dc, ink);
            DrawText(dc, button.label.c_str(), static_cast<int>(button.label.size()), &face,
                     DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
    }
    EndPaint(window_, &paint);
}

void MenuBar::OnPenDown(POINT point)
{
    int index = ButtonAt(point);
    // A tap beside the buttons or on a disabled one leaves pressed_ at -1, which makes the
    // matching pen-up do nothing.
    if (index < 0 || !(buttons_[static_cast<std::size_t>(index)].source.state & TBSTATE_ENABLED))
        return;
    pressed_ = index;
    // With the capture, the pen-up arrives here even when the pen has left the bar.
    SetCapture(window_);
    InvalidateRect(window_, nullptr, FALSE);
}

void MenuBar::OnPenUp(POINT point)
{
    if (pressed_ < 0)
        return;
    // Released before Press, which may open a menu that needs the input itself, and only if the
    // bar still holds it.
    if (GetCapture() == window_)
        ReleaseCapture();
    int index = ButtonAt(point);
    // Lifting the pen anywhere but on the pressed button cancels the press. pressed_ is reset only
    // afterwards, so the button stays highlighted while its menu is open.
    if (index == pressed_)
        Press(buttons_[static_cast<std::size_t>(index)]);
    pressed_ = -1;
    InvalidateRect(window_, nullptr, FALSE);
}

// The first enabled button, shown pressed while its menu is open, as under
// the pen.
bool MenuBar::PressFirst()
{
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        if (!(buttons_[i].source.state & TBSTATE_ENABLED))
            continue;
        pressed_ = static_cast<int>(i);
        InvalidateRect(window_, nullptr, FALSE);
        Press(buttons_[i]);
        pressed_ = -1;
        // The parent may have destroyed the bar while handling the command, for instance by
        // creating a new one, so the window is checked again.
        if (IsWindow(window_))
            InvalidateRect(window_, nullptr, FALSE);
        // True once an enabled button was found, whatever the press led to.
        return true;
    }
    return false;
}

void MenuBar::Press(const Button& button)
{
    if (!(button.source.style & TBSTYLE_DROPDOWN)) {
        // Sent, not posted, so the parent's handler has finished by the time this returns.
        SendMessage(parent_, WM_COMMAND, MAKEWPARAM(button.source.command, 0), reinterpret_cast<LPARAM>(window_));
        return;
    }
    HMENU popup = GetSubMenu(menu_.Get(), button.source.popupIndex);
    if (popup == nullptr)
        return;
    // The pop-up stands on the button: its bottom-left at the button's top-left.
    POINT corner{button.rect.left, button.rect.top};
    ClientToScreen(window_, &corner);
    // The parent owns the pop-up, so the chosen item's command goes to it and not to the bar.
    TrackPopupMenuEx(popup, TPM_LEFTALIGN | TPM_BOTTOMALIGN, corner.x, corner.y, parent_, nullptr);
}

// Sets the error and gives false, so that a failing check can do both in one return statement.
bool Refuse(DWORD error)
{
    SetLastError(error);
    return false;
}

// The buttons and menu the resource names; false when either is missing or
// a drop-down button names a pop-up the menu lacks.
bool ReadBar(const SHMENUBARINFO& info, menus::OwnedMenu& menu, std::vector<Button>& buttons)
{
    auto bytes = resources::Find(info.hInstRes, MAKEINTRESOURCE(info.nToolBarId), RT_RCDATA);
    if (bytes.empty())
        return false;
    auto resource = ReadMenuBarResource(bytes);
    if (!resource)
        return Refuse(ERROR_INVALID_DATA);
    // Loaded before the buttons because each drop-down's pop-up index is checked against it. On
    // failure the outputs may be partly filled, and the caller discards them.
    menu = menus::OwnedMenu(LoadMenu(info.hInstRes, MAKEINTRESOURCE(resource->menuId)));
    if (!menu)
        return false;
    for (const MenuBarButton& source : resource->buttons) {
        if ((source.style & TBSTYLE_DROPDOWN) && GetSubMenu(menu.Get(), source.popupIndex) == nullptr)
            return Refuse(ERROR_INVALID_DATA);
        // Holds up to 255 units and a terminating null; a label id of 0 leaves it empty.
        WCHAR label[256] = {};
        if (source.labelId != 0)
            LoadString(info.hInstRes, source.labelId, label, 256);
        buttons.push_back(Button{source, label, RECT{}});
    }
    return true;
}

} // namespace

bool OpenMenuBarByKeyboard(HWND window)
{
    HWND bar = MenuBarOf(window);
    return bar != nullptr && SendMessage(bar, kPressFirst, 0, 0) != FALSE;
}

} // namespace ce::shell

BOOL SHCreateMenuBar(SHMENUBARINFO* info)
{
    using namespace ce::shell;
    if (info == nullptr || (info->cbSize != kDeviceRecordSize && info->cbSize != sizeof(SHMENUBARINFO)) ||
        !IsWindow(info->hwndParent)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Contents contents;
    // SHCMBF_EMPTYBAR skips the resource entirely and yields a bar without buttons or menu.
    if (!(info->dwFlags & SHCMBF_EMPTYBAR) && !ReadBar(*info, contents.menu, contents.buttons))
        return FALSE;

    // Looked up before the new bar exists, so that it can only be the old one.
    HWND previous = MenuBarOf(info->hwndParent);
    HWND window = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kMenuBarClass, u"", WS_POPUP, 0,
                                 ce::style::kScreenHeight - ce::style::kMenuBarHeight, ce::style::kScreenWidth,
                                 ce::style::kMenuBarHeight, info->hwndParent, nullptr, info->hInstRes, &contents);
    // The previous bar has not been touched yet, so a failure leaves the window with the one it
    // had.
    if (window == nullptr)
        return FALSE;
    if (!(info->dwFlags & SHCMBF_HIDDEN))
        ShowWindow(window, SW_SHOWNA);

    // The old bar goes only once its replacement exists.
    if (previous != nullptr)
        DestroyWindow(previous);
    // Runs after the exchange because the fit can depend on whether the dialog has a menu bar now.
    FitDialog(info->hwndParent);
    ShowNavigationBar();
    info->hwndMB = window;
    return TRUE;
}
