// The platform's dialog template reader on any bytes.
#include <cstddef>
#include <cstdint>

#include "windows/dialog_template.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto dialog = ce::windows::ParseDialogTemplate(data, size);
    if (dialog)
        for (const auto& item : dialog->items)
            ce::windows::ControlClassName(item.windowClass);
    return 0;
}
