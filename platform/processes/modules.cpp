// LoadLibrary, FreeLibrary, GetProcAddress and GetModuleFileName over the
// loaded library table and the libraries' generated export tables.
#include <link.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "base/text_convert.h"
#include "processes/device_file.h"
#include "processes/loaded_modules.h"
#include "processes/module_exports.h"
#include "resources/module_base.h"
#include "winbase.h"

namespace {

using ce::processes::ExportKey;
using ce::processes::LoadedModules;
using ce::processes::ModuleExports;

// Checks the handle before the tables, so an unknown handle and a missing export give different
// errors. Null from here means the last error is set.
FARPROC FindExport(HMODULE module, const ExportKey& key)
{
    if (!LoadedModules::Process().IsLoaded(module)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    const ce::processes::ExportAddress address = ModuleExports::Process().Find(module, key);
    if (address == nullptr) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(address);
}

// The host file of the image whose first segment starts at module.
std::optional<std::filesystem::path> ImageFile(HMODULE module)
{
    // The lambda captures nothing, so that it converts to the C callback type; the module sought
    // and the result travel through this struct instead.
    struct Search {
        HMODULE module;
        std::optional<std::filesystem::path> file;
    } search{module, std::nullopt};
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            auto* search = static_cast<Search*>(data);
            for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
                if (info->dlpi_phdr[i].p_type != PT_LOAD)
                    continue;
                // Compares the first PT_LOAD segment alone; returning 0 moves on to the next
                // image. A shared library based at 0x7f0000000000 with p_vaddr 0 starts at that
                // base, while a fixed-address program with base 0 and p_vaddr 0x400000 starts at
                // 0x400000.
                if (reinterpret_cast<void*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr) != search->module)
                    return 0;
                // The program itself has no name here.
                const char* name = info->dlpi_name;
                search->file = (name != nullptr && *name != '\0') ? std::filesystem::path(name)
                                                                  : std::filesystem::path("/proc/self/exe");
                // A nonzero result ends the iteration.
                return 1;
            }
            return 0;
        },
        &search);
    // The link is followed so that the caller gets the program's real path; if it cannot be read,
    // the image counts as not found.
    if (search.file && *search.file == "/proc/self/exe") {
        std::error_code error;
        search.file = std::filesystem::read_symlink(*search.file, error);
        if (error)
            return std::nullopt;
    }
    return search.file;
}

} // namespace

HMODULE LoadLibrary(LPCWSTR fileName)
{
    auto file = ce::processes::ResolveDeviceFile(fileName, ce::processes::FileUse::Library);
    if (file.error != ERROR_SUCCESS) {
        // A missing file is reported as a missing module; other errors pass through unchanged.
        SetLastError(file.error == ERROR_FILE_NOT_FOUND ? ERROR_MOD_NOT_FOUND : file.error);
        return nullptr;
    }
    // The table takes over the descriptor that was resolved, so the file loaded is the one that
    // was checked, even if its path is renamed meanwhile.
    const auto loaded = LoadedModules::Process().Load(std::move(file.opened), file.resolved);
    if (loaded.module == nullptr)
        SetLastError(loaded.error);
    return loaded.module;
}

BOOL FreeLibrary(HMODULE module)
{
    if (!LoadedModules::Process().Release(module)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

FARPROC GetProcAddress(HMODULE module, LPCWSTR procName)
{
    // Null must be refused before the ordinal test, which it would pass as ordinal 0.
    if (procName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A pointer value below 0x10000 is an ordinal, not text: a procName of 5 asks for ordinal 5
    // and is never read through.
    if (IS_INTRESOURCE(procName))
        return FindExport(module, static_cast<std::uint16_t>(reinterpret_cast<ULONG_PTR>(procName)));
    // The key holds a view into this string, so it has to live until FindExport returns.
    const std::string name = ce::ToUtf8(procName);
    return FindExport(module, std::string_view(name));
}

FARPROC GetProcAddressA(HMODULE module, LPCSTR procName)
{
    if (procName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (IS_INTRESOURCE(procName))
        return FindExport(module, static_cast<std::uint16_t>(reinterpret_cast<ULONG_PTR>(procName)));
    return FindExport(module, std::string_view(procName));
}

DWORD GetModuleFileName(HMODULE module, LPWSTR fileName, DWORD size)
{
    // A library is loaded through its descriptor, so the loader knows it
    // only by that; the table keeps the file it was opened as.
    std::optional<std::filesystem::path> file = LoadedModules::Process().FileOf(module);
    // Modules outside the table, such as the program itself, are sought among the mapped images; a
    // null module stands for the main program.
    if (!file)
        file = ImageFile(module != nullptr ? module : ce::resources::MainProgram());
    if (!file) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    // A file with no device path is named by its host path.
    const std::u16string text = ce::processes::DevicePathOf(*file).value_or(ce::ToUtf16(file->string()));
    // Size 0 has to leave here, since size - 1 below would wrap to a huge count.
    if (fileName == nullptr || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // A name that does not fit is cut, still terminated, and reported.
    const std::size_t copied = std::min<std::size_t>(text.size(), size - 1);
    std::copy_n(text.begin(), copied, fileName);
    fileName[copied] = u'\0';
    // With size 8, a 7-unit name fits and returns 7; an 8-unit name is cut to 7 units plus the
    // terminator and returns 8. A result equal to size therefore means the name was cut.
    if (copied < text.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    return static_cast<DWORD>(copied);
}
