// A check box's or radio button's state recorded as characters while text
// recording is on: what a terminal shows for a mark too small to read.
#include <gtest/gtest.h>

#include <string>

#include "drawing/text_record.h"
#include "drawing_support.h"
#include "style/painter.h"

namespace {

using drawing_test::SurfaceDC;

// Text recording on for the test's length.
struct Recording {
    Recording() { ce::gdi::SetTextRecording(true); }
    ~Recording() { ce::gdi::SetTextRecording(false); }
};

std::u32string LiveText(ce::gdi::Surface& surface)
{
    std::u32string text;
    for (const ce::gdi::RecordedRun& run : surface.Text().Live(surface))
        for (const auto& c : run.chars)
            text += c.codePoint;
    return text;
}

TEST(RecordedMark, EachStateAsItsCharactersAndOnlyTheLastOne)
{
    struct Case {
        const char* name;
        void (*draw)(HDC dc);
        std::u32string expected;
    } cases[] = {
        {"ticked", [](HDC dc) { ce::style::DrawCheckBox(dc, 4, 4, BST_CHECKED, false); }, U"[x]"},
        {"empty", [](HDC dc) { ce::style::DrawCheckBox(dc, 4, 4, BST_UNCHECKED, false); }, U"[ ]"},
        {"indeterminate", [](HDC dc) { ce::style::DrawCheckBox(dc, 4, 4, BST_INDETERMINATE, true); }, U"[-]"},
        {"chosen", [](HDC dc) { ce::style::DrawRadio(dc, 4, 4, true, false); }, U"(*)"},
        {"not chosen", [](HDC dc) { ce::style::DrawRadio(dc, 4, 4, false, false); }, U"( )"},
    };
    Recording recording;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SurfaceDC target(40, 24, 0xFFFFFF);
        // The other state first: drawing over it leaves only the new one.
        ce::style::DrawCheckBox(target.dc(), 4, 4, BST_CHECKED, false);
        ce::style::DrawRadio(target.dc(), 4, 4, true, false);
        c.draw(target.dc());
        EXPECT_EQ(LiveText(target.surface()), c.expected);
        const auto& runs = target.surface().Text().Live(target.surface());
        ASSERT_FALSE(runs.empty());
        EXPECT_EQ(runs.back().chars.front().left, 4);
        EXPECT_EQ(runs.back().chars.back().right, 4 + ce::style::kMarkSide);
    }
}

TEST(RecordedMark, NothingWhileRecordingIsOff)
{
    SurfaceDC target(40, 24, 0xFFFFFF);
    ce::style::DrawCheckBox(target.dc(), 4, 4, BST_CHECKED, false);
    EXPECT_TRUE(target.surface().Text().Empty());
}

} // namespace
