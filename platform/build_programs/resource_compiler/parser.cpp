/*
 * Turns the token stream into a list of resources, one statement at a time until the tokens end.
 * Statement reads the name, then the type, and hands over to the method for that type, which
 * consumes the rest of the statement and passes the finished bytes to Add. Add refuses a second
 * resource of the same type and name. Strings take another path: they gather in strings_ over the
 * whole script and become resources after the last statement. The first error ends the run.
 */
#include "parser.h"

#include <algorithm>

#include "constants.h"
#include "byte_writer.h"
#include "diagnostic.h"
#include "image_files.h"
#include "read_file.h"
#include "text.h"

namespace cerc {
namespace {

bool IsOneOf(std::string_view word, std::initializer_list<std::string_view> choices)
{
    return std::any_of(choices.begin(), choices.end(),
                       [word](std::string_view choice) { return EqualsIgnoringCase(word, choice); });
}

// "#123": the platform's lookup reads such a name as the number.
bool ReadsAsNumber(const std::u16string& name)
{
    // A lone "#" and a name such as "#12a" are not numbers and stay text.
    return name.size() > 1 && name[0] == u'#' &&
           std::all_of(name.begin() + 1, name.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

// Changes only a to z, so the bytes of a multi-byte UTF-8 character stay whole.
std::string Upper(std::string text)
{
    for (auto& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

} // namespace

// files_ is a reference: the caller's list must outlive the parser, and it keeps the paths added
// so far even when Run throws.
Parser::Parser(const std::vector<Token>& tokens, std::vector<std::filesystem::path>& files)
    : cursor_(tokens), files_(files), lookup_([](const std::string& name) { return BuiltInConstant(name); })
{}

std::vector<Resource> Parser::Run()
{
    while (!cursor_.AtEnd())
        Statement();
    // Strings with neighbouring ids share a block even when they come from different STRINGTABLE
    // statements, so blocks can be built only once all statements are read. They all carry the
    // place of the first table.
    for (auto& block : strings_.Blocks())
        Add(NameOrOrdinal::Ordinal(type::string), NameOrOrdinal::Ordinal(block.id), std::move(block.bytes),
            stringsWhere_);
    // The list is moved out, so a parser is good for one Run.
    return std::move(resources_);
}

// STRINGTABLE and LANGUAGE have no name in front of them, so they are tried before a name is read.
void Parser::Statement()
{
    if (cursor_.AcceptKeyword("STRINGTABLE")) {
        StringTableStatement();
        return;
    }
    if (cursor_.AcceptKeyword("LANGUAGE")) {
        // Both values must parse but are then dropped: the language does not reach the resources.
        Expression();
        cursor_.ExpectPunct(',');
        Expression();
        return;
    }
    const Location where = cursor_.Peek().where;
    NameOrOrdinal name = ResourceName();
    const Token& kind = cursor_.Peek();
    if (kind.kind == TokenKind::Number) {
        cursor_.Next();
        // Tested before the number is narrowed below. Otherwise 65541 would turn into type 5 after
        // slipping past the list of reserved types, which compares the full number.
        if (kind.number > 0xFFFF)
            Fail(kind.where, "resource type " + std::to_string(kind.number) + " is out of range");
        // Raw bytes under a type the platform reads as a template or image
        // would bypass every check of its statement.
        for (const auto& [number, statement] : {std::pair{type::bitmap, "BITMAP"},
                                                {type::icon, "ICON"},
                                                {type::menu, "MENU"},
                                                {type::dialog, "DIALOG"},
                                                {type::string, "STRINGTABLE"},
                                                {type::groupIcon, "ICON"}})
            if (kind.number == number)
                Fail(kind.where,
                     "resource type " + std::to_string(number) + " is written by " + statement + " statements only");
        RawData(NameOrOrdinal::Ordinal(static_cast<std::uint16_t>(kind.number)), std::move(name), where);
        return;
    }
    if (kind.kind != TokenKind::Identifier)
        Fail(kind.where, "expected a resource type but found " + Describe(kind));
    // Upper case makes the comparisons below exact and also gives the name of a custom type, so
    // "mydata" and "MyData" are one type. The known but unsupported types are refused by name,
    // since the last branch would otherwise store them as raw data under a text type.
    const std::string keyword = Upper(cursor_.Next().text);
    if (keyword == "DIALOG" || keyword == "DIALOGEX")
        Dialog(std::move(name), where, keyword == "DIALOGEX");
    else if (keyword == "MENU")
        Menu(std::move(name), where);
    else if (keyword == "ICON")
        Icon(std::move(name), where);
    else if (keyword == "BITMAP")
        Bitmap(std::move(name), where);
    else if (keyword == "RCDATA")
        RawData(NameOrOrdinal::Ordinal(type::rcdata), std::move(name), where);
    else if (IsOneOf(keyword, {"ACCELERATORS", "CURSOR", "FONT", "MENUEX", "MESSAGETABLE", "VERSIONINFO", "TOOLBAR",
                               "HTML", "DLGINCLUDE", "PLUGPLAY", "VXD", "ANICURSOR", "ANIICON"}))
        Fail(kind.where, keyword + " resources are not supported");
    else
        RawData(NameOrOrdinal::Text(*ToUtf16(keyword)), std::move(name), where);
}

// A string, or an identifier that is no built-in constant, is a text name. Everything else,
// built-in constants included, is read as an expression and gives a number. Names from #define are
// already replaced by the time the tokens arrive here.
NameOrOrdinal Parser::ResourceName()
{
    const Token& token = cursor_.Peek();
    if ((token.kind == TokenKind::Identifier && !BuiltInConstant(token.text)) || token.kind == TokenKind::String) {
        cursor_.Next();
        const auto text = ToUtf16(token.text);
        if (!text || text->empty())
            Fail(token.where, "bad resource name");
        if (text->find(u'\0') != std::u16string::npos)
            Fail(token.where, "resource name holds a NUL character");
        if (ReadsAsNumber(*text))
            Fail(token.where, "resource name \"" + token.text + "\" is looked up as the number " +
                                  token.text.substr(1) + "; write the number");
        // Names that differ only in the case of ASCII letters become equal here, so Add reports
        // them as duplicates.
        return NameOrOrdinal::Text(UpperAscii(*text));
    }
    const Location where = token.where;
    const std::uint16_t ordinal = Word(where, "resource name");
    // What remains is 1 to 65535; a name written as -1 becomes 65535.
    if (ordinal == 0)
        Fail(where, "resource number 0 is not allowed");
    return NameOrOrdinal::Ordinal(ordinal);
}

// Takes these words in any number and order and drops them. The first other token stays for the
// caller.
void Parser::SkipMemoryOptions()
{
    while (cursor_.Peek().kind == TokenKind::Identifier &&
           IsOneOf(cursor_.Peek().text, {"DISCARDABLE", "MOVEABLE", "FIXED", "PURE", "IMPURE", "PRELOAD", "LOADONCALL",
                                         "SHARED", "NONSHARED"}))
        cursor_.Next();
}

// These clauses may repeat and come in any order. Their values must parse, but nothing is kept.
void Parser::SkipLanguage()
{
    for (;;) {
        if (cursor_.AcceptKeyword("LANGUAGE")) {
            Expression();
            cursor_.ExpectPunct(',');
            Expression();
        } else if (cursor_.AcceptKeyword("CHARACTERISTICS") || cursor_.AcceptKeyword("VERSION")) {
            Expression();
        } else {
            return;
        }
    }
}

Value Parser::Expression()
{
    return ParseExpression(cursor_, lookup_);
}

// Accepts 0 to 65535 and -32768 to -1, the latter seen as 0xFFFF8000 and up. So -2, held as
// 0xFFFFFFFE, is cut to 0xFFFE, while 65536 and -32769 (0xFFFF7FFF) fail. The caller passes where
// because the cursor has moved past the number when the range is tested.
std::uint16_t Parser::Word(const Location& where, const std::string& what)
{
    const Value value = Expression();
    // Negative numbers such as -1 and -2 stand for their 16-bit patterns.
    if (value.number > 0xFFFF && value.number < 0xFFFF8000u)
        Fail(where, what + " " + std::to_string(value.number) + " does not fit in 16 bits");
    return static_cast<std::uint16_t>(value.number);
}

// Reads the same 32 bits as a signed number. Unlike Word it refuses 40000, which would turn
// negative in 16 bits.
std::int16_t Parser::Coordinate()
{
    const Location where = cursor_.Peek().where;
    const auto value = static_cast<std::int32_t>(Expression().number);
    if (value < -32768 || value > 32767)
        Fail(where, "coordinate " + std::to_string(value) + " is out of range");
    return static_cast<std::int16_t>(value);
}

std::u16string Parser::Utf16(const Token& token)
{
    const auto text = ToUtf16(token.text);
    if (!text)
        Fail(token.where, "string is not valid UTF-8");
    return *text;
}

std::u16string Parser::TemplateText(const Token& token, const std::string& what)
{
    std::u16string text = Utf16(token);
    if (text.find(u'\0') != std::u16string::npos)
        Fail(token.where, what + " holds a NUL character");
    return text;
}

NameOrOrdinal Parser::FieldText(std::u16string text, const Token& token, const std::string& what)
{
    if (!text.empty() && text[0] == u'\xFFFF')
        Fail(token.where, what + " starts with U+FFFF, which marks a number");
    return NameOrOrdinal::Text(std::move(text));
}

// The name is resolved against the file that the token came from, so a script included from
// another directory names its files relative to itself.
std::filesystem::path Parser::FileNamed(const Token& token)
{
    const std::filesystem::path file = FileBeside(*token.where.file, token.text, token.where);
    files_.push_back(file);
    return file;
}

// The key is copied into defined_ before type and name are moved into the resource; the other way
// round it would record emptied texts. The isOrdinal flags keep the text name "5" apart from the
// number 5.
void Parser::Add(NameOrOrdinal type, NameOrOrdinal name, std::vector<std::uint8_t> bytes, const Location& where)
{
    if (!defined_.emplace(type.isOrdinal, type.ordinal, type.text, name.isOrdinal, name.ordinal, name.text).second)
        Fail(where, "resource defined twice");
    resources_.push_back(Resource{std::move(type), std::move(name), std::move(bytes), where});
}

void Parser::StringTableStatement()
{
    // A null file means that no table was met before. Only the first one sets the place that all
    // string blocks report.
    if (!stringsWhere_.file)
        stringsWhere_ = cursor_.Peek().where;
    SkipMemoryOptions();
    SkipLanguage();
    cursor_.ExpectBlockStart();
    while (!cursor_.AcceptBlockEnd()) {
        if (cursor_.AtEnd())
            Fail(cursor_.Peek().where, "missing END of STRINGTABLE");
        const Location where = cursor_.Peek().where;
        const std::uint16_t id = Word(where, "string id");
        // The comma between id and string is optional.
        cursor_.AcceptPunct(',');
        const Token& text = cursor_.ExpectString("string");
        std::u16string units = Utf16(text);
        // Each string carries its length in a word.
        if (units.size() > 0xFFFF)
            Fail(text.where, "string " + std::to_string(id) + " is longer than 65535 UTF-16 units");
        // strings_ lasts for the whole script, so an id used again in a later table is caught as
        // well.
        if (!strings_.Add(id, std::move(units)))
            Fail(where, "string " + std::to_string(id) + " defined twice");
    }
}

// One statement gives an icon resource for each image in the file and a group that bears the name.
// Image ids count up through the whole script: if the first file has 3 images they get 1 to 3, and
// the next file starts at 4.
void Parser::Icon(NameOrOrdinal name, const Location& where)
{
    SkipMemoryOptions();
    const Token& file = cursor_.ExpectString("icon file name");
    const auto images = ReadIconFile(FileNamed(file), file.where);
    // Keeps nextIconId_ from wrapping to 0. With the counter at 1, up to 65534 images fit and
    // leave it at 65535.
    if (images.size() > 0xFFFFu - nextIconId_)
        Fail(file.where, "too many icon images");
    const std::uint16_t firstId = nextIconId_;
    for (const IconImage& image : images)
        Add(NameOrOrdinal::Ordinal(type::icon), NameOrOrdinal::Ordinal(nextIconId_++), image.bytes, where);
    // The group is given only the first id, so the images must have been added in order with
    // consecutive ids.
    Add(NameOrOrdinal::Ordinal(type::groupIcon), std::move(name), EncodeIconGroup(images, firstId), where);
}

void Parser::Bitmap(NameOrOrdinal name, const Location& where)
{
    SkipMemoryOptions();
    const Token& file = cursor_.ExpectString("bitmap file name");
    Add(NameOrOrdinal::Ordinal(type::bitmap), std::move(name), ReadBitmapFile(FileNamed(file), file.where), where);
}

// Serves RCDATA, numbered types and custom text types. A string right after the options names a
// file whose content is the data; otherwise a block of values must follow.
void Parser::RawData(NameOrOrdinal type, NameOrOrdinal name, const Location& where)
{
    SkipMemoryOptions();
    SkipLanguage();
    if (cursor_.Peek().kind == TokenKind::String) {
        const Token& file = cursor_.Next();
        Add(std::move(type), std::move(name), ReadRawFile(FileNamed(file), file.where), where);
        return;
    }
    ByteWriter out;
    cursor_.ExpectBlockStart();
    while (!cursor_.AcceptBlockEnd()) {
        if (cursor_.AtEnd())
            Fail(cursor_.Peek().where, "missing END of data");
        const Token& token = cursor_.Peek();
        if (token.kind == TokenKind::String) {
            cursor_.Next();
            // Strings go in without a terminator; L"..." as UTF-16.
            if (token.isLong)
                out.Text(Utf16(token), false);
            else
                out.Bytes(std::span(reinterpret_cast<const std::uint8_t*>(token.text.data()), token.text.size()));
        } else {
            const Value value = Expression();
            // The L suffix decides the size: 1 takes two bytes and 1L takes four. Without it the
            // range is that of Word, so -1 is written as 0xFFFF.
            if (value.isLong)
                out.Dword(value.number);
            else if (value.number > 0xFFFF && value.number < 0xFFFF8000u)
                Fail(token.where, std::to_string(value.number) + " does not fit in a word; write it with an L suffix");
            else
                out.Word(static_cast<std::uint16_t>(value.number));
        }
        // Commas are optional between values and allowed after the last one.
        cursor_.AcceptPunct(',');
    }
    Add(std::move(type), std::move(name), out.Take(), where);
}

} // namespace cerc
