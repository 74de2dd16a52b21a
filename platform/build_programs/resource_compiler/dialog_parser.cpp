// DIALOG statements and their controls.
#include <array>

#include "constants.h"
#include "diagnostic.h"
#include "parser.h"
#include "text.h"

namespace cerc {
namespace {

constexpr std::uint32_t wsChildVisible = 0x50000000;
constexpr std::uint32_t wsCaption = 0x00C00000;
// WS_POPUP | WS_BORDER | WS_SYSMENU, the style of a dialog without STYLE.
constexpr std::uint32_t defaultDialogStyle = 0x80880000;

enum class Form {
    Control, // CONTROL text, id, class, style, x, y, cx, cy [, exstyle]
    Text,    // NAME text, id, x, y, cx, cy [, style [, exstyle]]
    NoText,  // NAME id, x, y, cx, cy [, style [, exstyle]]
    Icon,    // ICON icon, id, x, y [, cx, cy [, style [, exstyle]]]
};

struct Shorthand {
    std::string_view keyword;
    Form form;
    std::uint16_t atom;
    std::uint32_t style; // WS_CHILD and WS_VISIBLE come on top
};

constexpr std::uint16_t button = 0x80, edit = 0x81, staticAtom = 0x82, listBox = 0x83, scrollBar = 0x84,
                        comboBox = 0x85;

constexpr Shorthand shorthands[] = {
    {"CONTROL", Form::Control, 0, 0},
    {"LTEXT", Form::Text, staticAtom, 0x00020000},       // SS_LEFT | WS_GROUP
    {"CTEXT", Form::Text, staticAtom, 0x00020001},       // SS_CENTER | WS_GROUP
    {"RTEXT", Form::Text, staticAtom, 0x00020002},       // SS_RIGHT | WS_GROUP
    {"ICON", Form::Icon, staticAtom, 0x00000003},        // SS_ICON
    {"EDITTEXT", Form::NoText, edit, 0x00810000},        // ES_LEFT | WS_BORDER | WS_TABSTOP
    {"GROUPBOX", Form::Text, button, 0x00000007},        // BS_GROUPBOX
    {"PUSHBUTTON", Form::Text, button, 0x00010000},      // BS_PUSHBUTTON | WS_TABSTOP
    {"DEFPUSHBUTTON", Form::Text, button, 0x00010001},   // BS_DEFPUSHBUTTON | WS_TABSTOP
    {"CHECKBOX", Form::Text, button, 0x00010002},        // BS_CHECKBOX | WS_TABSTOP
    {"AUTOCHECKBOX", Form::Text, button, 0x00010003},    // BS_AUTOCHECKBOX | WS_TABSTOP
    {"RADIOBUTTON", Form::Text, button, 0x00010004},     // BS_RADIOBUTTON | WS_TABSTOP
    {"STATE3", Form::Text, button, 0x00010005},          // BS_3STATE | WS_TABSTOP
    {"AUTO3STATE", Form::Text, button, 0x00010006},      // BS_AUTO3STATE | WS_TABSTOP
    {"AUTORADIOBUTTON", Form::Text, button, 0x00010009}, // BS_AUTORADIOBUTTON | WS_TABSTOP
    {"LISTBOX", Form::NoText, listBox, 0x00800001},      // LBS_NOTIFY | WS_BORDER
    {"COMBOBOX", Form::NoText, comboBox, 0x00010001},    // CBS_SIMPLE | WS_TABSTOP
    {"SCROLLBAR", Form::NoText, scrollBar, 0x00000000},  // SBS_HORZ
};

constexpr std::array<std::string_view, 6> predefinedClasses = {"BUTTON",  "EDIT",      "STATIC",
                                                               "LISTBOX", "SCROLLBAR", "COMBOBOX"};

} // namespace

void Parser::Dialog(NameOrOrdinal name, const Location& where, bool extended)
{
    SkipMemoryOptions();
    DialogTemplate dialog;
    dialog.x = Coordinate();
    cursor_.ExpectPunct(',');
    dialog.y = Coordinate();
    cursor_.ExpectPunct(',');
    dialog.cx = Coordinate();
    cursor_.ExpectPunct(',');
    dialog.cy = Coordinate();
    if (extended && cursor_.AcceptPunct(','))
        Expression(); // help id: the classic template has no place for it

    std::uint32_t style = defaultDialogStyle;
    bool hasCaption = false, hasFont = false;
    while (!cursor_.IsKeyword("BEGIN") && !cursor_.IsPunct('{')) {
        const Token& option = cursor_.Peek();
        if (cursor_.AcceptKeyword("STYLE")) {
            style = ParseStyle(cursor_, lookup_, 0).applied;
        } else if (cursor_.AcceptKeyword("EXSTYLE")) {
            dialog.exStyle = Expression().number;
        } else if (cursor_.AcceptKeyword("CAPTION")) {
            dialog.caption = TemplateText(cursor_.ExpectString("caption"), "caption");
            hasCaption = true;
        } else if (cursor_.AcceptKeyword("FONT")) {
            dialog.pointSize = Word(cursor_.Peek().where, "font size");
            cursor_.ExpectPunct(',');
            dialog.face = TemplateText(cursor_.ExpectString("font name"), "font name");
            // Weight, italic and character set of the extended form are read and dropped.
            for (int extra = 0; extra < 3 && cursor_.AcceptPunct(','); ++extra)
                Expression();
            hasFont = true;
        } else if (cursor_.AcceptKeyword("CLASS")) {
            const Token& value = cursor_.Peek();
            if (value.kind == TokenKind::String) {
                cursor_.Next();
                dialog.className = FieldText(TemplateText(value, "class"), value, "class");
            } else {
                dialog.className = NameOrOrdinal::Ordinal(Word(value.where, "class"));
                if (dialog.className.ordinal == 0)
                    Fail(value.where, "class 0 reads as no class");
            }
        } else if (cursor_.AcceptKeyword("MENU")) {
            const Token& value = cursor_.Peek();
            dialog.menu = ResourceName();
            if (!dialog.menu.isOrdinal)
                dialog.menu = FieldText(dialog.menu.text, value, "menu name");
        } else if (cursor_.IsKeyword("LANGUAGE") || cursor_.IsKeyword("CHARACTERISTICS") ||
                   cursor_.IsKeyword("VERSION")) {
            SkipLanguage();
        } else {
            Fail(option.where, "expected a dialog option or BEGIN but found " + Describe(option));
        }
    }
    // CAPTION brings a title bar and FONT the font fields, whatever STYLE says.
    dialog.style = style | (hasCaption ? wsCaption : 0) | (hasFont ? dsSetFont : 0);
    // The platform takes a template that starts with 0xFFFF in the style's
    // high word for an extended one.
    if ((dialog.style >> 16) == 0xFFFF)
        Fail(where, "a dialog style with all of its high 16 bits set reads as an extended template");

    cursor_.ExpectBlockStart();
    while (!cursor_.AcceptBlockEnd()) {
        if (cursor_.AtEnd())
            Fail(cursor_.Peek().where, "missing END of dialog");
        dialog.controls.push_back(Control(extended));
    }
    if (dialog.controls.size() > 0xFFFF)
        Fail(where, "too many controls");
    Add(NameOrOrdinal::Ordinal(type::dialog), std::move(name), EncodeDialog(dialog), where);
}

DialogControl Parser::Control(bool extended)
{
    const Token& keyword = cursor_.Next();
    const Shorthand* shorthand = nullptr;
    for (const Shorthand& candidate : shorthands)
        if (keyword.kind == TokenKind::Identifier && EqualsIgnoringCase(keyword.text, candidate.keyword))
            shorthand = &candidate;
    if (!shorthand)
        Fail(keyword.where, "expected a control statement but found " + Describe(keyword));

    DialogControl control;
    if (shorthand->form != Form::NoText) {
        control.text = ControlText();
        cursor_.ExpectPunct(',');
    }
    control.id = Word(cursor_.Peek().where, "control id");
    cursor_.ExpectPunct(',');

    const std::uint32_t defaults = wsChildVisible | shorthand->style;
    bool styleDone = false;
    if (shorthand->form == Form::Control) {
        control.className = ControlClass();
        cursor_.ExpectPunct(',');
        // A style written only in numbers is exact; with names, WS_CHILD and
        // WS_VISIBLE are the defaults that NOT can remove.
        const StyleValue style = ParseStyle(cursor_, lookup_, wsChildVisible);
        control.style = style.named ? style.applied : style.written;
        cursor_.ExpectPunct(',');
        styleDone = true;
    } else {
        control.className = NameOrOrdinal::Ordinal(shorthand->atom);
        control.style = defaults;
    }

    control.x = Coordinate();
    cursor_.ExpectPunct(',');
    control.y = Coordinate();
    if (shorthand->form == Form::Icon) {
        // The size of an icon control is optional; the icon sets it.
        if (cursor_.AcceptPunct(',')) {
            control.cx = Coordinate();
            cursor_.ExpectPunct(',');
            control.cy = Coordinate();
        }
    } else {
        cursor_.ExpectPunct(',');
        control.cx = Coordinate();
        cursor_.ExpectPunct(',');
        control.cy = Coordinate();
    }
    if (!styleDone && cursor_.AcceptPunct(','))
        control.style = ParseStyle(cursor_, lookup_, defaults).applied;
    if (cursor_.AcceptPunct(','))
        control.exStyle = Expression().number;
    if (extended && cursor_.AcceptPunct(','))
        Expression(); // help id
    return control;
}

NameOrOrdinal Parser::ControlText()
{
    const Token& token = cursor_.Peek();
    if (token.kind == TokenKind::String)
        return FieldText(TemplateText(cursor_.Next(), "control text"), token, "control text");
    if (token.kind == TokenKind::Identifier && !BuiltInConstant(token.text))
        return NameOrOrdinal::Text(UpperAscii(Utf16(cursor_.Next())));
    const std::uint16_t ordinal = Word(token.where, "control text");
    if (ordinal == 0)
        Fail(token.where, "control text 0 reads as no text");
    return NameOrOrdinal::Ordinal(ordinal);
}

NameOrOrdinal Parser::ControlClass()
{
    const Token& token = cursor_.Peek();
    if (token.kind == TokenKind::String || token.kind == TokenKind::Identifier) {
        cursor_.Next();
        for (std::size_t i = 0; i < predefinedClasses.size(); ++i)
            if (EqualsIgnoringCase(token.text, predefinedClasses[i]))
                return NameOrOrdinal::Ordinal(static_cast<std::uint16_t>(button + i));
        if (token.text.empty())
            Fail(token.where, "empty control class");
        return FieldText(TemplateText(token, "control class"), token, "control class");
    }
    const std::uint16_t ordinal = Word(token.where, "control class");
    if (ordinal == 0)
        Fail(token.where, "control class 0 reads as no class");
    return NameOrOrdinal::Ordinal(ordinal);
}

} // namespace cerc
