// The shell's menu bar resource reader on any bytes.
#include <cstddef>
#include <cstdint>
#include <span>

#include "shell/menu_bar_resource.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ce::shell::ReadMenuBarResource(std::as_bytes(std::span(data, size)));
    return 0;
}
