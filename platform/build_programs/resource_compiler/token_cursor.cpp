/*
 * Walks a token list with a single position that only moves forward. The Is methods just look, the
 * Accept methods step over a token when it matches and otherwise stay put, and the Expect methods
 * call Fail on a mismatch. They all look through Peek, so reading past the end yields end_ and
 * never leaves the list. The list is held by reference and must outlive the cursor.
 */
#include "token_cursor.h"

#include "diagnostic.h"
#include "text.h"

namespace cerc {

TokenCursor::TokenCursor(const std::vector<Token>& tokens) : tokens_(tokens)
{
    end_.kind = TokenKind::End;
    if (!tokens.empty())
        end_.where = tokens.back().where;
}

const Token& TokenCursor::Peek(std::size_t ahead) const
{
    return position_ + ahead < tokens_.size() ? tokens_[position_ + ahead] : end_;
}

const Token& TokenCursor::Next()
{
    // The reference is taken before the step and stays good after it, as it points into the list
    // or to end_. At the end, repeated calls keep returning the End token.
    const Token& token = Peek();
    if (position_ < tokens_.size())
        ++position_;
    return token;
}

bool TokenCursor::IsPunct(char c, std::size_t ahead) const
{
    const Token& token = Peek(ahead);
    return token.kind == TokenKind::Punct && token.text.size() == 1 && token.text[0] == c;
}

bool TokenCursor::IsKeyword(std::string_view keyword, std::size_t ahead) const
{
    const Token& token = Peek(ahead);
    return token.kind == TokenKind::Identifier && EqualsIgnoringCase(token.text, keyword);
}

bool TokenCursor::AcceptOperator(std::string_view text)
{
    // The whole text is compared, so "&" does not match a "&&" token.
    if (Peek().kind != TokenKind::Punct || Peek().text != text)
        return false;
    Next();
    return true;
}

bool TokenCursor::AcceptPunct(char c)
{
    if (!IsPunct(c))
        return false;
    Next();
    return true;
}

bool TokenCursor::AcceptKeyword(std::string_view keyword)
{
    if (!IsKeyword(keyword))
        return false;
    Next();
    return true;
}

void TokenCursor::ExpectPunct(char c)
{
    // A failed accept leaves the position alone, so the message describes the offending token.
    if (!AcceptPunct(c))
        Fail(Peek().where, std::string("expected '") + c + "' but found " + Describe(Peek()));
}

const Token& TokenCursor::ExpectString(std::string_view what)
{
    if (Peek().kind != TokenKind::String)
        Fail(Peek().where, "expected " + std::string(what) + " in quotes but found " + Describe(Peek()));
    return Next();
}

void TokenCursor::ExpectBlockStart()
{
    if (!AcceptKeyword("BEGIN") && !AcceptPunct('{'))
        Fail(Peek().where, "expected BEGIN but found " + Describe(Peek()));
}

bool TokenCursor::AcceptBlockEnd()
{
    return AcceptKeyword("END") || AcceptPunct('}');
}

std::string Describe(const Token& token)
{
    switch (token.kind) {
    case TokenKind::End:
        return "end of file";
    case TokenKind::String:
        return "string \"" + token.text + "\"";
    case TokenKind::Number:
        return "number " + std::to_string(token.number);
    default:
        return "'" + token.text + "'";
    }
}

} // namespace cerc
