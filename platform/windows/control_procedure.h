// What the window procedure of every platform window class does the same
// way (the controls, the pop-up menu, the shell's bars): the window's object
// is made at WM_CREATE and kept in the window's extra bytes, found there for
// each message, and let go at WM_DESTROY; the font, the erase and the pen
// capture are handled once here, and the pen, keys, focus and capture
// messages go to the object's named operations. A class adds its own
// messages.
#pragma once

#include <concepts>
#include <memory>
#include <utility>

#include "windows/points.h"
#include "windows/window_manager.h"
#include "winuser.h"

namespace ce::windows {

// The room a control class asks for in cbWndExtra: its object.
inline constexpr int kControlExtraBytes = sizeof(LONG_PTR);

class Control {
public:
    explicit Control(HWND window) : window_(window) {}
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;
    virtual ~Control() = default;

    HWND Window() const { return window_; }
    HFONT Font() const { return font_; }
    // A new font; the control measures again and, when asked, redraws.
    virtual void SetFont(HFONT font, bool redraw)
    {
        font_ = font;
        if (redraw)
            Redraw();
    }
    void Redraw() const { InvalidateRect(window_, nullptr, TRUE); }
    // The window went (WM_DESTROY); the object lives on until the message
    // that destroyed it has returned, so a call on the stack can still look.
    bool Destroyed() const { return destroyed_; }

    // The pen, keys, focus and capture, in client coordinates and virtual
    // keys. A class overrides what it answers; what it leaves does nothing,
    // as DefWindowProc does, except that a cancelled mode ends the pen's
    // work (OnCaptureLost) and lets the capture go.
    //
    // Whether a pen down or a double tap first gives the control the
    // focus (its focus policy); what the pen does then is the class's own.
    virtual bool TakesFocusOnPen() const { return false; }
    virtual void OnPenDown(POINT) {}                   // WM_LBUTTONDOWN
    virtual void OnPenMove(POINT, bool /*penDown*/) {} // WM_MOUSEMOVE
    virtual void OnPenUp(POINT) {}                     // WM_LBUTTONUP
    virtual void OnDoubleTap(POINT) {}                 // WM_LBUTTONDBLCLK (CS_DBLCLKS classes)
    virtual void OnKeyDown(WPARAM) {}                  // WM_KEYDOWN
    virtual void OnKeyUp(WPARAM) {}                    // WM_KEYUP
    virtual void OnChar(WPARAM) {}                     // WM_CHAR
    virtual void OnFocusChanged(bool /*focused*/) {}   // WM_SETFOCUS, WM_KILLFOCUS
    virtual void OnCaptureLost() {}                    // WM_CAPTURECHANGED
    // WM_CANCELMODE: whatever the pen was doing stops, and the capture goes.
    virtual void OnCancelMode()
    {
        OnCaptureLost();
        if (GetCapture() == window_)
            ReleaseCapture();
    }

protected:
    HWND window_;
    HFONT font_ = nullptr;

private:
    friend class MessageScope;

