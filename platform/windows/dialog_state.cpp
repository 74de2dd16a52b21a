#include "windows/dialog_state.h"

#include "windows/window_manager.h"

namespace ce::windows {

namespace {

// DWL_MSGRESULT, DWL_DLGPROC and DWL_USER, one slot each.
constexpr std::size_t kDialogSlots = 3;

} // namespace

LONG_PTR& DialogLong(Window& dialog, int index)
{
    if (dialog.extra.size() < kDialogSlots)
        dialog.extra.resize(kDialogSlots, 0);
    return dialog.extra[static_cast<std::size_t>(index / 4)];
}

std::shared_ptr<DialogState> StateOf(HWND dialog)
{
    auto object = FindWindowObject(dialog);
    return object ? object->dialog : nullptr;
}

} // namespace ce::windows
