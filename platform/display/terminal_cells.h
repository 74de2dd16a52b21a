// A terminal's screen as cells: a character with its two colours, and the
// point of the handheld's screen a click on the cell means.
#pragma once

#include <cstdint>
#include <vector>

#include "drawing/color.h"
#include "windef.h"

namespace ce::display {

struct TerminalCell {
    char32_t ch = U' ';
    gdi::Pixel fg = 0;
    gdi::Pixel bg = 0;
    bool plain = true; // the terminal's own colours, outside the picture

    bool operator==(const TerminalCell&) const = default;
};

struct TerminalCells {
    int cols = 0;
    int rows = 0;
    std::vector<TerminalCell> cells; // row by row
    std::vector<POINT> points;       // per cell; x < 0 where a click means nothing

    TerminalCells() = default;
    TerminalCells(int c, int r)
        : cols(c), rows(r), cells(static_cast<std::size_t>(c * r)),
          points(static_cast<std::size_t>(c * r), POINT{-1, -1})
    {}
    TerminalCell& At(int col, int row) { return cells[static_cast<std::size_t>(row * cols + col)]; }
    const TerminalCell& At(int col, int row) const { return cells[static_cast<std::size_t>(row * cols + col)]; }
    POINT& PointAt(int col, int row) { return points[static_cast<std::size_t>(row * cols + col)]; }
};

} // namespace ce::display
