// Resource lookup for the platform's own loaders (menus, icons, bitmaps,
// dialogs): the bytes of a module's resource.
#pragma once

#include <cstddef>
#include <span>

#include "windef.h"

namespace ce::resources {

// The resource's bytes, valid while the module stays loaded; empty, with the
// thread's last error set, when the module, type or name is unknown. A null
// module means the running program.
std::span<const std::byte> Find(HINSTANCE module, LPCWSTR name, LPCWSTR type);

} // namespace ce::resources
