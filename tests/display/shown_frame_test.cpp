// What a native window is sent: only the rows that changed since the last
// frame, and nothing when nothing changed.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

#include "display/shown_frame.h"

// Found by lookup from std and from the test's printer, as RECT lives here.
static bool operator==(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

static void PrintTo(const RECT& r, std::ostream* out)
{
    *out << "{" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "}";
}

namespace {

using ce::display::ShownFrame;
using ce::gdi::Surface;

// One step of a sequence: what to paint on the surface the earlier steps left, and the rectangles
// that must then be sent.
struct Change {
    const char* what;
    std::function<void(Surface&)> paint;
    std::vector<RECT> sent;
};

TEST(ShownFrame, SendsOnlyTheBandsThatChanged)
{
    // The entries share one surface and run in order; the third sends nothing only because the
    // second already set that pixel to 1. Rectangles exclude their right and bottom edges, so
    // pixel (7, 9) is {7, 9, 8, 10}.
    const Change changes[] = {
        {"nothing", [](Surface&) {}, {}},
        {"one pixel", [](Surface& s) { s.Set(7, 9, 1); }, {{7, 9, 8, 10}}},
        {"a pixel set back as it was", [](Surface& s) { s.Set(7, 9, 1); }, {}},
        {"two rows close together travel as one band",
         [](Surface& s) {
             // The band spans both rows and the columns from the leftmost to the rightmost change:
             // 3 up to 50, hence a right edge of 51.
             s.Set(3, 20, 2);
             s.Set(50, 20 + ShownFrame::kBandGap - 1, 2);
         },
         {{3, 20, 51, 20 + ShownFrame::kBandGap}}},
        {"two rows far apart travel apart",
         [](Surface& s) {
             s.Set(0, 40, 3);
             s.Set(99, 41 + ShownFrame::kBandGap, 3);
         },
         {{0, 40, 1, 41}, {99, 41 + ShownFrame::kBandGap, 100, 42 + ShownFrame::kBandGap}}},
        {"many scattered rows travel as one",
         [](Surface& s) {
             // Paints kMostBands + 1 rows, each too far from the next to join it. That is one band
             // over the limit, so a single rectangle around them all is expected.
             for (int band = 0; band <= ShownFrame::kMostBands; ++band)
                 s.Set(10 + band, band * (ShownFrame::kBandGap + 1), 4);
         },
         {{10, 0, 11 + ShownFrame::kMostBands, ShownFrame::kMostBands * (ShownFrame::kBandGap + 1) + 1}}},
        {"the last row and column", [](Surface& s) { s.Set(99, 199, 5); }, {{99, 199, 100, 200}}},
    };
    Surface surface(100, 200, 0xFFFFFF);
    ShownFrame shown;
    ASSERT_EQ(shown.Take(surface), (std::vector<RECT>{{0, 0, 100, 200}})) << "a first frame goes in full";
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        change.paint(surface);
        EXPECT_EQ(shown.Take(surface), change.sent);
        // The first call must also remember what it reported, so a second one with no painting
        // between finds no difference.
        EXPECT_EQ(shown.Take(surface), std::vector<RECT>{}) << "sent twice";
    }
}

TEST(ShownFrame, AResizedOrForgottenFrameGoesInFull)
{
    ShownFrame shown;
    Surface small(10, 10, 0);
    shown.Take(small);
    Surface wider(20, 10, 0);
    // Both surfaces are filled with 0, so it is the new size, not a changed pixel, that sends the
    // frame in full.
    EXPECT_EQ(shown.Take(wider), (std::vector<RECT>{{0, 0, 20, 10}}));
    EXPECT_EQ(shown.Take(wider), std::vector<RECT>{});
    shown.Forget();
    EXPECT_EQ(shown.Take(wider), (std::vector<RECT>{{0, 0, 20, 10}}));
}

} // namespace
