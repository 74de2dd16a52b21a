/*
 * Compares a new frame with a kept copy row by row, brings the copy up to date on the way and
 * returns the rectangles that differ. The copy then counts as shown, so the caller must send every
 * rectangle it gets, or call Forget to have the next Take return the whole frame.
 */
#include "display/shown_frame.h"

#include <algorithm>
#include <cstring>

namespace ce::display {

std::vector<RECT> ShownFrame::Take(const gdi::Surface& frame)
{
    const int width = frame.Width();
    const int height = frame.Height();
    auto now = frame.Pixels();
    if (width != width_ || height != height_ || pixels_.size() != now.size()) {
        width_ = width;
        height_ = height;
        pixels_.assign(now.begin(), now.end());
        return {RECT{0, 0, width, height}};
    }
    std::vector<RECT> bands;
    for (int y = 0; y < height; ++y) {
        gdi::Pixel* shown = pixels_.data() + static_cast<std::size_t>(y) * width;
        const gdi::Pixel* fresh = now.data() + static_cast<std::size_t>(y) * width;
        if (std::memcmp(shown, fresh, static_cast<std::size_t>(width) * sizeof(gdi::Pixel)) == 0)
            continue;
        int left = 0;
        // Neither scan needs a bound: memcmp found a difference, so both stop at a differing pixel
        // within the row.
        while (shown[left] == fresh[left])
            ++left;
        int right = width;
        while (shown[right - 1] == fresh[right - 1])
            --right;
        std::copy(fresh + left, fresh + right, shown + left);
        // `bottom` is exclusive: after a change in row 10 it is 11, so row 18 (18 - 11 = 7) joins
        // the band and row 19 starts another.
        if (!bands.empty() && y - bands.back().bottom < kBandGap) {
            RECT& band = bands.back();
            band.bottom = y + 1;
            band.left = std::min<LONG>(band.left, left);
            band.right = std::max<LONG>(band.right, right);
        } else {
            bands.push_back(RECT{left, y, right, y + 1});
        }
    }
    if (bands.size() > static_cast<std::size_t>(kMostBands)) {
        // Bands run top down, so the first already has the top and the last the bottom; only the
        // sides need searching.
        RECT all = bands.front();
        for (const RECT& band : bands) {
            all.left = std::min(all.left, band.left);
            all.right = std::max(all.right, band.right);
        }
        all.bottom = bands.back().bottom;
        bands.assign(1, all);
    }
    return bands;
}

void ShownFrame::Forget()
{
    width_ = 0;
    height_ = 0;
    pixels_.clear();
}

} // namespace ce::display
