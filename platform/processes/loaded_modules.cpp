#include "processes/loaded_modules.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <utility>

#include "processes/device_file.h"
#include "resources/module_base.h"
#include "winerror.h"

namespace ce::processes {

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

namespace {

std::string LoaderName(const UniqueFd& fd)
{
    return "/proc/self/fd/" + std::to_string(fd.Get());
}

} // namespace

LoadedModules::Loaded LoadedModules::Load(UniqueFd fd, const std::filesystem::path& file)
{
    // The loader opens the descriptor's own file through its /proc link, so
    // what loads is what was checked. Outside the lock: the library's
    // constructors may load libraries too.
    errno = 0;
    LibraryHandle library(dlopen(LoaderName(fd).c_str(), RTLD_NOW | RTLD_LOCAL));
    if (library.get() == nullptr)
        return Loaded{nullptr, ErrorOfOpen(errno, ERROR_BAD_FORMAT)};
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
    if (entry.references == 0) {
        entry.library = std::move(library);
        entry.file = file;
    } else {
        duplicate = std::move(library); // the loader counts it; one handle is enough
    }
    entry.names.push_back(std::move(fd));
    ++entry.references;
    return Loaded{module, ERROR_SUCCESS};
}

bool LoadedModules::Release(HMODULE module)
{
    LibraryHandle unloaded; // closed after the lock, for the library's destructors
    std::vector<UniqueFd> names;
    {
        const std::lock_guard lock(mutex_);
        auto found = modules_.find(module);
        if (found == modules_.end())
            return false;
        if (--found->second.references > 0)
            return true;
        unloaded = std::move(found->second.library);
        names = std::move(found->second.names);
        modules_.erase(found);
    }
    unloaded = LibraryHandle();
    // A library can outlive its last dlclose (unique symbols pin it); its
    // name must then keep meaning its own file.
    if (!names.empty()) {
        LibraryHandle still(dlopen(LoaderName(names.front()).c_str(), RTLD_NOW | RTLD_NOLOAD));
        if (still.get() != nullptr) {
            const std::lock_guard lock(mutex_);
            for (UniqueFd& name : names)
                kept_.push_back(std::move(name));
        }
    }
    return true;
}

std::optional<std::filesystem::path> LoadedModules::FileOf(HMODULE module) const
{
    const std::lock_guard lock(mutex_);
    const auto found = modules_.find(module);
    if (found == modules_.end())
        return std::nullopt;
    return found->second.file;
}

std::optional<FileIdentity> IdentityOfFile(int fd)
{
    struct stat status {};
    if (fstat(fd, &status) != 0)
        return std::nullopt;
    return FileIdentity{static_cast<unsigned long long>(status.st_dev), static_cast<unsigned long long>(status.st_ino)};
}

std::optional<FileIdentity> LoadedModules::IdentityOf(HMODULE module) const
{
    const std::lock_guard lock(mutex_);
    const auto found = modules_.find(module);
    if (found == modules_.end() || found->second.names.empty())
        return std::nullopt;
    return IdentityOfFile(found->second.names.front().Get());
}

bool LoadedModules::IsLoaded(HMODULE module) const
{
    const std::lock_guard lock(mutex_);
    return modules_.contains(module);
}

} // namespace ce::processes
