// Numeric expressions of resource scripts: decimal and hexadecimal numbers,
// named constants, unary -, ~, ! and NOT, binary +, -, comparisons, & and |,
// && and ||, parentheses.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "token_cursor.h"

namespace cerc {

struct Value {
    std::uint32_t number = 0;
    // Some number in it was written with an L suffix.
    bool isLong = false;
    // Some named constant was used.
    bool named = false;
};

using NameLookup = std::function<std::optional<std::uint32_t>(const std::string&)>;

Value ParseExpression(TokenCursor& cursor, const NameLookup& lookup);

struct StyleValue {
    // The terms applied to the default style, and to nothing.
    std::uint32_t applied = 0;
    std::uint32_t written = 0;
    // Some named constant or NOT was used.
    bool named = false;
};

// A style: terms joined by '|', each OR'ed into the default style, and each
// "NOT term" cleared from it, so that NOT removes a default style bit.
StyleValue ParseStyle(TokenCursor& cursor, const NameLookup& lookup, std::uint32_t defaultStyle);

} // namespace cerc
