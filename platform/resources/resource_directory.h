// The resource directory of one module, as the resource compiler generates it,
// and its registration with the platform for as long as the module is loaded.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ce::resources {

// A resource type or name: an ordinal, or upper-case text when text is set.
struct Id {
    std::uint16_t ordinal;
    const char16_t* text;
};

struct Entry {
    Id type;
    Id name;
    std::uint16_t language; // always neutral (0)
    const unsigned char* data;
    std::size_t size;
};

struct Directory {
    const Entry* entries;
    std::size_t count;
};

// The module is the one whose image holds the directory.
void RegisterModule(const Directory* directory);
void UnregisterModule(const Directory* directory);

// Registers from a static constructor and unregisters from the static
// destructor, so that an unloaded library's resources go with it.
class Registration {
public:
    explicit Registration(const Directory& directory) : directory_(&directory) { RegisterModule(directory_); }
    ~Registration() { UnregisterModule(directory_); }
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

private:
    const Directory* directory_;
};

} // namespace ce::resources
