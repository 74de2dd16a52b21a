/*
 * Keeps an area as a list of separate, non-empty rectangles and performs set operations on it.
 * Union, Intersect and Subtract all run through Combine, which cuts both operands into horizontal
 * bands, reduces each band to x-spans and rebuilds the list from top to bottom and left to right.
 * Touching spans and equal neighbouring bands are joined, so equal areas end up as equal lists,
 * and comparison relies on that. Edges are half-open: left and top belong to the area, right and
 * bottom do not.
 */
#include "drawing/region.h"

#include <algorithm>
#include <utility>

namespace ce::gdi {
namespace {

using Span = std::pair<LONG, LONG>; // [first, second) along x

// The merged x-spans of the rectangles that cover the band [top, bottom).
std::vector<Span> SpansInBand(const std::vector<RECT>& rects, LONG top, LONG bottom)
{
    std::vector<Span> spans;
    for (const RECT& r : rects) {
        // Bands are cut at every top and bottom edge, so a rectangle covers a band completely or
        // not at all.
        if (r.top <= top && r.bottom >= bottom)
            spans.emplace_back(r.left, r.right);
    }
    // Merging looks back at the last span alone, so the spans must be in order of their left ends.
    std::sort(spans.begin(), spans.end());
    std::vector<Span> merged;
    for (const Span& s : spans) {
        // Touching spans join too: [0, 5) and [5, 9) become [0, 9).
        if (!merged.empty() && s.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, s.second);
        else
            merged.push_back(s);
    }
    return merged;
}

// Cuts the line at each span end and asks keep about every piece. Neither input changes within a
// piece, so testing its left end is enough. Subtracting [4, 6) from [0, 10) gives the cuts 0, 4,
// 6, 10 and leaves [0, 4) and [6, 10).
template <typename Keep>
std::vector<Span> CombineSpans(const std::vector<Span>& a, const std::vector<Span>& b, Keep keep)
{
    std::vector<LONG> xs;
    for (const Span& s : a) {
        xs.push_back(s.first);
        xs.push_back(s.second);
    }
    for (const Span& s : b) {
        xs.push_back(s.first);
        xs.push_back(s.second);
    }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    auto inside = [](const std::vector<Span>& spans, LONG x) {
        return std::any_of(spans.begin(), spans.end(), [x](const Span& s) { return s.first <= x && x < s.second; });
    };
    std::vector<Span> result;
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
        if (!keep(inside(a, xs[i]), inside(b, xs[i])))
            continue;
        // Joins a kept piece to the one before it, so cuts that make no difference leave no trace
        // in the result.
        if (!result.empty() && result.back().second == xs[i])
            result.back().second = xs[i + 1];
        else
            result.emplace_back(xs[i], xs[i + 1]);
    }
    return result;
}

bool Valid(const RECT& r)
{
    return r.left < r.right && r.top < r.bottom;
}

bool SameRect(const RECT& left, const RECT& right)
{
    return left.left == right.left && left.top == right.top && left.right == right.right && left.bottom == right.bottom;
}

} // namespace

Region::Region(const RECT& rect)
{
    // An empty or inverted rectangle gives an empty region, which keeps degenerate entries out of
    // the list.
    if (Valid(rect))
        rects_.push_back(rect);
}

RECT Region::Bounds() const
{
    // An empty region has no first rectangle to start from, so it reports a zero rectangle.
    if (rects_.empty())
        return RECT{0, 0, 0, 0};
    RECT bounds = rects_.front();
    for (const RECT& r : rects_) {
        bounds.left = std::min(bounds.left, r.left);
        bounds.top = std::min(bounds.top, r.top);
        bounds.right = std::max(bounds.right, r.right);
        bounds.bottom = std::max(bounds.bottom, r.bottom);
    }
    return bounds;
}

bool Region::Contains(LONG x, LONG y) const
{
    return std::any_of(rects_.begin(), rects_.end(),
                       [x, y](const RECT& r) { return r.left <= x && x < r.right && r.top <= y && y < r.bottom; });
}

bool Region::Intersects(const RECT& rect) const
{
    // The strict comparisons mean that rectangles sharing just an edge do not intersect, and an
    // empty rect intersects nothing.
    return std::any_of(rects_.begin(), rects_.end(), [&rect](const RECT& r) {
        return std::max(r.left, rect.left) < std::min(r.right, rect.right) &&
               std::max(r.top, rect.top) < std::min(r.bottom, rect.bottom);
    });
}

Region& Region::Union(const Region& other)
{
    // Combine builds a new list before the assignment, so a region may be combined with itself.
    // The same holds for the two operations below.
    rects_ = Combine(rects_, other.rects_, Operation::Union);
    return *this;
}

Region& Region::Intersect(const Region& other)
{
    rects_ = Combine(rects_, other.rects_, Operation::Intersect);
    return *this;
}

Region& Region::Subtract(const Region& other)
{
    rects_ = Combine(rects_, other.rects_, Operation::Subtract);
    return *this;
}

Region& Region::Offset(LONG dx, LONG dy)
{
    for (RECT& r : rects_) {
        r.left += dx;
        r.right += dx;
        r.top += dy;
        r.bottom += dy;
    }
    return *this;
}

bool operator==(const Region& left, const Region& right)
{
    // Comparing the lists in order is enough because equal areas are stored as the same rectangles
    // in the same order.
    return std::equal(left.rects_.begin(), left.rects_.end(), right.rects_.begin(), right.rects_.end(), SameRect);
}

// Cuts the plane into horizontal bands at every rectangle edge, combines the
// two regions' spans band by band, and joins equal neighbouring bands.
std::vector<RECT> Region::Combine(const std::vector<RECT>& left, const std::vector<RECT>& right, Operation operation)
{
    std::vector<LONG> ys;
    for (const auto* rects : {&left, &right}) {
        for (const RECT& r : *rects) {
            ys.push_back(r.top);
            ys.push_back(r.bottom);
        }
    }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

    std::vector<RECT> result;
    std::vector<Span> previous;
    // Index of the first rectangle of the latest band, so that the whole band can be stretched
    // downwards at once.
    std::size_t previousStart = 0;
    LONG previousBottom = 0;
    // Writing the bound as i + 1 keeps the loop from running when both regions are empty and there
    // are no edges.
    for (std::size_t i = 0; i + 1 < ys.size(); ++i) {
        const LONG top = ys[i];
        const LONG bottom = ys[i + 1];
        const auto a = SpansInBand(left, top, bottom);
        const auto b = SpansInBand(right, top, bottom);
        std::vector<Span> spans;
        switch (operation) {
        case Operation::Union:
            spans = CombineSpans(a, b, [](bool x, bool y) { return x || y; });
            break;
        case Operation::Intersect:
            spans = CombineSpans(a, b, [](bool x, bool y) { return x && y; });
            break;
        case Operation::Subtract:
            spans = CombineSpans(a, b, [](bool x, bool y) { return x && !y; });
            break;
        }
        // A band with the same spans as the one directly above extends it: [0, 10) over rows 0 to
        // 5 and again over 5 to 8 becomes one rectangle from 0 to 8. A gap between rectangles is a
        // band with no spans, which clears previous and so prevents joining across it.
        if (!spans.empty() && spans == previous && previousBottom == top) {
            for (std::size_t k = previousStart; k < result.size(); ++k)
                result[k].bottom = bottom;
        } else {
            previousStart = result.size();
            for (const Span& s : spans)
                result.push_back(RECT{s.first, top, s.second, bottom});
        }
        previous = std::move(spans);
        previousBottom = bottom;
    }
    return result;
}

} // namespace ce::gdi
