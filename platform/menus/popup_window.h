// The window of an open pop-up menu: its items laid out one below the other,
// the item under the pen highlighted, a tap on an enabled item chosen and a
// tap outside dismissing it. Keys work it as on a desktop: Up and Down move
// the highlight, Enter chooses, Escape dismisses. It keeps a copy of the
// items it shows, so the menu may change or go while it is open.
#pragma once

#include <memory>
#include <vector>

#include "menus/menu_table.h"
#include "winuser.h"

namespace ce::menus {

// The class name that menus have on the platform.
inline constexpr char16_t kPopupClass[] = u"#32768";
LRESULT CALLBACK PopupProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Where a pop-up of this size goes for the point and TPM_* alignment flags:
// kept on the screen by shifting it left or up.
RECT PlacePopup(SIZE size, POINT at, UINT flags);

class PopupWindow {
public:
    enum class Outcome { Open, Dismissed, Chosen };

    // Shows the pop-up without taking the foreground; null when it cannot.
    static std::unique_ptr<PopupWindow> Open(std::vector<MenuItem> items, POINT at, UINT flags);
    ~PopupWindow();
    PopupWindow(const PopupWindow&) = delete;
    PopupWindow& operator=(const PopupWindow&) = delete;

    HWND Handle() const { return window_; }
    Outcome State() const { return outcome_; }
    UINT Chosen() const { return chosen_; }
    void Dismiss();

    // Window message handlers.
    void Paint();
    void PenDown(POINT point);
    void PenMove(POINT point);
    void PenUp(POINT point);
    void KeyDown(UINT key);
    void Destroyed();
    // Highlights the first item that can be chosen, as a menu opened from
    // the keyboard starts.
    void HighlightFirst();

private:
    explicit PopupWindow(std::vector<MenuItem> items);
    void Layout();
    int ItemAt(POINT point) const;
    bool Choosable(int index) const;
    void SetHot(int index);
    // The next item that can be chosen from `from` on, a step at a time
    // round the ends; -1 when none can.
    int NextChoosable(int from, int step) const;

    HWND window_ = nullptr;
    std::vector<MenuItem> items_;
    std::vector<RECT> rects_; // client coordinates, one per item
    SIZE size_{};
    int hot_ = -1;     // highlighted item
    int pressed_ = -1; // item the pen went down on
    Outcome outcome_ = Outcome::Open;
    UINT chosen_ = 0;
};

} // namespace ce::menus
