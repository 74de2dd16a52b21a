// What a native window shows of a top-level window, kept so that the next
// present sends only the rows that changed, and nothing when none did.
#pragma once

#include <cstdint>
#include <vector>

#include "drawing/surface.h"
#include "windef.h"

namespace ce::display {

class ShownFrame {
public:
    // Changed rows with fewer unchanged rows than this between them travel
    // as one band: fewer, larger updates cost less than many thin ones.
    static constexpr int kBandGap = 8;
    // More bands than this travel as one.
    static constexpr int kMostBands = 16;

    // The parts of `frame` that differ from the frame shown last, as bands
    // of rows each as wide as the columns that changed in it, top down; then
    // `frame` is the one shown. A first frame, or one of another size,
    // differs in full.
    std::vector<RECT> Take(const gdi::Surface& frame);
    // Makes the next frame differ in full, as when the window lost its
    // pixels.
    void Forget();

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<gdi::Pixel> pixels_;
};

} // namespace ce::display
