#include "controls/system_classes.h"

#include "windows/window_manager.h"

namespace ce::controls {

namespace {

void RegisterOnce(const char16_t* name, WNDPROC procedure)
{
    if (windows::WindowManager::Instance().FindClass(name))
        return;
    WNDCLASS info{};
    info.style = CS_GLOBALCLASS;
    info.lpfnWndProc = procedure;
    info.lpszClassName = name;
    // A race with another thread ends in one registration; its refusal is fine.
    RegisterClass(&info);
}

} // namespace

void RegisterBasicControls()
{
    RegisterOnce(u"Static", StaticProcedure);
    RegisterOnce(u"Button", ButtonProcedure);
    RegisterOnce(u"Edit", EditProcedure);
}

} // namespace ce::controls
