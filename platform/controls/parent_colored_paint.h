// A control's paint on its parent's colours, as static, button and edit
// paint: the paint begun, the parent asked for its colours (WM_CTLCOLOR*)
// under a liveness guard, since the answer may destroy the control, and the
// paint ended when this goes, whatever happened meanwhile.
#pragma once

#include "windows/control_procedure.h"
#include "winuser.h"

namespace ce::controls {

class ParentColoredPaint {
public:
    ParentColoredPaint(const windows::Control& control, UINT colorMessage);
    ~ParentColoredPaint();
    ParentColoredPaint(const ParentColoredPaint&) = delete;
    ParentColoredPaint& operator=(const ParentColoredPaint&) = delete;

    // A DC to draw on and a control still there to draw.
    bool CanDraw() const { return dc_ != nullptr && !guard_.Gone(); }
    // The parent painted the control while it answered; the face is its own
    // now, and painting over it would undo that and ask again, without end.
    bool PaintedByParent() const;
    HDC Dc() const { return dc_; }
    // The parent's brush for the face; null leaves the face as it is.
    HBRUSH Background() const { return background_; }

private:
    HWND window_;
    PAINTSTRUCT paint_{};
    HDC dc_;
    windows::AliveGuard guard_;
    unsigned paintsBefore_ = 0;
    HBRUSH background_ = nullptr;
};

} // namespace ce::controls
