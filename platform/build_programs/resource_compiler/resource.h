// One compiled resource: its type, its name and its bytes in the platform's
// binary layout.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "token.h"

namespace cerc {

// A number, or text; text that is empty and no number stands for "none".
struct NameOrOrdinal {
    bool isOrdinal = false;
    std::uint16_t ordinal = 0;
    std::u16string text;

    static NameOrOrdinal Ordinal(std::uint16_t value) { return NameOrOrdinal{true, value, {}}; }
    static NameOrOrdinal Text(std::u16string value) { return NameOrOrdinal{false, 0, std::move(value)}; }
    bool operator==(const NameOrOrdinal&) const = default;
};

namespace type {
constexpr std::uint16_t icon = 3;
constexpr std::uint16_t bitmap = 2;
constexpr std::uint16_t menu = 4;
constexpr std::uint16_t dialog = 5;
constexpr std::uint16_t string = 6;
constexpr std::uint16_t rcdata = 10;
constexpr std::uint16_t groupIcon = 14;
} // namespace type

struct Resource {
    NameOrOrdinal type;
    NameOrOrdinal name;
    std::vector<std::uint8_t> bytes;
    Location where;
};

} // namespace cerc
