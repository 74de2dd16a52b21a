// Which export tables the loaded libraries have registered, by module.
#pragma once

#include <cstdint>
#include <mutex>
#include <string_view>
#include <variant>
#include <vector>

#include "processes/export_table.h"
#include "windef.h"

namespace ce::processes {

// An export as a caller asks for it: by ordinal, or by exact name.
using ExportKey = std::variant<std::uint16_t, std::string_view>;

class ModuleExports {
public:
    static ModuleExports& Process();

    void Add(HMODULE module, const ExportTable* table);
    void Remove(const ExportTable* table);
    // Null when the module lists no such export.
    ExportAddress Find(HMODULE module, const ExportKey& key) const;

private:
    struct Registered {
        HMODULE module;
        const ExportTable* table;
    };

    mutable std::mutex mutex_;
    std::vector<Registered> registered_;
};

} // namespace ce::processes
