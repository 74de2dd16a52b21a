// What the compiler writes, the platform's readers read back as written: each
// dialog and menu template of these scripts, read by the platform and
// written again by the compiler, gives the same bytes.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <variant>

#include "compile.h"
#include "dialog_template.h"
#include "template_round_trip.h"

namespace {

// A script that must compile, with the number of templates to expect from it.
struct GoodScript {
    const char* label;
    std::string script;
    // Keeps the test from passing on nothing: if no dialog or menu came out, the loop would find
    // no mismatch either.
    int templates; // dialogs and menus it compiles into
};

// Puts an item before the next pop-up at each level, so a reader has to go on correctly after an
// item as well as descend. There is one END for each pop-up and one for the menu, hence `<=`.
// Depth 16 is the deepest the compiler takes; 17 is refused.
std::string NestedPopups(int depth)
{
    std::string out = "1 MENU\nBEGIN\n";
    for (int i = 0; i < depth; ++i)
        out += "POPUP \"p" + std::to_string(i) + "\", GRAYED\nBEGIN\nMENUITEM \"before\", " + std::to_string(i) + "\n";
    out += "MENUITEM \"deepest\", 999, CHECKED\n";
    for (int i = 0; i <= depth; ++i)
        out += "END\n";
    return out;
}

// The values sit at the edges of their fields: 65535 as an item id, -32768 and 32767 as positions,
// empty texts, and U+FFFE, which is still text while U+FFFF at the start would mean a number.
const GoodScript goodScripts[] = {
    {"pop-ups as deep as the platform reads them", NestedPopups(16), 1},
    {"menu items of every kind",
     "1 MENU\nBEGIN\n MENUITEM \"\", 1\n MENUITEM SEPARATOR\n MENUITEM \"\xF0\x9F\x93\xB6 wide\", 65535, GRAYED, "
     "CHECKED, MENUBREAK, HELP\n POPUP \"x\"\n BEGIN\n  MENUITEM SEPARATOR\n END\nEND\n",
     1},
    {"controls with texts, numbers and classes",
     "1 DIALOGEX -5, -6, 140, 57, 77\n"
     "STYLE WS_POPUP | DS_SETFONT\nEXSTYLE 0x8\nCLASS \"MyDialog\"\nMENU NAMED\nCAPTION \"\"\n"
     "BEGIN\n"
     " ICON 101, -1, 6, 6\n"
     " LTEXT \"\", 1, -32768, 32767, 0, 0\n"
     " CONTROL \"\xEF\xBF\xBE after FFFE\", 2, \"SysListView32\", 0x1, 0, 0, 1, 1, 0x200\n"
     " CONTROL NAME, 3, 0x4242, 0, 0, 0, 1, 1\n"
     " EDITTEXT 4, 0, 0, 1, 1, NOT WS_BORDER | NOT WS_VISIBLE\n"
     "END\n",
     1},
    {"a dialog with a menu number and a class number",
     "1 DIALOG 0, 0, 9, 9\nMENU 102\nCLASS 0x8001\nFONT 9, \"Tahoma\", 700, 1, 0\nBEGIN\nEND\n", 1},
};

void PrintTo(const GoodScript& c, std::ostream* out)
{
    *out << c.label;
}

class TemplateRoundTrip : public testing::TestWithParam<GoodScript> {};

TEST_P(TemplateRoundTrip, ReadsBackAsWritten)
{
    const GoodScript& c = GetParam();
    // The scripts refer to no other files, so the folder in this path need not exist.
    auto result = cerc::CompileText(c.script, "/nonexistent/good.rc");
    const auto* compiled = std::get_if<cerc::Compiled>(&result);
    // The streamed part is evaluated only on failure. That matters, because std::get<Diagnostic>
    // throws when the result holds a Compiled.
    ASSERT_NE(compiled, nullptr) << std::get<cerc::Diagnostic>(result).Text();
    int templates = 0;
    for (const auto& resource : compiled->resources) {
        // Adds 1 for a dialog or menu and 0 for the rest. isOrdinal is tested first so that a type
        // given by name is not counted.
        templates += resource.type.isOrdinal &&
                     (resource.type.ordinal == cerc::type::dialog || resource.type.ordinal == cerc::type::menu);
        // nullopt means the bytes came back the same; otherwise the value is the difference found.
        EXPECT_EQ(round_trip::Mismatch(resource), std::nullopt) << "line " << resource.where.line;
    }
    EXPECT_EQ(templates, c.templates);
}

INSTANTIATE_TEST_SUITE_P(GoodScripts, TemplateRoundTrip, testing::ValuesIn(goodScripts), [](const auto& info) {
    std::string name = info.param.label;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
});

// Takes the fixture from disk, so it also covers resources that need other files, and checks every
// resource without expecting a count.
TEST(TemplateRoundTrip, HoldsForTheFixtureScript)
{
    auto result = cerc::Compile(std::filesystem::path(FIXTURE_DIR) / "fixture.rc");
    const auto* compiled = std::get_if<cerc::Compiled>(&result);
    ASSERT_NE(compiled, nullptr) << std::get<cerc::Diagnostic>(result).Text();
    for (const auto& resource : compiled->resources)
        EXPECT_EQ(round_trip::Mismatch(resource), std::nullopt) << "line " << resource.where.line;
}

// The check itself: templates the readers take differently are caught.
TEST(TemplateRoundTrip, CatchesTemplatesReadDifferently)
{
    // Builds the resource from raw bytes, because the compiler refuses both menus below when they
    // come as scripts: a NUL in an item's text and a pop-up without items.
    const auto menu = [](std::vector<std::uint8_t> bytes) {
        return cerc::Resource{
            cerc::NameOrOrdinal::Ordinal(cerc::type::menu), cerc::NameOrOrdinal::Ordinal(1), std::move(bytes), {}};
    };
    // "a", NUL, "b" in one item: the reader ends the text at the NUL.
    EXPECT_NE(round_trip::Mismatch(menu({0, 0, 0, 0, 0x80, 0, 1, 0, 'a', 0, 0, 0, 'b', 0, 0, 0})), std::nullopt);
    // A pop-up without items.
    EXPECT_NE(round_trip::Mismatch(menu({0, 0, 0, 0, 0x90, 0, 'a', 0, 0, 0})), std::nullopt);

    // Filled in by hand and encoded directly, since a script with this control text ends in an
    // error.
    cerc::DialogTemplate dialog;
    dialog.controls.push_back(cerc::DialogControl{});
    dialog.controls[0].className = cerc::NameOrOrdinal::Ordinal(0x82);
    // Two literals, because "\xFFFFA" would read the A as a fifth hex digit.
    dialog.controls[0].text = cerc::NameOrOrdinal::Text(
        u"\xFFFF"
        u"A");
    const cerc::Resource read{cerc::NameOrOrdinal::Ordinal(cerc::type::dialog),
                              cerc::NameOrOrdinal::Ordinal(1),
                              cerc::EncodeDialog(dialog),
                              {}};
    // A reader takes the leading U+FFFF as the mark of a number and the next unit as its value, so
    // "A" comes back as 65 and not as text.
    EXPECT_NE(round_trip::Mismatch(read), std::nullopt);
}

} // namespace
