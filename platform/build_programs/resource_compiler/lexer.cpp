/*
 * Turns one line of script text into tokens. LexLine looks at the next character to choose the
 * kind of token, and the number and string helpers take the index by reference and leave it just
 * past what they consumed. Every token carries the location passed in for the line, and the first
 * malformed piece ends the work through Fail.
 */
#include "lexer.h"

#include <cctype>
#include <cstdio>
#include <limits>

#include "diagnostic.h"

namespace cerc {
namespace {

bool IsIdentifierStart(char c)
{
    // The cast matters because passing a negative char to the cctype functions is undefined.
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}

bool IsIdentifierPart(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// A character as a message shows it: 'c', or its code when it does not print.
std::string Shown(char c)
{
    if (std::isprint(static_cast<unsigned char>(c)))
        return std::string("'") + c + "'";
    char code[8];
    std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned char>(c));
    return code;
}

int DigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Larger than either base, so the digit loop in LexNumber stops at any other character.
    return 99;
}

Token LexNumber(std::string_view line, std::size_t& i, const Location& where)
{
    unsigned base = 10;
    // Only 0x changes the base; a leading zero does not mean octal, so 010 is ten.
    if (line[i] == '0' && i + 1 < line.size() && (line[i + 1] == 'x' || line[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    const std::size_t first = i;
    std::uint64_t value = 0;
    while (i < line.size() && DigitValue(line[i]) < static_cast<int>(base)) {
        value = value * base + static_cast<unsigned>(DigitValue(line[i]));
        // Checking after each digit keeps value within 32 bits before the next multiplication, so
        // the 64-bit arithmetic cannot overflow however many digits follow.
        if (value > std::numeric_limits<std::uint32_t>::max())
            Fail(where, "number too large: " + std::string(line.substr(first, i - first + 1)));
        ++i;
    }
    // Only a bare 0x gets here, since LexLine calls this on a digit and a decimal number therefore
    // has at least one.
    if (i == first)
        Fail(where, "hexadecimal number without digits");
    Token token{TokenKind::Number, {}, static_cast<std::uint32_t>(value), false, where};
    // L and U may be repeated and mixed in either case, but U leaves no trace in the token.
    while (i < line.size() && (line[i] == 'L' || line[i] == 'l' || line[i] == 'U' || line[i] == 'u')) {
        if (line[i] == 'L' || line[i] == 'l')
            token.isLong = true;
        ++i;
    }
    // Without this, 12px would silently split into the number 12 and the name px.
    if (i < line.size() && IsIdentifierPart(line[i]))
        Fail(where, "bad number: unexpected '" + std::string(1, line[i]) + "'");
    return token;
}

Token LexString(std::string_view line, std::size_t& i, const Location& where, bool wide)
{
    ++i; // opening quote
    // For a string, isLong records the L prefix.
    Token token{TokenKind::String, {}, 0, wide, where};
    for (;;) {
        if (i >= line.size())
            Fail(where, "unterminated string");
        const char c = line[i++];
        if (c == '"') {
            // A doubled quote stands for one quote and does not end the string: "a""b" is the
            // single text a"b. Two separate strings therefore need something between them.
            if (i < line.size() && line[i] == '"') {
                token.text.push_back('"');
                ++i;
                continue;
            }
            return token;
        }
        if (c != '\\') {
            token.text.push_back(c);
            continue;
        }
        if (i >= line.size())
            Fail(where, "unterminated string");
        const char escaped = line[i++];
        switch (escaped) {
        case 'n':
            token.text.push_back('\n');
            break;
        case 't':
            token.text.push_back('\t');
            break;
        case 'r':
            token.text.push_back('\r');
            break;
        case 'a':
            token.text.push_back('\a');
            break;
        case '0':
            // The zero is stored inside the text, so its length must come from the string's size.
            // No octal digits are read: \012 gives a zero followed by the characters 1 and 2.
            token.text.push_back('\0');
            break;
        case '\\':
            token.text.push_back('\\');
            break;
        case '"':
            token.text.push_back('"');
            break;
        default:
            Fail(where, "unknown escape \\ followed by " + Shown(escaped) + " in string");
        }
    }
}

} // namespace

std::vector<Token> LexLine(std::string_view line, const Location& where)
{
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if ((c == 'L' || c == 'l') && i + 1 < line.size() && line[i + 1] == '"') {
            // Steps over the prefix because LexString expects to start on the quote. This branch
            // has to precede the identifier one, which would otherwise take the L as a name.
            ++i;
            tokens.push_back(LexString(line, i, where, true));
        } else if (c == '"') {
            tokens.push_back(LexString(line, i, where, false));
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            tokens.push_back(LexNumber(line, i, where));
        } else if (IsIdentifierStart(c)) {
            const std::size_t first = i;
            while (i < line.size() && IsIdentifierPart(line[i]))
                ++i;
            tokens.push_back(Token{TokenKind::Identifier, std::string(line.substr(first, i - first)), 0, false, where});
        } else if (const auto pair = line.substr(i, 2);
                   pair == "==" || pair == "!=" || pair == "&&" || pair == "||" || pair == "<=" || pair == ">=") {
            // Pairs are tried before single characters, or && would become two & tokens. At the
            // last character substr yields just one, which matches no pair. A lone = is in neither
            // set and is rejected.
            tokens.push_back(Token{TokenKind::Punct, std::string(pair), 0, false, where});
            i += 2;
        } else if (std::string_view(",|+-(){}~&!<>").find(c) != std::string_view::npos) {
            tokens.push_back(Token{TokenKind::Punct, std::string(1, c), 0, false, where});
            ++i;
        } else {
            Fail(where, "unexpected character " + Shown(c));
        }
    }
    return tokens;
}

} // namespace cerc
