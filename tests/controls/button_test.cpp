/*
 * Drives Button controls with mouse, key and check messages and compares the check state, the
 * notifications, the capture and the painted pixels. The buttons are children of the fixture's
 * host window, whose procedure appends each WM_COMMAND to the shared commands vector, so a
 * control's own state and what its parent heard are checked side by side. Sent messages act before
 * SendMessage returns, but painting waits for Pump, which must run before pixels are read.
 */
#include <gtest/gtest.h>

#include "controls_fixture.h"

namespace controls_test {
namespace {

class ButtonTest : public ControlsTest {};

// One row of the tap table: check is the state expected after all taps, not after each. The name
// becomes part of the test's name, so it has to be unique and made of letters, digits or
// underscores.
struct TapCase {
    const char* name;
    DWORD style;
    int taps;
    LRESULT check;
};

class TapsByKind : public ButtonTest, public ::testing::WithParamInterface<TapCase> {};

TEST_P(TapsByKind, EachTapTellsTheParentAndAutomaticKindsChangeTheirCheck)
{
    const TapCase& c = GetParam();
    HWND button = Control(u"Button", u"Option", c.style, RECT{10, 10, 110, 26}, 1000);
    // The lift lands one pixel beside the press, still inside the 100 by 16 px button, so a tap
    // need not be perfectly still to count.
    for (int i = 0; i < c.taps; ++i)
        Tap(button, POINT{5, 8}, POINT{6, 8});
    EXPECT_EQ(SendMessage(button, BM_GETCHECK, 0, 0), c.check);
    // Parentheses pick the constructor that repeats one record: three taps expect three equal
    // entries. A lost, doubled or foreign notification fails the comparison.
    EXPECT_EQ(commands, std::vector<Command>(c.taps, Command{1000, BN_CLICKED, button}));
    EXPECT_EQ(GetCapture(), nullptr);
}

// Two states alternate, so three taps end checked; three states run checked, indeterminate,
// unchecked. A second tap leaves an automatic radio checked. The plain check box and the push
// button notify their parent as well, yet keep BST_UNCHECKED.
INSTANTIATE_TEST_SUITE_P(Buttons, TapsByKind,
                         ::testing::Values(TapCase{"AutoCheckBoxOnce", BS_AUTOCHECKBOX, 1, BST_CHECKED},
                                           TapCase{"AutoCheckBoxTwice", BS_AUTOCHECKBOX, 2, BST_UNCHECKED},
                                           TapCase{"AutoCheckBoxThrice", BS_AUTOCHECKBOX, 3, BST_CHECKED},
                                           TapCase{"Auto3StateTwice", BS_AUTO3STATE, 2, BST_INDETERMINATE},
                                           TapCase{"Auto3StateThrice", BS_AUTO3STATE, 3, BST_UNCHECKED},
                                           TapCase{"PlainCheckBox", BS_CHECKBOX, 1, BST_UNCHECKED},
                                           TapCase{"AutoRadioTwice", BS_AUTORADIOBUTTON, 2, BST_CHECKED},
                                           TapCase{"PushButton", BS_PUSHBUTTON, 1, BST_UNCHECKED}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ButtonTest, LiftingThePenOutsideTakesTheTapBack)
{
    HWND box = Control(u"Button", u"Show TCP/IP", BS_AUTOCHECKBOX, RECT{10, 10, 110, 26}, 1000);
    SendMessage(box, WM_LBUTTONDOWN, 1, MAKELPARAM(5, 8));
    EXPECT_EQ(GetCapture(), box);
    EXPECT_TRUE(SendMessage(box, BM_GETSTATE, 0, 0) & BST_PUSHED);
    // Client x 150 is past the button's 100 px width. Sending straight to the box stands for what
    // the capture does with a real pen outside the window.
    SendMessage(box, WM_MOUSEMOVE, 1, MAKELPARAM(150, 8));
    EXPECT_FALSE(SendMessage(box, BM_GETSTATE, 0, 0) & BST_PUSHED) << "drawn up while the pen is away";
    SendMessage(box, WM_LBUTTONUP, 0, MAKELPARAM(150, 8));
    EXPECT_EQ(SendMessage(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_TRUE(commands.empty());
    EXPECT_EQ(GetCapture(), nullptr);
}

// A cancelled mode (a program closed under the pen) lets the pen go: the
// button comes up, gives up the capture, and a later lift clicks nothing.
TEST_F(ButtonTest, ACancelledModeLetsThePenGo)
{
    HWND box = Control(u"Button", u"Show TCP/IP", BS_AUTOCHECKBOX, RECT{10, 10, 110, 26}, 1000);
    SendMessage(box, WM_LBUTTONDOWN, 1, MAKELPARAM(5, 8));
    ASSERT_EQ(GetCapture(), box);
    SendMessage(box, WM_CANCELMODE, 0, 0);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_FALSE(SendMessage(box, BM_GETSTATE, 0, 0) & BST_PUSHED);
    // This lift is back at the pressed point, inside the box, so it would check the box if the
    // press were still remembered.
    SendMessage(box, WM_LBUTTONUP, 0, MAKELPARAM(5, 8));
    EXPECT_EQ(SendMessage(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_TRUE(commands.empty());
}

TEST_F(ButtonTest, TheCheckMarkFollowsTheCheckState)
{
    HWND box = Control(u"Button", u"", BS_AUTOCHECKBOX, RECT{10, 10, 110, 25});
    Pump();
    // A 13 px square, vertically centred in the 15 px tall control.
    const RECT square{10, 11, 23, 24};
    // The square without its 1 px border. The outer area is 13 x 13 = 169 pixels and the inner 11
    // x 11 = 121, so the difference of 48 is reached only when every frame pixel is black.
    const RECT inside{11, 12, 22, 23};
    auto black = [](ce::gdi::Pixel p) { return p == kBlack; };
    EXPECT_EQ(Count(square, black) - Count(inside, black), 48) << "a 1 px black frame";
    EXPECT_EQ(Count(inside, black), 0);

    SendMessage(box, BM_SETCHECK, BST_CHECKED, 0);
    Pump();
    EXPECT_GT(Count(inside, black), 20) << "the mark";
    EXPECT_EQ(Count(RECT{23, 10, 110, 25}, black), 0) << "nothing beside the box without a title";

    SendMessage(box, BM_SETCHECK, BST_UNCHECKED, 0);
    Pump();
    EXPECT_EQ(Count(inside, black), 0);
}

TEST_F(ButtonTest, AnAutoRadioUnchecksTheOtherAutoRadiosOfItsGroupOnly)
{
    // WS_GROUP opens a group that runs up to the next control with that style: first, second and
    // plain form one group, and otherGroup starts the next.
    HWND first = Control(u"Button", u"A", BS_AUTORADIOBUTTON | WS_GROUP, RECT{0, 0, 60, 14}, 1);
    HWND second = Control(u"Button", u"B", BS_AUTORADIOBUTTON, RECT{0, 20, 60, 34}, 2);
    HWND plain = Control(u"Button", u"C", BS_RADIOBUTTON, RECT{0, 40, 60, 54}, 3);
    HWND otherGroup = Control(u"Button", u"D", BS_AUTORADIOBUTTON | WS_GROUP, RECT{0, 60, 60, 74}, 4);
    // Checking by message leaves first and plain checked together in one group, so the tap on
    // second has something to clear and something to spare.
    for (HWND radio : {first, plain, otherGroup})
        SendMessage(radio, BM_SETCHECK, BST_CHECKED, 0);
    Tap(second, POINT{3, 3}, POINT{3, 3});
    EXPECT_EQ(SendMessage(first, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessage(second, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessage(plain, BM_GETCHECK, 0, 0), BST_CHECKED) << "only automatic radios follow";
    EXPECT_EQ(SendMessage(otherGroup, BM_GETCHECK, 0, 0), BST_CHECKED);
}

TEST_F(ButtonTest, SpaceTogglesAFocusedCheckBox)
{
    HWND box = Control(u"Button", u"Listen", BS_AUTOCHECKBOX | WS_TABSTOP, RECT{10, 10, 110, 26}, 1003);
    SetFocus(box);
    SendMessage(box, WM_KEYDOWN, VK_SPACE, 0);
    SendMessage(box, WM_KEYUP, VK_SPACE, 0);
    EXPECT_EQ(SendMessage(box, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(commands, (std::vector<Command>{{1003, BN_CLICKED, box}}));
    SetFocus(nullptr);
}

TEST_F(ButtonTest, AGroupBoxTakesNoTapAndFramesItsAreaBelowItsTitle)
{
    HWND group = Control(u"Button", u" Today Plug-in ", BS_GROUPBOX, RECT{10, 10, 150, 90}, 1);
    Pump();
    Tap(group, POINT{40, 40}, POINT{40, 40});
    EXPECT_TRUE(commands.empty());
    EXPECT_NE(GetFocus(), group);
    EXPECT_EQ(SendMessage(group, WM_GETDLGCODE, 0, 0), DLGC_STATIC);

    // The rectangle's right and bottom are exclusive: 150 and 90 make 149 and 89 the last column
    // and row.
    EXPECT_EQ(At(10, 89), kBlack) << "bottom left corner";
    EXPECT_EQ(At(149, 89), kBlack) << "bottom right corner";
    // Walks down the rightmost column, which the title does not reach, so the first black pixel
    // there belongs to the frame's top edge. Without one the loop stops at 90, below the box.
    int lineY = 10;
    while (lineY < 90 && At(149, lineY) != kBlack)
        ++lineY;
    EXPECT_GT(lineY, 10) << "the top edge runs through the title's middle, not along the top";
    EXPECT_EQ(At(12, lineY), kBlack) << "before the title";
    EXPECT_EQ(At(16, lineY), kWhite) << "the break for the title";
    EXPECT_GT(Count(RECT{16, 10, 80, lineY + 6}, [](ce::gdi::Pixel p) { return p != kWhite; }), 10) << "the title";
}

} // namespace
} // namespace controls_test
