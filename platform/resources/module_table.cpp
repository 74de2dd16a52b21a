/*
 * Keeps the list of registered resource directories and searches it in order, with one mutex
 * around every access. RegisterModule and UnregisterModule change the process's table as modules
 * come and go; lookups turn the caller's type and name into Keys and compare those with each
 * entry's Ids. Only pointers are stored, so an entry handed out is good only while its module
 * stays loaded.
 */
#include "resources/module_table.h"

#include <algorithm>

#include "resources/module_base.h"
#include "winerror.h"

namespace ce::resources {
namespace {

char16_t FoldAscii(char16_t c)
{
    return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

// Ordinals and text never match each other. Text is compared without case for ASCII letters only;
// other characters must be equal.
bool Matches(const Id& id, const Key& key)
{
    if (key.isOrdinal)
        return id.text == nullptr && id.ordinal == key.ordinal;
    if (id.text == nullptr)
        return false;
    const std::u16string_view text(id.text);
    return text.size() == key.text.size() &&
           std::equal(text.begin(), text.end(), key.text.begin(),
                      [](char16_t a, char16_t b) { return FoldAscii(a) == FoldAscii(b); });
}

} // namespace

Key Key::From(LPCWSTR value)
{
    if (IS_INTRESOURCE(value))
        return Key{true, static_cast<std::uint16_t>(reinterpret_cast<ULONG_PTR>(value)), {}};
    // The key only views the caller's string, so it must not outlive it.
    const std::u16string_view text(value);
    // At most five digits keeps the sum from overflowing. "#123" becomes ordinal 123, while
    // "#70000" is over 0xFFFF and stays text, as does a lone "#".
    if (text.size() > 1 && text.size() <= 6 && text[0] == u'#' &&
        std::all_of(text.begin() + 1, text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; })) {
        unsigned number = 0;
        for (char16_t c : text.substr(1))
            number = number * 10 + static_cast<unsigned>(c - u'0');
        if (number <= 0xFFFF)
            return Key{true, static_cast<std::uint16_t>(number), {}};
    }
    return Key{false, 0, text};
}

ModuleTable& ModuleTable::Process()
{
    // Built by the first registration, so destroyed after the last one ends.
    static ModuleTable table;
    return table;
}

void ModuleTable::Add(HINSTANCE module, const Directory* directory)
{
    if (module == nullptr || directory == nullptr)
        return;
    const std::lock_guard lock(mutex_);
    registered_.push_back(Registered{module, directory});
}

void ModuleTable::Remove(const Directory* directory)
{
    const std::lock_guard lock(mutex_);
    std::erase_if(registered_, [directory](const Registered& r) { return r.directory == directory; });
}

ModuleTable::Found ModuleTable::Find(HINSTANCE module, const Key& name, const Key& type) const
{
    const std::lock_guard lock(mutex_);
    // These pick the error once the search fails. They span all directories of the module, since
    // it may have registered several.
    bool moduleKnown = false, typeKnown = false;
    for (const Registered& r : registered_) {
        if (r.module != module)
            continue;
        moduleKnown = true;
        for (std::size_t i = 0; i < r.directory->count; ++i) {
            const Entry& entry = r.directory->entries[i];
            if (!Matches(entry.type, type))
                continue;
            typeKnown = true;
            if (Matches(entry.name, name))
                return Found{&entry, static_cast<DWORD>(ERROR_SUCCESS)};
        }
    }
    if (!moduleKnown)
        return Found{nullptr, static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND)};
    return Found{nullptr,
                 static_cast<DWORD>(typeKnown ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND)};
}

const Entry* ModuleTable::First(HINSTANCE module, const Key& type) const
{
    const std::lock_guard lock(mutex_);
    for (const Registered& r : registered_) {
        if (r.module != module)
            continue;
        for (std::size_t i = 0; i < r.directory->count; ++i)
            if (Matches(r.directory->entries[i].type, type))
                return &r.directory->entries[i];
    }
    return nullptr;
}

// Compares addresses without reading through entry, so a stale or made-up handle can be asked
// about.
bool ModuleTable::Owns(HINSTANCE module, const Entry* entry) const
{
    const std::lock_guard lock(mutex_);
    return std::any_of(registered_.begin(), registered_.end(), [&](const Registered& r) {
        if (r.module != module)
            return false;
        for (std::size_t i = 0; i < r.directory->count; ++i)
            if (&r.directory->entries[i] == entry)
                return true;
        return false;
    });
}

// Matches only the exact start of the bytes; a pointer further into them finds nothing.
const Entry* ModuleTable::EntryWithData(const void* data) const
{
    const std::lock_guard lock(mutex_);
    for (const Registered& r : registered_)
        for (std::size_t i = 0; i < r.directory->count; ++i)
            if (r.directory->entries[i].data == data)
                return &r.directory->entries[i];
    return nullptr;
}

void RegisterModule(const Directory* directory)
{
    // The directory's own address identifies the module; if no image holds it, Add ignores the
    // null handle.
    ModuleTable::Process().Add(ModuleOf(directory), directory);
}

void UnregisterModule(const Directory* directory)
{
    ModuleTable::Process().Remove(directory);
}

} // namespace ce::resources
