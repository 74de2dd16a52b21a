#include "shell/init_dialog.h"

#include "aygshell.h"
#include "shell/navigation_bar.h"
#include "shell/shell_state.h"
#include "style/metrics.h"
#include "windows/window_queries.h"
#include "winuser.h"

namespace ce::shell {

void FitDialog(HWND dialog)
{
    auto flags = InitFlagsOf(dialog);
    if (!flags)
        return;
    RECT area = style::WorkArea();
    if (*flags & SHIDIF_FULLSCREENNOMENUBAR) {
        // the whole application area
    } else if (*flags & SHIDIF_SIZEDLGFULLSCREEN) {
        if (MenuBarOf(dialog) != nullptr)
            area.bottom -= style::kMenuBarHeight;
    } else if (*flags & SHIDIF_SIZEDLG) {
        area.bottom -= style::kMenuBarHeight;
    } else {
        return;
    }
    // Its edges are the screen's now: no frame.
    windows::SetFrameless(dialog);
    MoveWindow(dialog, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
}

} // namespace ce::shell

BOOL SHInitDialog(PSHINITDLGINFO info)
{
    if (info == nullptr || !IsWindow(info->hDlg)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // SHIDIF_SIPDOWN asks for the input panel to go away; there is none to show.
    DWORD flags = (info->dwMask & SHIDIM_FLAGS) ? info->dwFlags : 0;
    // Must come before FitDialog, which reads the flags back; a stored 0 leaves the dialog's size
    // alone.
    ce::shell::RememberInitFlags(info->hDlg, flags);
    ce::shell::FitDialog(info->hDlg);
    ce::shell::ShowNavigationBar();
    return TRUE;
}
