// Tokens of a resource script, each with the place it was read from.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace cerc {

struct Location {
    std::shared_ptr<const std::string> file;
    int line = 0;
};

enum class TokenKind { Identifier, Number, String, Punct, End };

struct Token {
    TokenKind kind = TokenKind::End;
    // Identifier or punctuation text; for a string, its decoded UTF-8 content.
    std::string text;
    std::uint32_t number = 0;
    // A number written with an L suffix, or a string written as L"...".
    bool isLong = false;
    Location where;
};

} // namespace cerc
