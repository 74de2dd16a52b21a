// Dialog templates from the fixture script, read back field by field.
#include <gtest/gtest.h>

#include <vector>

#include "byte_reader.h"
#include "resources/find.h"
#include "windows.h"

namespace {

using resource_tests::ByteReader;
using resource_tests::NameOrOrdinal;

// Expected values for one control. className and text can each be a string or an ordinal, and the
// alternative must match as well as the value.
struct Control {
    DWORD style, exStyle;
    short x, y, cx, cy;
    WORD id;
    NameOrOrdinal className, text;
};

struct Dialog {
    const char* label;
    const WCHAR* name;
    DWORD style;
    short x, y, cx, cy;
    std::u16string title;
    WORD pointSize; // 0: no font fields
    std::u16string face;
    std::vector<Control> controls;
};

// Ordinals that stand in a template in place of a class name for the predefined classes.
constexpr WORD button = 0x80, edit = 0x81, staticClass = 0x82;

// The controls are listed in the order the template stores them. An id of 0xFFFF is -1 cut to 16
// bits, and WORD{101} selects the ordinal alternative of the text field where a string literal
// would select the string.
const Dialog dialogs[] = {
    {"main_104",
     MAKEINTRESOURCE(104),
     0x80C800C0,
     0,
     0,
     162,
     166,
     u"Quorvik Tallyport",
     8,
     u"MS Sans Serif",
     {
         {0x50810001, 0, 0, 20, 161, 125, 1001, u"SysListView32", u"List1"},
         {0x40810001, 0, 0, 20, 161, 125, 1005, u"SysListView32", u"List1"},
         {0x50008000, 0, 0, 151, 160, 16, 1006, u"SysTabControl32", u"Tab1"},
         {0x40020001, 0x200, 49, 5, 60, 9, 1007, staticClass, u"TCP/IP Status"},
         {0x00000000, 0, -1, -2, 3, 4, 1006 + 1, button, u""},
     }},
    {"options_500",
     MAKEINTRESOURCE(500),
     0x80C800C0,
     0,
     0,
     162,
     166,
     u"Tallyport Settings",
     8,
     u"MS Sans Serif",
     {
         {0x50812080, 0, 91, 97, 42, 12, 1004, edit, u""},
         {0x50020000, 0, 28, 99, 61, 10, 0xFFFF, staticClass, u"Refresh Rate (ms)"},
         {0x50010003, 0, 31, 22, 79, 11, 1000, button, u"Show TCP/IP"},
         {0x50000007, 0, 10, 7, 138, 64, 0xFFFF, button, u" Today Plug-in "},
         {0x50000000, 0, 1, 2, 3, 4, IDOK, button, u"OK"},
         {0x50010002, 0, 5, 6, 7, 8, 1010, button, u"A \"quoted\" \"word\""},
     }},
    {"about_by_name",
     u"aboutbox",
     0x80C80880,
     9,
     20,
     140,
     73,
     u"About Tallyport",
     0,
     u"",
     {
         {0x50000003, 0, 13, 13, 21, 20, 0xFFFF, staticClass, WORD{101}},
         {0x5000020E, 0, 36, 49, 66, 9, 0xFFFF, staticClass, WORD{117}},
     }},
};

void PrintTo(const Dialog& dialog, std::ostream* out)
{
    *out << dialog.label;
}

class DialogTemplate : public testing::TestWithParam<Dialog> {};

TEST_P(DialogTemplate, HasTheClassicLayout)
{
    const Dialog& expected = GetParam();
    const auto bytes = ce::resources::Find(nullptr, expected.name, RT_DIALOG);
    ASSERT_FALSE(bytes.empty());
    // Each read moves the position on, so the order of the checks below is itself the layout under
    // test, and one field of the wrong size throws off all that follow.
    ByteReader in(bytes);

    EXPECT_EQ(in.Dword(), expected.style);
    EXPECT_EQ(in.Dword(), 0u);
    // Stops the test on a mismatch, since the loop below runs over the expected controls and would
    // read something else as a control.
    ASSERT_EQ(in.Word(), expected.controls.size());
    EXPECT_EQ(in.Short(), expected.x);
    EXPECT_EQ(in.Short(), expected.y);
    EXPECT_EQ(in.Short(), expected.cx);
    EXPECT_EQ(in.Short(), expected.cy);
    EXPECT_EQ(in.Field(), NameOrOrdinal(u"")) << "menu";
    EXPECT_EQ(in.Field(), NameOrOrdinal(u"")) << "class";
    EXPECT_EQ(in.Text(), expected.title);
    // Without a font these two fields are absent altogether; reading them would eat into the first
    // control.
    if (expected.pointSize != 0) {
        EXPECT_EQ(in.Word(), expected.pointSize);
        EXPECT_EQ(in.Text(), expected.face);
    }

    for (const Control& control : expected.controls) {
        // Adds the control's id to any failure message inside the loop.
        SCOPED_TRACE(control.id);
        // Each control starts on a multiple of 4 from the start of the template. In about_by_name
        // the header takes 22 bytes and the title 32, which gives 54, so two padding bytes lead to
        // 56. They are read one at a time, where AlignDword would skip them unchecked.
        while (in.offset() % 4 != 0)
            EXPECT_EQ(in.Byte(), 0) << "padding";
        EXPECT_EQ(in.Dword(), control.style);
        EXPECT_EQ(in.Dword(), control.exStyle);
        EXPECT_EQ(in.Short(), control.x);
        EXPECT_EQ(in.Short(), control.y);
        EXPECT_EQ(in.Short(), control.cx);
        EXPECT_EQ(in.Short(), control.cy);
        EXPECT_EQ(in.Word(), control.id);
        EXPECT_EQ(in.Field(), control.className);
        EXPECT_EQ(in.Field(), control.text);
        EXPECT_EQ(in.Word(), 0) << "creation data";
    }
    EXPECT_FALSE(in.overrun());
    // Nothing may follow the last control's creation data, not even padding.
    EXPECT_TRUE(in.AtEnd());
}

INSTANTIATE_TEST_SUITE_P(Fixture, DialogTemplate, testing::ValuesIn(dialogs),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
