// Reads a token list front to back, with the checks every statement needs.
#pragma once

#include <string_view>
#include <vector>

#include "token.h"

namespace cerc {

class TokenCursor {
public:
    explicit TokenCursor(const std::vector<Token>& tokens);

    // Past the last token this is an End token at the last token's place.
    const Token& Peek(std::size_t ahead = 0) const;
    const Token& Next();
    bool AtEnd() const { return Peek().kind == TokenKind::End; }

    bool IsPunct(char c, std::size_t ahead = 0) const;
    // Keywords of the language are matched without regard to case.
    bool IsKeyword(std::string_view keyword, std::size_t ahead = 0) const;
    bool AcceptPunct(char c);
    // Punctuation of one or two characters, such as "&&".
    bool AcceptOperator(std::string_view text);
    bool AcceptKeyword(std::string_view keyword);
    void ExpectPunct(char c);
    const Token& ExpectString(std::string_view what);
    // BEGIN or '{', END or '}'.
    void ExpectBlockStart();
    bool AcceptBlockEnd();

private:
    const std::vector<Token>& tokens_;
    Token end_;
    std::size_t position_ = 0;
};

// How a token reads in a message: "'text'" or "end of file".
std::string Describe(const Token& token);

} // namespace cerc
