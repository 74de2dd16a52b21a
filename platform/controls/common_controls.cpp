#include "controls/common_controls.h"

// The list view and the tab control are registered with the platform's other
// classes when the library loads; these remain for programs that ask.
void InitCommonControls() {}

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init)
{
    return init != nullptr && init->dwSize == sizeof(INITCOMMONCONTROLSEX) ? TRUE : FALSE;
}
