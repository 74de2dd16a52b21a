/*
 * Turns a script and the files it includes into one flat list of tokens. Each line loses its
 * comments and then goes either to Directive or through the lexer, Expand and Append. Included
 * files recurse through ReadFile and ReadText and share the definitions, the stack of open
 * conditionals and the expansion counters, so a name defined in a header holds in the lines after
 * its #include. An object serves one script: its result is moved out and its counters are never
 * reset.
 */
#include "preprocessor.h"

#include <cctype>
#include <unordered_map>

#include "diagnostic.h"
#include "expression.h"
#include "lexer.h"
#include "read_file.h"
#include "text.h"
#include "token_cursor.h"

namespace cerc {
namespace {

// Ends a file that keeps including itself. The script itself is at depth 0.
constexpr int maxIncludeDepth = 32;
// A name defined through a chain of other names expands only this deep, and
// into no more tokens than this, so that a long #define chain or names that
// double at each step end with an error, not the stack or the memory of the
// machine.
constexpr int maxExpansionDepth = 256;
// A name that doubles at each of 16 steps gives exactly 65536 tokens and still passes; one more
// doubling fails.
constexpr std::size_t maxExpansionTokens = 1u << 16;
// All the tokens of a script after expansion.
constexpr std::size_t maxScriptTokens = 1u << 20;
// The bounds above count what comes out; these two count the work, so that
// no script takes long: every token that expansion visits in a script (names
// that expand into nothing included), and the bytes of text of the tokens
// that names expand through (each is looked up or copied).
constexpr std::size_t maxExpansionSteps = 4 * maxScriptTokens;
constexpr std::size_t maxExpansionText = 1u << 24;

struct Definition {
    std::vector<Token> tokens;
    // Set while the name expands: met again inside, it stays as it is.
    bool expanding = false;
};

// One open #if with its branches. At most one branch becomes active, and none does when the text
// around the #if is skipped.
struct Conditional {
    bool parentActive;
    bool active;
    // Set once a branch has been active, which keeps the later #elif and #else branches off.
    bool taken;
    bool sawElse;
    // Place of the opening directive, reported when the #endif is missing.
    Location where;
};

// Removes comments from one line; inBlock carries an open /* */ to the next.
std::string StripComments(std::string_view line, bool& inBlock)
{
    std::string out;
    // Starts afresh on each line, so a quote left open does not hide the comments of the next
    // line.
    bool inString = false;
    for (std::size_t i = 0; i < line.size();) {
        const char c = line[i];
        if (inBlock) {
            if (line.substr(i, 2) == "*/") {
                inBlock = false;
                out.push_back(' ');
                i += 2;
            } else {
                ++i;
            }
        } else if (inString) {
            out.push_back(c);
            // A backslash is copied together with the character after it, so \" does not end the
            // string.
            if (c == '\\' && i + 1 < line.size()) {
                out.push_back(line[i + 1]);
                i += 2;
                continue;
            }
            inString = c != '"';
            ++i;
        } else if (line.substr(i, 2) == "//") {
            break;
        } else if (line.substr(i, 2) == "/*") {
            inBlock = true;
            i += 2;
        } else {
            inString = c == '"';
            out.push_back(c);
            ++i;
        }
    }
    return out;
}

// '\r' counts as blank, so lines that end in CR LF work although ReadText splits at '\n' alone.
std::string_view Trim(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r\f\v");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\f\v");
    return text.substr(first, last - first + 1);
}

// Such a file, when included, gives only its directives. Its other lines are C or C++ declarations
// that the parser could not read.
bool HeaderOnly(const std::filesystem::path& file)
{
    const std::string extension = file.extension().string();
    return EqualsIgnoringCase(extension, ".h") || EqualsIgnoringCase(extension, ".c") ||
           EqualsIgnoringCase(extension, ".hpp");
}

class Preprocessor {
public:
    Preprocessed Run(const std::filesystem::path& script)
    {
        ReadFile(script, Location{}, 0);
        return std::move(result_);
    }

