// Module instance handles: the load address of an ELF image.
#pragma once

#include "windef.h"

namespace ce::resources {

// The instance of the image that holds the address; null when none does.
HINSTANCE ModuleOf(const void* address);

// The instance of the running program.
HINSTANCE MainProgram();

} // namespace ce::resources
