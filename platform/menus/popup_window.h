// The window of an open pop-up menu: its items laid out one below the other,
// the item under the pen highlighted, a tap on an enabled item chosen and a
// tap outside dismissing it. Keys work it as on a desktop: Up and Down move
// the highlight, Enter chooses, Escape dismisses. It keeps a copy of the
// items it shows, so the menu may change or go while it is open.
#pragma once

#include <memory>
#include <vector>

#include "menus/menu_table.h"
#include "windows/control_procedure.h"
#include "winuser.h"

namespace ce::menus {

// The class name that menus have on the platform.
inline constexpr char16_t kPopupClass[] = u"#32768";
LRESULT CALLBACK PopupProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Where a pop-up of this size goes for the point and TPM_* alignment flags:
// kept on the screen by shifting it left or up.
RECT PlacePopup(SIZE size, POINT at, UINT flags);

class PopupWindow : public windows::Control {
public:
    enum class Outcome { Open, Dismissed, Chosen };

    // What CreateWindowEx hands the pop-up's window: the items, laid out.
    struct Contents {
        std::vector<MenuItem> items;
        std::vector<RECT> rects; // client coordinates, one per item
        SIZE size{};
    };
    static Contents Lay(std::vector<MenuItem> items);
    static std::unique_ptr<PopupWindow> Create(HWND window, const CREATESTRUCT& create);
    PopupWindow(HWND window, Contents contents);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

    Outcome State() const { return outcome_; }
    UINT Chosen() const { return chosen_; }
    void Dismiss();
    void KeyDown(UINT key);
    // Highlights the first item that can be chosen, as a menu opened from
    // the keyboard starts.
    void HighlightFirst();

    // The pen (routed by ControlProcedure); a cancelled mode dismisses.
    void OnPenDown(POINT point) override;
    void OnPenMove(POINT point, bool penDown) override;
    void OnPenUp(POINT point) override;
    void OnCancelMode() override { Dismiss(); }

private:
    void Paint();
    int ItemAt(POINT point) const;
    bool Choosable(int index) const;
    void SetHot(int index);
    // The next item that can be chosen from `from` on, a step at a time
    // round the ends; -1 when none can.
    int NextChoosable(int from, int step) const;

    Contents contents_;
    int hot_ = -1;     // highlighted item
    int pressed_ = -1; // item the pen went down on
    Outcome outcome_ = Outcome::Open;
    UINT chosen_ = 0;
};

// An open pop-up's window, destroyed when this goes. The window's extra
// bytes own the pop-up itself, so Object() is null once the window is gone.
class OpenPopup {
public:
    // Shows the pop-up without taking the foreground; Window() is null when
    // it cannot.
    OpenPopup(std::vector<MenuItem> items, POINT at, UINT flags);
    ~OpenPopup();
    OpenPopup(const OpenPopup&) = delete;
    OpenPopup& operator=(const OpenPopup&) = delete;

    HWND Window() const { return window_; }
    PopupWindow* Object() const;

private:
    HWND window_ = nullptr;
};

} // namespace ce::menus
