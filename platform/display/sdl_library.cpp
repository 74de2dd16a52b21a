// The SDL display lives in a library of its own, libceplat_sdl.so beside
// this one, loaded the first time a program asks for it: SDL and the forty
// libraries it needs (X11, Wayland, audio, D-Bus, ...) cost every start of a
// program that is headless or in a terminal their loading and linking,
// which is more than the rest of its start before the first paint.
#include <dlfcn.h>

#include <filesystem>
#include <mutex>

#include "display/display.h"

namespace ce::display {
namespace {

using MakeDisplay = Display* (*)(std::string* why);

constexpr const char* kLibraryName = "libceplat_sdl.so";
constexpr const char* kEntryName = "CeplatMakeSdlDisplay";

// The library's entry, or nothing with the loader's reason. Loaded once and
// never unloaded: SDL keeps threads and exit handlers of its own.
MakeDisplay LoadEntry(std::string& why)
{
    Dl_info self{};
    if (::dladdr(reinterpret_cast<const void*>(&MakeHeadlessDisplay), &self) == 0 || self.dli_fname == nullptr) {
        why = "the platform library cannot find itself";
        return nullptr;
    }
    const auto path = std::filesystem::path(self.dli_fname).parent_path() / kLibraryName;
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* error = ::dlerror();
        why = error ? error : "cannot load " + path.string();
        return nullptr;
    }
    auto entry = reinterpret_cast<MakeDisplay>(::dlsym(library, kEntryName));
    if (entry == nullptr)
        why = path.string() + " has no " + kEntryName;
    return entry;
}

} // namespace

std::unique_ptr<Display> MakeSdlDisplay(std::string* why)
{
    static std::once_flag loaded;
    static MakeDisplay entry = nullptr;
    static std::string loadWhy;
    std::call_once(loaded, [] { entry = LoadEntry(loadWhy); });
    if (entry == nullptr) {
        if (why)
            *why = "the SDL display cannot be loaded: " + loadWhy;
        return nullptr;
    }
    return std::unique_ptr<Display>(entry(why));
}

} // namespace ce::display
