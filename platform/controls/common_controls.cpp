#include "controls/common_controls.h"

#include "windows/window_manager.h"

namespace ce::controls {

namespace {

void RegisterOnce(const char16_t* name, WNDPROC procedure)
{
    if (windows::WindowManager::Instance().FindClass(name))
        return;
    WNDCLASS info{};
    info.style = CS_GLOBALCLASS | CS_DBLCLKS;
    info.lpfnWndProc = procedure;
    info.lpszClassName = name;
    // A race with another thread ends in one registration; its refusal is fine.
    RegisterClass(&info);
}

} // namespace

void RegisterCommonControls()
{
    RegisterOnce(WC_LISTVIEW, ListViewProcedure);
    RegisterOnce(WC_TABCONTROL, TabControlProcedure);
}

} // namespace ce::controls

void InitCommonControls()
{
    ce::controls::RegisterCommonControls();
}

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init)
{
    if (init == nullptr || init->dwSize != sizeof(INITCOMMONCONTROLSEX))
        return FALSE;
    ce::controls::RegisterCommonControls();
    return TRUE;
}
