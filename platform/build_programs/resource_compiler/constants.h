// The platform's style and control constants that scripts may name without
// including a header: window, dialog, static, button, edit, list box, combo
// box, scroll bar, list view, tab control and tool bar styles, and the
// standard control ids.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace cerc {

std::optional<std::uint32_t> BuiltInConstant(std::string_view name);

} // namespace cerc