    int depth_ = 0; // messages of this control on the stack
    bool destroyed_ = false;
};

// One message of the control on the stack: when the last of them returns
// after the window went, the object goes.
class MessageScope {
public:
    explicit MessageScope(Control& control) : control_(control) { ++control_.depth_; }
    MessageScope(const MessageScope&) = delete;
    MessageScope& operator=(const MessageScope&) = delete;
    ~MessageScope()
    {
        if (--control_.depth_ == 0 && control_.destroyed_)
            std::unique_ptr<Control> gone(&control_);
    }
    // WM_DESTROY: the object outlives the window only while its messages run.
    void WindowGone() { control_.destroyed_ = true; }

private:
    Control& control_;
};

// Taken before a call that may destroy the control's window (a notification,
// a colour question, a focus change): Gone() tells afterwards whether it did.
// The control's object outlives its window while any of its messages runs,
// so the guard can always ask it.
class AliveGuard {
public:
    explicit AliveGuard(const Control& control) : control_(control) {}
    bool Gone() const { return control_.Destroyed(); }

private:
    const Control& control_;
};

namespace detail {

// Read in place on every message; null when the window or its slot is not
// there.
inline Control* ControlOf(HWND window)
{
    LONG_PTR value = 0;
    ReadWindowExtra(window, 0, value);
    return reinterpret_cast<Control*>(value);
}

// The focus a pen down gives by the control's policy; false when the
// control went away while the focus changed hands.
inline bool FocusForPen(const Control& control)
{
    HWND window = control.Window();
    if (!control.TakesFocusOnPen() || GetFocus() == window)
        return true;
    AliveGuard guard(control);
    SetFocus(window);
    return !guard.Gone();
}

} // namespace detail

namespace detail {

// The messages every control class answers the same way, and the rest of
// the class's own below WM_USER; out of line, so that the messages from
// WM_USER up set up no frame for them.
template <typename T>
[[gnu::noinline]] LRESULT SharedMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CREATE) {
        auto create = reinterpret_cast<const CREATESTRUCT*>(lParam);
        std::unique_ptr<T> made = create ? T::Create(window, *create) : nullptr;
        if (!made)
            return -1;
        // The window's extra bytes own the object from here to WM_DESTROY.
        std::unique_ptr<Control> replaced(ControlOf(window));
        SetWindowLongPtr(window, 0, reinterpret_cast<LONG_PTR>(static_cast<Control*>(made.release())));
        return 0;
    }
    Control* base = ControlOf(window);
    if (base == nullptr)
        return DefWindowProc(window, message, wParam, lParam);
    auto* control = static_cast<T*>(base);
    MessageScope scope(*base);
    switch (message) {
    case WM_DESTROY:
        if (GetCapture() == window)
            ReleaseCapture();
        scope.WindowGone();
        SetWindowLongPtr(window, 0, 0);
        return 0;
    case WM_ERASEBKGND:
        return 1; // the paint fills
    case WM_SETFONT:
        control->SetFont(reinterpret_cast<HFONT>(wParam), LOWORD(lParam) != 0);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(control->Font());
    case WM_LBUTTONDOWN:
        if (FocusForPen(*base))
            base->OnPenDown(PointFrom(lParam));
        return 0;
    case WM_MOUSEMOVE:
        base->OnPenMove(PointFrom(lParam), (wParam & MK_LBUTTON) != 0);
        return 0;
    case WM_LBUTTONUP:
        base->OnPenUp(PointFrom(lParam));
        return 0;
    case WM_LBUTTONDBLCLK:
        if (FocusForPen(*base))
            base->OnDoubleTap(PointFrom(lParam));
        return 0;
    case WM_KEYDOWN:
        base->OnKeyDown(wParam);
        return 0;
    case WM_KEYUP:
        base->OnKeyUp(wParam);
        return 0;
    case WM_CHAR:
        base->OnChar(wParam);
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        base->OnFocusChanged(message == WM_SETFOCUS);
        return 0;
    case WM_CAPTURECHANGED:
        base->OnCaptureLost();
        return 0;
    case WM_CANCELMODE:
        base->OnCancelMode();
        return 0;
    }
    return control->Handle(message, wParam, lParam);
}

} // namespace detail

// The window procedure of a control class T, which provides
//   static std::unique_ptr<T> Create(HWND window, const CREATESTRUCT& create); // null refuses
//   LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
// and overrides the operations of Control it answers; it may provide
//   bool AnswerAtOnce(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& answer);
// for the messages it answers without calling out (true when it did). Handle gets every
// other message and ends in DefWindowProc for what it does not answer.
// Inline in each class's procedure, so that its messages take no further call.
template <typename T>
[[gnu::always_inline]] inline LRESULT CALLBACK ControlProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The class's own messages (a list's rows, a tab's items) go straight
    // to its object: none of the shared ones is among them.
    if (message >= WM_USER) {
        if (Control* base = detail::ControlOf(window)) {
            // An answer that calls nothing out cannot see the window go, so
            // it needs no scope.
            if constexpr (requires(T & control, LRESULT & answer) {
                              {
                                  control.AnswerAtOnce(message, wParam, lParam, answer)
                                  } -> std::same_as<bool>;
                          }) {
                LRESULT answer;
                if (static_cast<T*>(base)->AnswerAtOnce(message, wParam, lParam, answer))
                    return answer;
            }
            MessageScope scope(*base);
            return static_cast<T*>(base)->Handle(message, wParam, lParam);
        }
    }
    return detail::SharedMessage<T>(window, message, wParam, lParam);
}

} // namespace ce::windows
