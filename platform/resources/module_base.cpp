#include "resources/module_base.h"

#include <dlfcn.h>
#include <link.h>

namespace ce::resources {

HINSTANCE ModuleOf(const void* address)
{
    Dl_info info{};
    if (address == nullptr || dladdr(address, &info) == 0 || info.dli_fbase == nullptr)
        return nullptr;
    return static_cast<HINSTANCE>(info.dli_fbase);
}

HINSTANCE MainProgram()
{
    // The loader lists the program first, however it was started; an address
    // in its first loaded segment names its image.
    const void* address = nullptr;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* result) {
            for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
                if (info->dlpi_phdr[i].p_type == PT_LOAD) {
                    *static_cast<const void**>(result) =
                        reinterpret_cast<const void*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
                    break;
                }
            }
            return 1; // the program only
        },
        &address);
    return ModuleOf(address);
}

} // namespace ce::resources
