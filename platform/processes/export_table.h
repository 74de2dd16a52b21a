// The export table of one library, as cedef generates it from the library's
// .def file, and its registration with the platform while the library is
// loaded. This is the only way into a library: everything else in it is
// hidden.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ce::processes {

// Every export is named by its symbol alone, whatever its real signature.
using ExportAddress = void (*)();

struct Export {
    const char* name;      // null for an export by ordinal only (NONAME)
    std::uint16_t ordinal; // 0 for an export by name only
    ExportAddress address;
};

struct ExportTable {
    const Export* entries;
    std::size_t count;
};

// The module is the one whose image holds the table.
void RegisterExports(const ExportTable* table);
void UnregisterExports(const ExportTable* table);

class ExportRegistration {
public:
    explicit ExportRegistration(const ExportTable& table) : table_(&table) { RegisterExports(table_); }
    ~ExportRegistration() { UnregisterExports(table_); }
    ExportRegistration(const ExportRegistration&) = delete;
    ExportRegistration& operator=(const ExportRegistration&) = delete;

private:
    const ExportTable* table_;
};

} // namespace ce::processes
