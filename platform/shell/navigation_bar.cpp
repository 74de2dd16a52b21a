#include "shell/navigation_bar.h"

#include <memory>
#include <string>

#include "aygshell.h"
#include "drawing/gdi_guard.h"
#include "shell/shell_state.h"
#include "style/painter.h"
#include "windows/control_procedure.h"
#include "windows/points.h"
#include "windows/program_close.h"
#include "windows/window_queries.h"
#include "wingdi.h"

namespace ce::shell {

namespace {

// Posted by the window manager's observer; the bar looks again when it comes.
constexpr UINT kLookAgain = WM_USER + 1;

BOOL DeleteFont(HFONT font)
{
    return DeleteObject(font);
}

// A caption with a system menu has a close box where the Done button goes.
bool HasCloseBox(HWND window)
{
    auto style = static_cast<DWORD>(GetWindowLong(window, GWL_STYLE));
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so both must be set; a plain nonzero test
    // would take a window with just a border for one with a caption.
    return (style & WS_CAPTION) == WS_CAPTION && (style & WS_SYSMENU);
}

// The close box's X: the handheld's X minimises the program's main window,
// which ends a program that ends on minimising; any other window is asked
// to close, so a dialog hears IDCANCEL.
void CloseFromBar(HWND subject)
{
    if (subject == windows::ProgramMainWindow())
        ShowWindow(subject, SW_MINIMIZE);
    else
        SendMessage(subject, WM_SYSCOMMAND, SC_CLOSE, 0);
}

// The foreground window, or the topmost visible application window when
// the foreground is one of the shell's own.
HWND ActiveApplicationWindow()
{
    HWND foreground = GetForegroundWindow();
    if (foreground != nullptr && !IsShellWindow(foreground) && IsWindowVisible(foreground))
        return foreground;
    for (HWND top : windows::TopLevelWindowHandles())
        if (!windows::IsDestroyed(top) && (windows::Style(top) & WS_VISIBLE) && !IsShellWindow(top))
            return top;
    return nullptr;
}

class NavigationBar : public windows::Control {
public:
    explicit NavigationBar(HWND window) : Control(window) {}
    static std::unique_ptr<NavigationBar> Create(HWND window, const CREATESTRUCT&)
    {
        return std::make_unique<NavigationBar>(window);
    }
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void Refresh();
    HWND Subject() const { return subject_; }

private:
    struct View {
        HWND subject = nullptr;
        std::u16string caption;
        bool done = false;
        bool close = false; // a close box instead of Done
        bool HasButton() const { return done || close; }
        bool operator==(const View&) const = default;
    };
    static View Look();
    HFONT BoldFont();
    void Paint();
    void OnPenDown(POINT point) override;
    void OnPenUp(POINT point) override;

    HWND subject_ = nullptr;
    View shown_;
    // Set by a pen-down on the button and cleared by the next pen-up, wherever that lands.
    bool pressed_ = false;
    gdi::Owned<HFONT, &DeleteFont> bold_;
};

// The process's bar: a top-level window of the bar's class, made once and
// found by its class.
HWND BarWindow()
{
    for (HWND top : windows::TopLevelWindowHandles())
        if (!windows::IsDestroyed(top) && windows::ClassName(top) == kNavigationBarClass)
            return top;
    return nullptr;
}

NavigationBar* BarOf(HWND window)
{
    return window ? static_cast<NavigationBar*>(windows::detail::ControlOf(window)) : nullptr;
}

} // namespace

LRESULT CALLBACK NavigationBarProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return windows::ControlProcedure<NavigationBar>(window, message, wParam, lParam);
}

namespace {

LRESULT NavigationBar::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        Paint();
        return 0;
    case kLookAgain:
        Refresh();
        return 0;
    }
    return DefWindowProc(window_, message, wParam, lParam);
}

NavigationBar::View NavigationBar::Look()
{
    View view;
    view.subject = ActiveApplicationWindow();
    // With no application window the view stays at its defaults, an empty caption and no button.
    if (view.subject == nullptr)
        return view;
    // Captions are cut to 255 characters plus the terminator; the zeroed buffer reads as empty if
    // the call writes nothing.
    WCHAR caption[256] = {};
    GetWindowText(view.subject, caption, 256);
    view.caption = caption;
    auto flags = InitFlagsOf(view.subject);
    view.done = flags && (*flags & SHIDIF_DONEBUTTON);
    // Done wins over the close box, so the two flags are not both true.
    view.close = !view.done && HasCloseBox(view.subject);
    return view;
}

