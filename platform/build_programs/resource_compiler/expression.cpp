/*
 * Evaluates expressions while parsing them by recursive descent, straight from the shared token
 * cursor and without building a tree. Each precedence level is a method that calls the next
 * tighter one, from Or down to Unary, and loops to make its operators left-associative.
 * ParseExpression enters at the loosest level. ParseStyle enters at Additive instead, because it
 * handles '|' and a leading NOT itself.
 */
#include "expression.h"

#include "diagnostic.h"
#include "text.h"

namespace cerc {
namespace {

// Parentheses and unary operators nest only this deep, so that a hostile
// script ends with an error rather than overflowing the stack.
constexpr int maxDepth = 256;

// The flags are sticky: one L-suffixed number or one named constant anywhere marks the whole
// result.
Value Combine(const Value& left, const Value& right, std::uint32_t number)
{
    return Value{number, left.isLong || right.isLong, left.named || right.named};
}

class ExpressionParser {
public:
    ExpressionParser(TokenCursor& cursor, const NameLookup& lookup) : cursor_(cursor), lookup_(lookup) {}

    Value Or()
    {
        Value value = LogicalAnd();
        while (cursor_.AcceptOperator("||")) {
            // The right side is parsed and evaluated even when the left already decides the
            // result, so an undefined name there is still an error.
            const Value right = LogicalAnd();
            value = Combine(value, right, (value.number != 0 || right.number != 0) ? 1 : 0);
        }
        return value;
    }

    Value Additive()
    {
        Value value = Unary();
        for (;;) {
            if (cursor_.AcceptPunct('+')) {
                const Value right = Unary();
                // Unsigned arithmetic wraps modulo 2^32, so 1 - 2 gives 0xFFFFFFFF rather than an
                // error.
                value = Combine(value, right, value.number + right.number);
            } else if (cursor_.AcceptPunct('-')) {
                const Value right = Unary();
                value = Combine(value, right, value.number - right.number);
            } else {
                return value;
            }
        }
    }

private:
    Value LogicalAnd()
    {
        Value value = BitOr();
        while (cursor_.AcceptOperator("&&")) {
            const Value right = BitOr();
            value = Combine(value, right, (value.number != 0 && right.number != 0) ? 1 : 0);
        }
        return value;
    }

    Value BitOr()
    {
        Value value = BitAnd();
        while (cursor_.AcceptPunct('|')) {
            const Value right = BitAnd();
            value = Combine(value, right, value.number | right.number);
        }
        return value;
    }

    Value BitAnd()
    {
        Value value = Equality();
        while (cursor_.AcceptPunct('&')) {
            const Value right = Equality();
            value = Combine(value, right, value.number & right.number);
        }
        return value;
    }

    Value Equality()
    {
        Value value = Relation();
        for (;;) {
            const bool equal = cursor_.AcceptOperator("==");
            if (!equal && !cursor_.AcceptOperator("!="))
                return value;
            const Value right = Relation();
            // One test serves both operators: for 3 != 4 the inner comparison is false and equal
            // is false, so they match and the result is 1.
            value = Combine(value, right, (value.number == right.number) == equal ? 1 : 0);
        }
    }

    Value Relation()
    {
        Value value = Additive();
        for (;;) {
            // Stays empty when no candidate matches; once it is set, the check in the loop stops a
            // second operator from being consumed in the same round.
            std::string op;
            for (const char* candidate : {"<=", ">=", "<", ">"})
                if (op.empty() && cursor_.AcceptOperator(candidate))
                    op = candidate;
            if (op.empty())
                return value;
            const Value right = Additive();
            // Comparisons are signed although values are stored unsigned, so -1 < 1 holds even
            // though -1 is kept as 0xFFFFFFFF.
            const auto a = static_cast<std::int32_t>(value.number), b = static_cast<std::int32_t>(right.number);
            const bool holds = op == "<" ? a < b : op == ">" ? a > b : op == "<=" ? a <= b : a >= b;
            value = Combine(value, right, holds ? 1 : 0);
        }
    }

    Value Unary()
    {
        const Token& token = cursor_.Next();
        // Every recursion passes through here, parentheses included, as they go from Or back down
        // to Unary. Counting in this one place therefore bounds the stack depth.
        const Nesting nesting(depth_, token.where);
        if (token.kind == TokenKind::Punct && token.text == "-") {
            Value value = Unary();
            value.number = 0u - value.number;
            return value;
        }
        if ((token.kind == TokenKind::Punct && token.text == "~") ||
            (token.kind == TokenKind::Identifier && EqualsIgnoringCase(token.text, "NOT"))) {
            // NOT binds as tightly as ~, so NOT 1 + 1 is (~1) + 1, or 0xFFFFFFFF.
            Value value = Unary();
            value.number = ~value.number;
            return value;
        }
        if (token.kind == TokenKind::Punct && token.text == "!") {
            Value value = Unary();
            value.number = value.number == 0 ? 1 : 0;
            return value;
        }
        if (token.kind == TokenKind::Punct && token.text == "(") {
            const Value value = Or();
            cursor_.ExpectPunct(')');
            return value;
        }
        if (token.kind == TokenKind::Number)
            return Value{token.number, token.isLong, false};
        if (token.kind == TokenKind::Identifier) {
            const auto number = lookup_(token.text);
            if (!number)
                Fail(token.where, "undefined name '" + token.text + "'");
            // A named constant never counts as long, whatever its size.
            return Value{*number, false, true};
        }
        Fail(token.where, "expected a number but found " + Describe(token));
    }

    // Counts one level of nesting for as long as it lives.
    class Nesting {
    public:
        Nesting(int& depth, const Location& where) : depth_(depth)
        {
            if (++depth_ > maxDepth)
                Fail(where, "expression nested more than " + std::to_string(maxDepth) + " deep");
        }
        ~Nesting() { --depth_; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;

    private:
        int& depth_;
    };

    TokenCursor& cursor_;
    const NameLookup& lookup_;
    int depth_ = 0;
};

} // namespace

Value ParseExpression(TokenCursor& cursor, const NameLookup& lookup)
{
    return ExpressionParser(cursor, lookup).Or();
}

StyleValue ParseStyle(TokenCursor& cursor, const NameLookup& lookup, std::uint32_t defaultStyle)
{
    StyleValue style{defaultStyle, 0, false};
    do {
        // NOT must be taken before the term is parsed; otherwise Unary would complement the number
        // and nearly every bit would be OR'ed in. With a default of 0x50000000, "NOT 0x10000000 |
        // 2" gives applied 0x40000002 and written 2.
        const bool clear = cursor.AcceptKeyword("NOT");
        // Additive stops at '|', which leaves the separator for this loop; a '|' inside
        // parentheses still belongs to the term. Terms act from left to right, so a later one can
        // set a bit again that NOT cleared.
        const Value term = ExpressionParser(cursor, lookup).Additive();
        if (clear) {
            style.applied &= ~term.number;
            style.written &= ~term.number;
        } else {
            style.applied |= term.number;
            style.written |= term.number;
        }
        style.named = style.named || term.named || clear;
    } while (cursor.AcceptPunct('|'));
    return style;
}

} // namespace cerc
