/*
 * Turns the preprocessed tokens into a flat list of resources, each a type, a name and bytes.
 * Statement reads the name and the type, then hands over to the reader for that type; icons,
 * bitmaps and raw data go straight to Add, which refuses a second resource of the same type and
 * name. Strings instead gather in strings_ across all tables and become resources only when Run
 * reaches the end of the script. The first error leaves through Fail and ends the whole parse.
 */
#include "parser.h"

#include <algorithm>

#include "constants.h"
#include "byte_writer.h"
#include "diagnostic.h"
#include "image_files.h"
#include "text.h"

namespace cerc {
namespace {

bool IsOneOf(std::string_view word, std::initializer_list<std::string_view> choices)
{
    return std::any_of(choices.begin(), choices.end(),
                       [word](std::string_view choice) { return EqualsIgnoringCase(word, choice); });
}

std::string Upper(std::string text)
{
    for (auto& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

} // namespace

Parser::Parser(const std::vector<Token>& tokens, std::vector<std::filesystem::path>& files)
    : cursor_(tokens), files_(files), lookup_([](const std::string& name) { return BuiltInConstant(name); })
{
}

std::vector<Resource> Parser::Run()
{
    while (!cursor_.AtEnd())
        Statement();
    // Blocks wait until the end because separate tables may fill one block: strings 3 and 9 both
    // belong to block 1. A clash is reported at the first table.
    for (auto& block : strings_.Blocks())
        Add(NameOrOrdinal::Ordinal(type::string), NameOrOrdinal::Ordinal(block.id), std::move(block.bytes),
            stringsWhere_);
    return std::move(resources_);
}

void Parser::Statement()
{
    if (cursor_.AcceptKeyword("STRINGTABLE")) {
        StringTableStatement();
        return;
    }
    // The two numbers are parsed only to step over them; the language is not kept with any
    // resource.
    if (cursor_.AcceptKeyword("LANGUAGE")) {
        Expression();
        cursor_.ExpectPunct(',');
        Expression();
        return;
    }
    const Location where = cursor_.Peek().where;
    NameOrOrdinal name = ResourceName();
    const Token& kind = cursor_.Peek();
    // A numeric type is taken as raw data, even when its number is that of a type with its own
    // keyword, so no icon or bitmap file is converted here.
    if (kind.kind == TokenKind::Number) {
        cursor_.Next();
        if (kind.number > 0xFFFF)
            Fail(kind.where, "resource type " + std::to_string(kind.number) + " is out of range");
        RawData(NameOrOrdinal::Ordinal(static_cast<std::uint16_t>(kind.number)), std::move(name), where);
        return;
    }
    if (kind.kind != TokenKind::Identifier)
        Fail(kind.where, "expected a resource type but found " + Describe(kind));
    // Keywords match in any case. Known types without a reader must fail here, since the last
    // branch would otherwise store them as custom types under their own name.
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
    else if (IsOneOf(keyword, {"ACCELERATORS", "CURSOR", "FONT", "MENUEX", "MESSAGETABLE", "VERSIONINFO",
                               "TOOLBAR", "HTML", "DLGINCLUDE", "PLUGPLAY", "VXD", "ANICURSOR", "ANIICON"}))
        Fail(kind.where, keyword + " resources are not supported");
    else
        RawData(NameOrOrdinal::Text(*ToUtf16(keyword)), std::move(name), where);
}

// A plain identifier or a quoted string becomes an upper-cased text name, so about and "ABOUT" are
// the same resource. Identifiers that are built-in constants are left to the expression parser and
// give an ordinal, as numbers do.
NameOrOrdinal Parser::ResourceName()
{
    const Token& token = cursor_.Peek();
    if ((token.kind == TokenKind::Identifier && !BuiltInConstant(token.text)) || token.kind == TokenKind::String) {
        cursor_.Next();
        const auto text = ToUtf16(token.text);
        if (!text || text->empty())
            Fail(token.where, "bad resource name");
        return NameOrOrdinal::Text(UpperAscii(*text));
    }
    const Location where = token.where;
    const std::uint16_t ordinal = Word(where, "resource name");
    // MAKEINTRESOURCE(0) is a null pointer, which FindResource refuses as a name.
    if (ordinal == 0)
        Fail(where, "resource number 0 is not allowed");
    return NameOrOrdinal::Ordinal(ordinal);
}

void Parser::SkipMemoryOptions()
{
    while (cursor_.Peek().kind == TokenKind::Identifier &&
           IsOneOf(cursor_.Peek().text, {"DISCARDABLE", "MOVEABLE", "FIXED", "PURE", "IMPURE", "PRELOAD",
                                         "LOADONCALL", "SHARED", "NONSHARED"}))
        cursor_.Next();
}

// Accepts these clauses in any order and number, and drops their values.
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

// Narrows a 32-bit result to its low 16 bits. 65535 passes, and so does -32768, held as
// 0xFFFF8000, which becomes 0x8000; 70000 and -32769 (0xFFFF7FFF) are refused.
std::uint16_t Parser::Word(const Location& where, const std::string& what)
{
    const Value value = Expression();
    // Negative numbers such as -1 and -2 stand for their 16-bit patterns.
    if (value.number > 0xFFFF && value.number < 0xFFFF8000u)
        Fail(where, what + " " + std::to_string(value.number) + " does not fit in 16 bits");
    return static_cast<std::uint16_t>(value.number);
}

std::int16_t Parser::Coordinate()
{
    const Location where = cursor_.Peek().where;
    // Read as signed here, so 40000, which Word would take, is out of range.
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

std::filesystem::path Parser::FileNamed(const Token& token)
{
    // Relative names start from the file the token was written in, which may be an included one,
    // not from the main script. The path is also recorded as a build dependency.
    const std::filesystem::path script(*token.where.file);
    const std::filesystem::path file = script.parent_path() / token.text;
    files_.push_back(file);
    return file;
}

void Parser::Add(NameOrOrdinal type, NameOrOrdinal name, std::vector<std::uint8_t> bytes, const Location& where)
{
    const bool taken = std::any_of(resources_.begin(), resources_.end(), [&](const Resource& resource) {
        return resource.type == type && resource.name == name;
    });
    if (taken)
        Fail(where, "resource defined twice");
    resources_.push_back(Resource{std::move(type), std::move(name), std::move(bytes), where});
}

void Parser::StringTableStatement()
{
    // A null file marks that no table has been seen yet, so later tables leave the first one's
    // place alone.
    if (!stringsWhere_.file)
        stringsWhere_ = cursor_.Peek().where;
    SkipMemoryOptions();
    SkipLanguage();
    cursor_.ExpectBlockStart();
    while (!cursor_.AcceptBlockEnd()) {
        if (cursor_.AtEnd())
            Fail(cursor_.Peek().where, "missing END of STRINGTABLE");
        // Taken before Word moves the cursor on, so that a duplicate is reported at its id.
        // Duplicates count across all tables, not just within this one.
        const Location where = cursor_.Peek().where;
        const std::uint16_t id = Word(where, "string id");
        cursor_.AcceptPunct(',');
        const Token& text = cursor_.ExpectString("string");
        if (!strings_.Add(id, Utf16(text)))
            Fail(where, "string " + std::to_string(id) + " defined twice");
    }
}

// One icon file becomes several resources: each image under a number of its own, and a group that
// carries the script's name and refers to the images.
void Parser::Icon(NameOrOrdinal name, const Location& where)
{
    SkipMemoryOptions();
    const Token& file = cursor_.ExpectString("icon file name");
    const auto images = ReadIconFile(FileNamed(file), file.where);
    // Checked before any image is added, so the shared 16-bit counter cannot wrap and reuse
    // numbers. With the counter at 0xFFFE one more image fits, and two are refused.
    if (images.size() > 0xFFFFu - nextIconId_)
        Fail(file.where, "too many icon images");
    // The loop moves the counter on, but the group needs the first number. From 4, three images
    // take 4, 5 and 6, and the next icon starts at 7.
    const std::uint16_t firstId = nextIconId_;
    for (const IconImage& image : images)
        Add(NameOrOrdinal::Ordinal(type::icon), NameOrOrdinal::Ordinal(nextIconId_++), image.bytes, where);
    Add(NameOrOrdinal::Ordinal(type::groupIcon), std::move(name), EncodeIconGroup(images, firstId), where);
}

void Parser::Bitmap(NameOrOrdinal name, const Location& where)
{
    SkipMemoryOptions();
    const Token& file = cursor_.ExpectString("bitmap file name");
    Add(NameOrOrdinal::Ordinal(type::bitmap), std::move(name), ReadBitmapFile(FileNamed(file), file.where), where);
}

void Parser::RawData(NameOrOrdinal type, NameOrOrdinal name, const Location& where)
{
    SkipMemoryOptions();
    SkipLanguage();
    // A string before any block names a file whose contents are the data; inside a block a string
    // is data itself.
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
            // The suffix sets the size: 1 is written as a word, 1L as a dword. Without it,
            // negative values down to -32768 keep their low 16 bits.
            if (value.isLong)
                out.Dword(value.number);
            else if (value.number > 0xFFFF && value.number < 0xFFFF8000u)
                Fail(token.where, std::to_string(value.number) + " does not fit in a word; write it with an L suffix");
            else
                out.Word(static_cast<std::uint16_t>(value.number));
        }
        // Commas are optional, and one may follow the last item.
        cursor_.AcceptPunct(',');
    }
    Add(std::move(type), std::move(name), out.Take(), where);
}

} // namespace cerc
