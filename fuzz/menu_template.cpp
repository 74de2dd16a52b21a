// The platform's menu template reader on any bytes.
#include <cstddef>
#include <cstdint>
#include <span>

#include "menus/menu_template.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ce::menus::ReadMenuTemplate(std::as_bytes(std::span(data, size)));
    return 0;
}
