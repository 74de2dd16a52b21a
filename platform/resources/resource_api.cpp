// FindResource, LoadResource, LockResource, SizeofResource, GetModuleHandle
// and the internal Find, over the registered module directories.
#include "resources/find.h"
#include "resources/module_base.h"
#include "resources/module_table.h"
#include "winresource.h"

namespace {

using ce::resources::Entry;
using ce::resources::ModuleTable;

HMODULE ModuleOrProgram(HMODULE module)
{
    return module != nullptr ? module : ce::resources::MainProgram();
}

// An HRSRC is the address of the entry in its module's directory.
const Entry* EntryOf(HMODULE module, HRSRC resource)
{
    const auto* entry = reinterpret_cast<const Entry*>(resource);
    if (entry == nullptr || !ModuleTable::Process().Owns(ModuleOrProgram(module), entry)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return entry;
}

} // namespace

namespace ce::resources {

std::span<const std::byte> Find(HINSTANCE module, LPCWSTR name, LPCWSTR type)
{
    const HRSRC resource = FindResource(module, name, type);
    if (resource == nullptr)
        return {};
    const auto* entry = reinterpret_cast<const Entry*>(resource);
    return std::as_bytes(std::span(entry->data, entry->size));
}

} // namespace ce::resources

HRSRC FindResource(HMODULE module, LPCWSTR name, LPCWSTR type)
{
    if (name == nullptr || type == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const auto found = ModuleTable::Process().Find(ModuleOrProgram(module), ce::resources::Key::From(name),
                                                   ce::resources::Key::From(type));
    if (found.entry == nullptr) {
        SetLastError(found.error);
        return nullptr;
    }
    return reinterpret_cast<HRSRC>(const_cast<Entry*>(found.entry));
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource)
{
    const Entry* entry = EntryOf(module, resource);
    if (entry == nullptr)
        return nullptr;
    // The bytes are the module's read-only data; no copy is made.
    return const_cast<unsigned char*>(entry->data);
}

LPVOID LockResource(HGLOBAL data)
{
    if (data == nullptr || ModuleTable::Process().EntryWithData(data) == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return data;
}

DWORD SizeofResource(HMODULE module, HRSRC resource)
{
    const Entry* entry = EntryOf(module, resource);
    return entry == nullptr ? 0 : static_cast<DWORD>(entry->size);
}

HMODULE GetModuleHandle(LPCWSTR moduleName)
{
    if (moduleName != nullptr) {
        // Libraries are found through LoadLibrary; only the program is known here.
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return ce::resources::MainProgram();
}
