// Which resource directories each loaded module has registered.
#pragma once

#include <cstdint>
#include <mutex>
#include <string_view>
#include <vector>

#include "resources/resource_directory.h"
#include "windef.h"
#include "winerror.h"

namespace ce::resources {

// A type or name as a caller asks for it.
struct Key {
    bool isOrdinal = true;
    std::uint16_t ordinal = 0;
    std::u16string_view text;

    // MAKEINTRESOURCE values are ordinals, "#123" too; other text is a name.
    static Key From(LPCWSTR value);
};

class ModuleTable {
public:
    // The table that modules register with as they load.
    static ModuleTable& Process();

    void Add(HINSTANCE module, const Directory* directory);
    void Remove(const Directory* directory);

    struct Found {
        const Entry* entry = nullptr;
        DWORD error = ERROR_SUCCESS;
    };
    Found Find(HINSTANCE module, const Key& name, const Key& type) const;
    // The module's first resource of the type, in the order its script
    // lists them; null when it has none.
    const Entry* First(HINSTANCE module, const Key& type) const;

    // Whether the entry is one of the module's.
    bool Owns(HINSTANCE module, const Entry* entry) const;
    // The entry whose bytes start at data, in any module.
    const Entry* EntryWithData(const void* data) const;

private:
    struct Registered {
        HINSTANCE module;
        const Directory* directory;
    };

    mutable std::mutex mutex_;
    std::vector<Registered> registered_;
};

} // namespace ce::resources
