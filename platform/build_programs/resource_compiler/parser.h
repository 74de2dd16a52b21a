// The statements of a resource script, read from preprocessed tokens into
// compiled resources.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "dialog_template.h"
#include "expression.h"
#include "menu_template.h"
#include "resource.h"
#include "string_table.h"
#include "token_cursor.h"

namespace cerc {

class Parser {
public:
    // Files that statements read (icons, bitmaps, data) are added to files.
    Parser(const std::vector<Token>& tokens, std::vector<std::filesystem::path>& files);

    // Throws CompileError on the first error.
    std::vector<Resource> Run();

private:
    void Statement();
    NameOrOrdinal ResourceName();
    void SkipMemoryOptions();
    void SkipLanguage();
    Value Expression();
    std::uint16_t Word(const Location& where, const std::string& what);
    std::int16_t Coordinate();
    std::u16string Utf16(const Token& token);
    // Text of a template, which the platform reads up to its first NUL.
    std::u16string TemplateText(const Token& token, const std::string& what);
    // Text of a name-or-number field, which the platform reads as a number
    // when it starts with U+FFFF.
    NameOrOrdinal FieldText(std::u16string text, const Token& token, const std::string& what);
    std::filesystem::path FileNamed(const Token& token);
    void Add(NameOrOrdinal type, NameOrOrdinal name, std::vector<std::uint8_t> bytes, const Location& where);

    // dialog_parser.cpp
    void Dialog(NameOrOrdinal name, const Location& where, bool extended);
    DialogControl Control(bool extended);
    NameOrOrdinal ControlText();
    NameOrOrdinal ControlClass();

    // menu_parser.cpp
    void Menu(NameOrOrdinal name, const Location& where);
    std::vector<MenuItem> MenuItems(int depth);
    std::uint16_t MenuOptions();

    void StringTableStatement();
    void Icon(NameOrOrdinal name, const Location& where);
    void Bitmap(NameOrOrdinal name, const Location& where);
    void RawData(NameOrOrdinal type, NameOrOrdinal name, const Location& where);

    TokenCursor cursor_;
    std::vector<std::filesystem::path>& files_;
    NameLookup lookup_;
    StringTable strings_;
    Location stringsWhere_;
    std::vector<Resource> resources_;
    std::set<std::tuple<bool, std::uint16_t, std::u16string, bool, std::uint16_t, std::u16string>> defined_;
    std::uint16_t nextIconId_ = 1;
};

} // namespace cerc
