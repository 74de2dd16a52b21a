// An area of pixels as a set of non-overlapping rectangles, for update and
// clip regions. The rectangles are kept in one canonical banded form, so two
// regions that cover the same pixels compare equal.
#pragma once

#include <vector>

#include "windef.h"

namespace ce::gdi {

class Region {
public:
    Region() = default;
    explicit Region(const RECT& rect);

    bool Empty() const { return rects_.empty(); }
    // The smallest rectangle around the region; all zero when it is empty.
    RECT Bounds() const;
    bool Contains(LONG x, LONG y) const;
    bool Intersects(const RECT& rect) const;
    const std::vector<RECT>& Rects() const { return rects_; }

    Region& Union(const Region& other);
    Region& Union(const RECT& rect) { return Union(Region(rect)); }
    Region& Intersect(const Region& other);
    Region& Intersect(const RECT& rect) { return Intersect(Region(rect)); }
    Region& Subtract(const Region& other);
    Region& Subtract(const RECT& rect) { return Subtract(Region(rect)); }
    Region& Offset(LONG dx, LONG dy);

    friend bool operator==(const Region& left, const Region& right);

private:
    enum class Operation { Union, Intersect, Subtract };
    static std::vector<RECT> Combine(const std::vector<RECT>& left, const std::vector<RECT>& right,
                                     Operation operation);

    std::vector<RECT> rects_;
};

} // namespace ce::gdi
