/*
 * Checks regions by the pixels they cover, not by how an area is split into rectangles. A table of
 * cases builds two regions from rectangle lists, combines them with one operation and compares
 * area, bounds and sample points; a pairwise overlap check makes the summed area a true pixel
 * count. Two further tests cover equality between regions reached by different routes and shifting
 * a region with a hole. Rectangles are half-open: left and top belong to them, right and bottom do
 * not.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "drawing/region.h"

namespace {

using ce::gdi::Region;

// A pixel covered by two rectangles counts twice, so the sum is the covered area only while
// RectsOverlap is false. The width is widened before the multiplication so the product is formed
// in long long.
long long Area(const Region& region)
{
    long long area = 0;
    for (const RECT& r : region.Rects())
        area += static_cast<long long>(r.right - r.left) * (r.bottom - r.top);
    return area;
}

// Looks at each pair once. The strict comparisons let rectangles that share only an edge pass:
// 0..10 and 10..20 give 10 < 10, which is false.
bool RectsOverlap(const Region& region)
{
    const auto& rects = region.Rects();
    for (std::size_t i = 0; i < rects.size(); ++i) {
        for (std::size_t j = i + 1; j < rects.size(); ++j) {
            const RECT& a = rects[i];
            const RECT& b = rects[j];
            if (std::max(a.left, b.left) < std::min(a.right, b.right) &&
                std::max(a.top, b.top) < std::min(a.bottom, b.bottom))
                return true;
        }
    }
    return false;
}

enum class Op { Union, Intersect, Subtract };

struct RegionCase {
    const char* name;
    std::vector<RECT> first;
    Op op;
    std::vector<RECT> second;
    long long area;
    RECT bounds;
    std::vector<POINT> inside;
    std::vector<POINT> outside;
};

// Adding through Union lets a case list overlapping or zero-width rectangles, as
// "empty_rect_ignored" does with left and right both 5.
Region Build(const std::vector<RECT>& rects)
{
    Region region;
    for (const RECT& r : rects)
        region.Union(r);
    return region;
}

class RegionOperations : public testing::TestWithParam<RegionCase> {};

TEST_P(RegionOperations, CoverExactlyTheExpectedPixels)
{
    const RegionCase& c = GetParam();
    Region region = Build(c.first);
    const Region other = Build(c.second);
    switch (c.op) {
    case Op::Union:
        region.Union(other);
        break;
    case Op::Intersect:
        region.Intersect(other);
        break;
    case Op::Subtract:
        region.Subtract(other);
        break;
    }
    EXPECT_EQ(Area(region), c.area);
    EXPECT_FALSE(RectsOverlap(region));
    const RECT bounds = region.Bounds();
    EXPECT_EQ(bounds.left, c.bounds.left);
    EXPECT_EQ(bounds.top, c.bounds.top);
    EXPECT_EQ(bounds.right, c.bounds.right);
    EXPECT_EQ(bounds.bottom, c.bounds.bottom);
    EXPECT_EQ(region.Empty(), c.area == 0);
    for (const POINT& p : c.inside)
        EXPECT_TRUE(region.Contains(p.x, p.y)) << p.x << "," << p.y;
    for (const POINT& p : c.outside)
        EXPECT_FALSE(region.Contains(p.x, p.y)) << p.x << "," << p.y;
}

// Areas follow from the shapes: the overlapping union is 100 + 100 - 25 = 175 and the hole 100 - 9
// = 91. The outside points matter most where they lie within the bounds, such as (12, 2) in the
// first case, which a bounding box alone would wrongly contain.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegionOperations,
    testing::Values(
        RegionCase{"overlapping_union",
                   {{0, 0, 10, 10}},
                   Op::Union,
                   {{5, 5, 15, 15}},
                   175,
                   {0, 0, 15, 15},
                   {{0, 0}, {9, 9}, {14, 14}, {12, 6}},
                   {{12, 2}, {2, 12}, {15, 15}}},
        RegionCase{"touching_union",
                   {{0, 0, 10, 10}},
                   Op::Union,
                   {{10, 0, 20, 10}},
                   200,
                   {0, 0, 20, 10},
                   {{9, 5}, {10, 5}, {19, 9}},
                   {{20, 5}, {5, 10}}},
        RegionCase{"hole",
                   {{0, 0, 10, 10}},
                   Op::Subtract,
                   {{3, 3, 6, 6}},
                   91,
                   {0, 0, 10, 10},
                   {{2, 2}, {6, 6}, {9, 4}},
                   {{3, 3}, {5, 5}, {4, 4}}},
        RegionCase{"cut_to_nothing",
                   {{0, 0, 10, 10}},
                   Op::Subtract,
                   {{-5, -5, 20, 20}},
                   0,
                   {0, 0, 0, 0},
                   {},
                   {{0, 0}, {5, 5}}},
        RegionCase{"disjoint_intersection",
                   {{0, 0, 10, 10}},
                   Op::Intersect,
                   {{20, 20, 30, 30}},
                   0,
                   {0, 0, 0, 0},
                   {},
                   {{5, 5}, {25, 25}}},
        RegionCase{"l_shape_intersection",
                   {{0, 0, 10, 4}, {0, 4, 4, 10}},
                   Op::Intersect,
                   {{2, 2, 8, 8}},
                   6 * 2 + 2 * 4,
                   {2, 2, 8, 8},
                   {{2, 2}, {7, 3}, {3, 7}},
                   {{5, 5}, {1, 1}, {8, 3}}},
        RegionCase{
            "empty_rect_ignored", {{5, 5, 5, 9}}, Op::Union, {{0, 0, 2, 2}}, 4, {0, 0, 2, 2}, {{1, 1}}, {{5, 5}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Region, EqualAreasCompareEqualWhateverTheirHistory)
{
    const RECT a{0, 0, 30, 20};
    const RECT b{10, 5, 40, 25};
    Region ab(a);
    ab.Union(b);
    Region ba(b);
    ba.Union(a);
    // Equality has to hold for the same area even when the order of the unions left it cut into
    // other rectangles.
    EXPECT_EQ(ab, ba);

    // (A - B) + (A * B) is A again.
    Region rest(a);
    rest.Subtract(b);
    Region common(a);
    common.Intersect(b);
    rest.Union(common);
    EXPECT_EQ(rest, Region(a));
    // The two really differ: a has 600 pixels, and the union 600 + 600 - 300 = 900.
    EXPECT_FALSE(rest == ab);
}

TEST(Region, OffsetMovesEveryRectangle)
{
    Region region(RECT{0, 0, 10, 10});
    region.Subtract(RECT{2, 2, 4, 4});
    region.Offset(100, -50);
    EXPECT_TRUE(region.Contains(100, -50));
    EXPECT_FALSE(region.Contains(102, -48));
    EXPECT_FALSE(region.Contains(0, 0));
    EXPECT_TRUE(region.Intersects(RECT{105, -45, 200, 0}));
    // The hole 2..4 has moved to 102..104 by -48..-46, and the query is exactly that hole. A test
    // against the bounds alone would report a hit.
    EXPECT_FALSE(region.Intersects(RECT{102, -48, 104, -46}));
}

} // namespace
