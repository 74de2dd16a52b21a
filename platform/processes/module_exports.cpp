/*
 * Keeps one process-wide list pairing modules with their export tables. Registration appends to
 * it, unregistration erases from it and a lookup walks it, all under one mutex. Lookups read the
 * tables in place, so a table must stay valid until it is removed.
 */
#include "processes/module_exports.h"

#include <algorithm>

#include "resources/module_base.h"

namespace ce::processes {
namespace {

bool Matches(const Export& entry, const ExportKey& key)
{
    // Ordinal 0 matches nothing, not even an entry whose ordinal is 0.
    if (const auto* ordinal = std::get_if<std::uint16_t>(&key))
        return *ordinal != 0 && entry.ordinal == *ordinal;
    // The null test comes first because comparing a string_view with a null pointer is undefined.
    return entry.name != nullptr && std::get<std::string_view>(key) == entry.name;
}

} // namespace

ModuleExports& ModuleExports::Process()
{
    // Built by the first registration, so destroyed after the last one ends.
    static ModuleExports exports;
    return exports;
}

void ModuleExports::Add(HMODULE module, const ExportTable* table)
{
    if (module == nullptr || table == nullptr)
        return;
    const std::lock_guard lock(mutex_);
    registered_.push_back(Registered{module, table});
}

void ModuleExports::Remove(const ExportTable* table)
{
    const std::lock_guard lock(mutex_);
    std::erase_if(registered_, [table](const Registered& r) { return r.table == table; });
}

ExportAddress ModuleExports::Find(HMODULE module, const ExportKey& key) const
{
    const std::lock_guard lock(mutex_);
    // A module may have several tables; the earliest registered one holding the key wins.
    for (const Registered& r : registered_) {
        if (r.module != module)
            continue;
        const Export* end = r.table->entries + r.table->count;
        const Export* found = std::find_if(r.table->entries, end, [&](const Export& e) { return Matches(e, key); });
        if (found != end)
            return found->address;
    }
    return nullptr;
}

void RegisterExports(const ExportTable* table)
{
    ModuleExports::Process().Add(resources::ModuleOf(table), table);
}

void UnregisterExports(const ExportTable* table)
{
    ModuleExports::Process().Remove(table);
}

} // namespace ce::processes