    // Takes the script's text from memory. The path is still listed among the files, and quoted
    // includes are resolved against it.
    Preprocessed RunText(std::string_view text, const std::filesystem::path& script)
    {
        result_.files.push_back(script);
        ReadText(text, script, 0);
        return std::move(result_);
    }

private:
    // The innermost entry is enough, because a branch becomes active only if its parentActive is
    // set.
    bool Active() const { return conditionals_.empty() || conditionals_.back().active; }

    void ReadFile(const std::filesystem::path& path, const Location& includedFrom, int depth)
    {
        const Location where =
            includedFrom.file ? includedFrom : Location{std::make_shared<const std::string>(path.string()), 0};
        const auto bytes = ReadRawFile(path, where);
        // Listed once it has been read and before its own includes are. A file included twice is
        // listed twice.
        result_.files.push_back(path);
        ReadText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), path, depth);
    }

    void ReadText(std::string_view text, const std::filesystem::path& path, int depth)
    {
        // All tokens of this text share the one copy of its path.
        const auto name = std::make_shared<const std::string>(path.string());
        // Holds for included files only: a script that is itself named .h is read in full.
        const bool headerOnly = depth > 0 && HeaderOnly(path);
        // An #if must be closed before the text that opened it ends, or it fails below.
        const std::size_t openAtStart = conditionals_.size();
        bool inBlock = false;
        int number = 0;
        while (!text.empty()) {
            const std::size_t end = text.find('\n');
            const std::string_view line = text.substr(0, end);
            text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
            ++number;
            const Location where{name, number};
            const std::string code = StripComments(line, inBlock);
            const std::string_view trimmed = Trim(code);
            // Directives are handed on even from skipped text, so that nested #if and #endif stay
            // paired.
            if (!trimmed.empty() && trimmed.front() == '#')
                Directive(trimmed.substr(1), where, path, depth);
            else if (!headerOnly && Active() && !trimmed.empty())
                Append(LexLine(trimmed, where), where);
        }
        if (conditionals_.size() > openAtStart)
            Fail(conditionals_.back().where, "#if without #endif");
    }

    // The conditional directives come first because they count in skipped text too. The rest are
    // obeyed only where the text is active, so an unknown directive in a skipped part is no error.
    void Directive(std::string_view text, const Location& where, const std::filesystem::path& path, int depth)
    {
        text = Trim(text);
        std::size_t end = 0;
        // The name ends at the first character that is no letter, so #if(X) and #include"file"
        // need no space.
        while (end < text.size() && (std::isalpha(static_cast<unsigned char>(text[end]))))
            ++end;
        const std::string name(text.substr(0, end));
        const std::string_view rest = Trim(text.substr(end));

        if (name == "ifdef" || name == "ifndef") {
            const bool defined = defines_.count(SingleName(rest, where, name)) != 0;
            // For #ifndef with an undefined name both sides are false, so the branch opens.
            Open((name == "ifdef") == defined, where);
        } else if (name == "if") {
            // Active comes first, so that a condition in skipped text is not even parsed.
            Open(Active() && Evaluate(rest, where), where);
        } else if (name == "elif") {
            Conditional& open = Current("#elif", where);
            if (open.sawElse)
                Fail(where, "#elif after #else");
            // The condition is evaluated only if it can matter. With #if 0, #elif 1, #elif 1 the
            // second branch sets taken, and the third stays off unread.
            open.active = open.parentActive && !open.taken && Evaluate(rest, where);
            open.taken = open.taken || open.active;
        } else if (name == "else") {
            Conditional& open = Current("#else", where);
            if (open.sawElse)
                Fail(where, "#else after #else");
            open.sawElse = true;
            open.active = open.parentActive && !open.taken;
            open.taken = true;
        } else if (name == "endif") {
            Current("#endif", where);
            conditionals_.pop_back();
        } else if (!Active()) {
            // Other directives in skipped text are not read.
        } else if (name == "define") {
            Define(rest, where);
        } else if (name == "undef") {
            // Erasing a name that was never defined does nothing.
            defines_.erase(SingleName(rest, where, name));
        } else if (name == "include") {
            Include(rest, where, path, depth);
        } else if (name == "pragma") {
            // Code pages and the like: the script is read as UTF-8.
        } else if (name == "error") {
            Fail(where, "#error " + std::string(rest));
        } else {
            Fail(where, "unknown directive #" + name);
        }
    }

    // The name is lexed but not expanded, so #ifdef asks about the name itself and not about what
    // it stands for.
    std::string SingleName(std::string_view rest, const Location& where, const std::string& directive)
    {
        const auto tokens = LexLine(rest, where);
        if (tokens.size() != 1 || tokens[0].kind != TokenKind::Identifier)
            Fail(where, "#" + directive + " expects one name");
        return tokens[0].text;
    }

    void Open(bool active, const Location& where)
    {
        const bool parent = Active();
        conditionals_.push_back(Conditional{parent, parent && active, parent && active, false, where});
    }

    // The reference holds until conditionals_ is next pushed or popped. Evaluate does neither, so
    // #elif may keep it across that call.
    Conditional& Current(const std::string& directive, const Location& where)
    {
        if (conditionals_.empty())
            Fail(where, directive + " without #if");
        return conditionals_.back();
    }

    bool Evaluate(std::string_view rest, const Location& where)
    {
        // "defined NAME" and "defined(NAME)" become 1 or 0 before expansion.
        const auto raw = LexLine(rest, where);
        std::vector<Token> tokens;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i].kind != TokenKind::Identifier || raw[i].text != "defined") {
                tokens.push_back(raw[i]);
                continue;
            }
            // In "defined ( X )" at i, the name is at i + 2 and the closing parenthesis at i + 3.
            const bool parenthesised = i + 1 < raw.size() && raw[i + 1].text == "(";
            const std::size_t at = i + (parenthesised ? 2 : 1);
            if (at >= raw.size() || raw[at].kind != TokenKind::Identifier ||
                (parenthesised && (at + 1 >= raw.size() || raw[at + 1].text != ")")))
                Fail(where, "bad use of defined");
            // Done on the raw tokens, since expansion would replace the very name being asked
            // about.
            tokens.push_back(Token{TokenKind::Number, {}, defines_.count(raw[at].text) ? 1u : 0u, false, where});
            // Leaves i on the last token used; the loop then steps past it.
            i = at + (parenthesised ? 1 : 0);
        }
        const auto expanded = Expand(tokens, where);
        // Also reached when the condition is a name defined as nothing.
        if (expanded.empty())
            Fail(where, "#if without a condition");
        TokenCursor cursor(expanded);
        // As in C, a name that is still unknown counts as 0.
        const NameLookup lookup = [](const std::string&) { return std::optional<std::uint32_t>(0); };
        const Value value = ParseExpression(cursor, lookup);
        // A condition such as "1 2" parses as 1 and leaves a token over.
        if (!cursor.AtEnd())
            Fail(where, "unexpected " + Describe(cursor.Peek()) + " in #if");
        return value.number != 0;
    }

    // The name is scanned by hand because the tokens would not show whether a space precedes the
    // parenthesis: "A (1)" defines A, while "A(x)" is refused.
    void Define(std::string_view rest, const Location& where)
    {
        std::size_t end = 0;
        while (end < rest.size() && (std::isalnum(static_cast<unsigned char>(rest[end])) || rest[end] == '_'))
            ++end;
        if (end == 0 || std::isdigit(static_cast<unsigned char>(rest[0])))
            Fail(where, "#define expects a name");
        if (end < rest.size() && rest[end] == '(')
            Fail(where, "#define with parameters is not supported");
        // The tokens are stored unexpanded, so names in them are looked up at each use and may be
        // defined later. A second #define replaces the first, and an empty one makes the name
        // vanish.
        defines_[std::string(rest.substr(0, end))] = Definition{LexLine(rest.substr(end), where)};
    }

    void Include(std::string_view rest, const Location& where, const std::filesystem::path& path, int depth)
    {
        if (!rest.empty() && rest.front() == '<')
            return; // The platform's own headers: their constants are built in.
        // A lone quote is both first and last character, hence the test of the size.
        if (rest.size() < 2 || rest.front() != '"' || rest.back() != '"')
            Fail(where, "#include expects a \"file\"");
        if (depth + 1 > maxIncludeDepth)
            Fail(where, "#include nested too deeply");
        ReadFile(FileBeside(path.string(), std::string(rest.substr(1, rest.size() - 2)), where), where, depth + 1);
    }

    std::vector<Token> Expand(const std::vector<Token>& tokens, const Location& line)
    {
        std::vector<Token> out;
        // Each token of the line starts its own count at out.size(), so the limit on tokens holds
        // for each name and not for the line.
        for (const Token& token : tokens)
            ExpandInto(token, token.where, line, 0, out.size(), out);
        return out;
    }

    // first: where the expansion of the line's name began in out.
    void ExpandInto(const Token& token, const Location& where, const Location& line, int depth, std::size_t first,
                    std::vector<Token>& out)
    {
        if (++expansionSteps_ > maxExpansionSteps)
            Fail(line, "the script's names take more than " + std::to_string(maxExpansionSteps) + " steps to expand");
        // Tokens written in the line itself are at depth 0 and add nothing to the count of text.
        if (depth > 0 && (expansionText_ += token.text.size()) > maxExpansionText)
            Fail(line,
                 "the script's names expand through more than " + std::to_string(maxExpansionText) + " bytes of text");
        if (token.kind == TokenKind::Identifier) {
            const auto found = defines_.find(token.text);
            // With A defined as B and B as A, expanding A reaches B and then A again, which is put
            // out as a plain identifier. This is what ends the recursion.
            if (found != defines_.end() && !found->second.expanding) {
                if (depth >= maxExpansionDepth)
                    Fail(line, "'" + token.text + "' expands through more than " + std::to_string(maxExpansionDepth) +
                                   " nested names");
                Definition& definition = found->second;
                definition.expanding = true;
                for (const Token& inner : definition.tokens)
                    ExpandInto(inner, where, line, depth + 1, first, out);
                // Cleared on the way out, so that the second A in "A A" expands as well.
                definition.expanding = false;
                return;
            }
        }
        if (depth > 0 && out.size() - first >= maxExpansionTokens)
            Fail(line, "a name expands into more than " + std::to_string(maxExpansionTokens) + " tokens");
        Token placed = token;
        // The token takes the place where the name is used, not that of its #define. Errors then
        // point at the using line, and a file name held in a definition is resolved from the using
        // file.
        placed.where = where;
        out.push_back(std::move(placed));
    }

    void Append(const std::vector<Token>& tokens, const Location& line)
    {
        for (Token& token : Expand(tokens, line)) {
            if (result_.tokens.size() >= maxScriptTokens)
                Fail(line, "the script expands into more than " + std::to_string(maxScriptTokens) + " tokens");
            result_.tokens.push_back(std::move(token));
        }
    }

    Preprocessed result_;
    std::unordered_map<std::string, Definition> defines_;
    // Both counters run over the whole script, its headers and its #if conditions included.
    std::size_t expansionSteps_ = 0;
    std::size_t expansionText_ = 0;
    std::vector<Conditional> conditionals_;
};

} // namespace

// Each call starts with a new object, so no definition carries over from one script to the next.
Preprocessed Preprocess(const std::filesystem::path& script)
{
    return Preprocessor().Run(script);
}

Preprocessed PreprocessText(std::string_view text, const std::filesystem::path& scriptPath)
{
    return Preprocessor().RunText(text, scriptPath);
}

} // namespace cerc