// Makes the process's bar when it has none.
HWND EnsureBar()
{
    if (HWND bar = BarWindow())
        return bar;
    HWND bar =
        CreateWindowEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kNavigationBarClass, u"", WS_POPUP, 0, 0,
                       style::kScreenWidth, style::kNavigationBarHeight, nullptr, nullptr, nullptr, nullptr);
    if (bar == nullptr)
        return nullptr;
    ShowWindow(bar, SW_SHOWNA);
    return bar;
}

void NavigationBar::Refresh()
{
    View now = Look();
    subject_ = now.subject;
    if (now == shown_)
        return;
    shown_ = std::move(now);
    // No erase is needed, since Paint fills the whole client area itself.
    InvalidateRect(window_, nullptr, FALSE);
}

HFONT NavigationBar::BoldFont()
{
    if (!bold_) {
        LOGFONT bold{};
        GetObject(style::FontOr(nullptr), sizeof bold, &bold);
        bold.lfWeight = FW_BOLD;
        bold_.Reset(CreateFontIndirect(&bold));
    }
    // If no bold font could be made, the system font stands in and the next call tries again.
    return style::FontOr(bold_.Get());
}

void NavigationBar::Paint()
{
    // Looks again, since a paint may come before the posted kLookAgain; storing the result keeps
    // the pen handlers in step with what is drawn.
    shown_ = Look();
    subject_ = shown_.subject;
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window_, &paint);
    if (dc != nullptr) {
        RECT client = windows::ClientOf(window_);
        FillRect(dc, &client, GetSysColorBrush(style::CaptionFace()));
        gdi::Selection font(dc, BoldFont());
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(style::CaptionText()));
        RECT done = style::DoneButtonRect();
        // With a button the caption ends at its left edge, 240 - 26 - 3 = 211, so the text has 6
        // to 211; a longer caption gets an ellipsis there.
        RECT text{style::kCaptionIndent, 0, shown_.HasButton() ? done.left : client.right, client.bottom};
        DrawText(dc, shown_.caption.c_str(), static_cast<int>(shown_.caption.size()), &text,
                 DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        if (shown_.HasButton())
            style::DrawDoneButton(dc, done, shown_.done ? style::DoneMark::Ok : style::DoneMark::Close, pressed_);
    }
    EndPaint(window_, &paint);
}

void NavigationBar::OnPenDown(POINT point)
{
    Refresh();
    if (!shown_.HasButton() || !windows::Contains(style::DoneButtonRect(), point))
        return;
    pressed_ = true;
    // Capture brings the pen-up here even when the pen lifts outside the bar, so pressed_ gets
    // cleared.
    SetCapture(window_);
    InvalidateRect(window_, nullptr, FALSE);
}

void NavigationBar::OnPenUp(POINT point)
{
    if (!pressed_)
        return;
    // State and capture are put back before the message goes out, because SendMessage runs the
    // subject's own code, which may take long or change windows.
    pressed_ = false;
    if (GetCapture() == window_)
        ReleaseCapture();
    InvalidateRect(window_, nullptr, FALSE);
    HWND subject = shown_.subject;
    // Lifting the pen off the button cancels the tap, and the subject may have been destroyed
    // since the last look.
    if (!IsWindow(subject) || !windows::Contains(style::DoneButtonRect(), point))
        return;
    if (shown_.done)
        SendMessage(subject, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    else if (shown_.close)
        CloseFromBar(subject);
}

} // namespace

HWND ShowNavigationBar()
{
    HWND window = EnsureBar();
    if (NavigationBar* bar = BarOf(window))
        bar->Refresh();
    return window;
}

HWND NavigationBarSubject()
{
    // Answers from the last Refresh or Paint, without looking again.
    NavigationBar* bar = BarOf(BarWindow());
    return bar ? bar->Subject() : nullptr;
}

void NavigationBarLookAgain()
{
    // Posted rather than sent, so Refresh runs from the message queue and not inside the window
    // manager's change.
    if (HWND bar = BarWindow())
        PostMessage(bar, kLookAgain, 0, 0);
}

} // namespace ce::shell
