#include "programs/loaded_modules.h"

#include <dlfcn.h>
#include <link.h>

#include "resources/module_base.h"
#include "winerror.h"

namespace ce::programs {

LibraryHandle::~LibraryHandle()
{
    if (handle_ != nullptr)
        dlclose(handle_);
}

LibraryHandle& LibraryHandle::operator=(LibraryHandle&& other) noexcept
{
    if (this != &other) {
        if (handle_ != nullptr)
            dlclose(handle_);
        handle_ = other.handle_;
        other.handle_ = nullptr;
    }
    return *this;
}

LoadedModules& LoadedModules::Process()
{
    static LoadedModules modules;
    return modules;
}

LoadedModules::Loaded LoadedModules::Load(const std::filesystem::path& file)
{
    // Outside the lock: the library's constructors may load libraries too.
    LibraryHandle library(dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL));
    if (library.get() == nullptr)
        return Loaded{nullptr, ERROR_BAD_FORMAT};
    link_map* map = nullptr;
    if (dlinfo(library.get(), RTLD_DI_LINKMAP, &map) != 0 || map == nullptr)
        return Loaded{nullptr, ERROR_BAD_FORMAT};
    // The same base that the module's resources and exports are keyed by.
    const HMODULE module = resources::ModuleOf(map->l_ld);
    if (module == nullptr)
        return Loaded{nullptr, ERROR_BAD_FORMAT};

    LibraryHandle duplicate;
    const std::lock_guard lock(mutex_);
    Module& entry = modules_[module];
    if (entry.references == 0)
        entry.library = std::move(library);
    else
        duplicate = std::move(library); // the loader counts it; one handle is enough
    ++entry.references;
    return Loaded{module, ERROR_SUCCESS};
}

bool LoadedModules::Release(HMODULE module)
{
    LibraryHandle unloaded; // closed after the lock, for the library's destructors
    const std::lock_guard lock(mutex_);
    auto found = modules_.find(module);
    if (found == modules_.end())
        return false;
    if (--found->second.references == 0) {
        unloaded = std::move(found->second.library);
        modules_.erase(found);
    }
    return true;
}

bool LoadedModules::IsLoaded(HMODULE module) const
{
    const std::lock_guard lock(mutex_);
    return modules_.contains(module);
}

} // namespace ce::programs
