/*
 * Turns the screen into terminal cells: pixels become half blocks, and recorded texts are laid
 * over them as real characters. ComposeScreenTexts runs first, composing the windows into
 * `blocks`, painting out the characters that still show and returning them as texts. PaintTerminal
 * takes both, averages the pixels under each half cell and places the texts; if they do not fit, a
 * notice with a large enough size replaces the picture. LimitToAscii then reworks finished cells
 * for terminals that cannot show more, and LocaleIsUtf8 helps to decide that. Cells also carry a
 * screen pixel, so that a place in the terminal can be traced back to the screen.
 */
#include "display/terminal_picture.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>

#include "display/screen_image.h"
#include "display/shown_windows.h"
#include "windows/painting.h"
#include "windows/window_manager.h"

namespace ce::display {

namespace {

struct Sum {
    std::uint64_t r = 0, g = 0, b = 0, n = 0;
    void Add(gdi::Pixel p)
    {
        r += (p >> 16) & 0xFF;
        g += (p >> 8) & 0xFF;
        b += p & 0xFF;
        ++n;
    }
    gdi::Pixel Mean() const
    {
        // Nothing was added, as when MeanOf's box lies wholly off the surface; white also avoids
        // dividing by zero.
        if (n == 0)
            return 0xFFFFFF;
        return static_cast<gdi::Pixel>(((r / n) << 16) | ((g / n) << 8) | (b / n));
    }
};

// right and bottom are exclusive, and the box is clipped to the surface before any row is read.
gdi::Pixel MeanOf(const gdi::Surface& pixels, LONG left, LONG top, LONG right, LONG bottom)
{
    left = std::max<LONG>(left, 0);
    top = std::max<LONG>(top, 0);
    right = std::min<LONG>(right, pixels.Width());
    bottom = std::min<LONG>(bottom, pixels.Height());
    Sum sum;
    for (LONG y = top; y < bottom; ++y) {
        auto row = pixels.Row(y);
        for (LONG x = left; x < right; ++x)
            sum.Add(row[x]);
    }
    return sum.Mean();
}

// True on any overlap, not only full cover, so a character partly under a window is dropped whole.
// Boxes that merely share an edge do not overlap.
bool Covers(const RECT& rect, const RECT& box)
{
    return box.left < rect.right && box.right > rect.left && box.top < rect.bottom && box.bottom > rect.top;
}

// A row's texts so far: occupied columns [first, last].
struct Taken {
    // Both ends are inclusive: five characters from column 3 take 3 to 7.
    int first;
    int last;
    LONG top; // the pixel line of the text there
    LONG bottom;
    gdi::Pixel bg;
};

// Colours no eye tells apart in a cell: a mean's rounding, a text's
// anti-aliased edge painted out not quite to its background.
bool Alike(gdi::Pixel a, gdi::Pixel b, int within)
{
    // Each channel is judged by itself, and a difference of exactly `within` still counts as
    // alike.
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > within)
            return false;
    return true;
}

constexpr int kSameColour = 3;  // halves this close are one colour
constexpr int kBackground = 24; // a half this close to a text's background is that background

} // namespace

// The height is used in full unless that makes the picture too wide. A 640 by 480 screen in 80 by
// 24 cells takes 64 by 24; in 50 by 24 the width decides, and 18.75 rows round to 19. Sizes of
// zero or less return the default fit, which PaintTerminal knows by its cols of 0.
TerminalFit FitToTerminal(int cols, int rows, int width, int height)
{
    TerminalFit fit;
    if (cols <= 0 || rows <= 0 || width <= 0 || height <= 0)
        return fit;
    // A cell is about twice as high as wide: rows * 2 half-cells high.
    fit.rows = rows;
    fit.cols = static_cast<int>(std::lround(static_cast<double>(rows) * 2.0 * width / height));
    if (fit.cols > cols) {
        fit.cols = cols;
        fit.rows = std::max(1, static_cast<int>(std::lround(static_cast<double>(cols) * height / (2.0 * width))));
        fit.rows = std::min(fit.rows, rows);
    }
    fit.cols = std::max(fit.cols, 1);
    fit.left = 0;
    return fit;
}

std::vector<ScreenText> ComposeScreenTexts(gdi::Surface& blocks)
{
    // The painting out and the background means below work on these pixels, so the windows have to
    // be in place first.
    ComposeScreenInto(blocks);
    struct Found {
        ScreenText text;
        RECT box;
        const gdi::RecordedRun* run;
        // `run` is read again after the walk over the windows has ended; holding the surface keeps
        // its record of texts alive until then.
        std::shared_ptr<gdi::Surface> surface;
        POINT origin;
        std::vector<std::size_t> chars; // of run->chars that still show
    };
    std::vector<Found> found;
    ForEachShownFromTheBottom([&](POINT origin, const std::shared_ptr<gdi::Surface>& pixels) {
        const RECT area{origin.x, origin.y, origin.x + pixels->Width(), origin.y + pixels->Height()};
        // This window hides the characters of those below it.
        for (Found& below : found)
            std::erase_if(below.chars, [&](std::size_t i) {
                const auto& c = below.run->chars[i];
                return Covers(area, RECT{c.left + below.origin.x, below.run->top + below.origin.y,
                                         c.right + below.origin.x, below.run->bottom + below.origin.y});
            });
        // Added only after the hiding above, so that a window's area does not remove its own
        // characters. Windows come from the bottom up, so what is left at the end is what shows.
        for (const gdi::RecordedRun& run : pixels->Text().Live(*pixels)) {
            Found f{{}, {}, &run, pixels, origin, {}};
            for (std::size_t i = 0; i < run.chars.size(); ++i)
                f.chars.push_back(i);
            found.push_back(std::move(f));
        }
    });
    const RECT screen = blocks.Bounds();
    // Takes the letters out of the pixels, or they would tint the half blocks around the text that
    // replaces them. Hidden characters are left alone: the pixels there belong to the window
    // above.
    for (const Found& f : found)
        for (std::size_t i : f.chars)
            gdi::PaintUnder(*f.run, f.run->chars[i], blocks, f.origin, screen);
    std::vector<ScreenText> texts;
    for (const Found& f : found) {
        if (f.chars.empty())
            continue;
        ScreenText text;
        text.top = f.run->top + f.origin.y;
        text.bottom = f.run->bottom + f.origin.y;
        text.fg = f.run->text;
        for (std::size_t i : f.chars) {
            const auto& c = f.run->chars[i];
            const LONG left = c.left + f.origin.x;
            const LONG right = c.right + f.origin.x;
            // Characters wholly off the screen go; one that is cut by the edge stays whole.
            if (right <= 0 || left >= screen.right || text.bottom <= 0 || text.top >= screen.bottom)
                continue;
            text.chars.push_back(c.codePoint);
            text.lefts.push_back(left);
            text.rights.push_back(right);
        }
        if (text.chars.empty())
            continue;
        // Without a recorded background, the mean of the text's box stands in. It depends on the
        // letters having been painted out above, and on there being at least one character left
        // for front() and back().
        text.bg = f.run->background ? *f.run->background
                                    : MeanOf(blocks, text.lefts.front(), text.top, text.rights.back(), text.bottom);
        // Spaces at either end show nothing.
        while (!text.chars.empty() && text.chars.back() == U' ') {
            text.chars.pop_back();
            text.lefts.pop_back();
            text.rights.pop_back();
        }
        // Index i means the same character in chars, lefts and rights, so all three are cut alike.
        // lefts.front() then belongs to the first visible letter, and that decides the text's
        // column. A text of spaces alone was emptied by the loop above and is dropped.
        std::size_t lead = 0;
        while (lead < text.chars.size() && text.chars[lead] == U' ')
            ++lead;
        text.chars.erase(0, lead);
        text.lefts.erase(text.lefts.begin(), text.lefts.begin() + static_cast<std::ptrdiff_t>(lead));
        text.rights.erase(text.rights.begin(), text.rights.begin() + static_cast<std::ptrdiff_t>(lead));
        if (!text.chars.empty())
            texts.push_back(std::move(text));
    }
    // A text painted again in part (a refresh clipped to its changed part)
    // is recorded in pieces: pieces that meet on one line are one text.
    std::stable_sort(texts.begin(), texts.end(), [](const ScreenText& a, const ScreenText& b) {
        return a.top != b.top ? a.top < b.top : a.lefts.front() < b.lefts.front();
    });
    std::vector<ScreenText> joined;
    for (ScreenText& text : texts) {
        if (!joined.empty()) {
            // Sorting by line and then by left edge has put pieces of one text next to each other,
            // so comparing with the last one is enough.
            ScreenText& last = joined.back();
            // One pixel of gap or overlap is allowed: a piece that ends at 40 takes one that
            // starts at 41, but not one at 43. The background is not compared; the first piece's
            // is kept.
            if (last.top == text.top && last.bottom == text.bottom && last.fg == text.fg &&
                std::abs(text.lefts.front() - last.rights.back()) <= 1) {
                last.chars += text.chars;
                last.lefts.insert(last.lefts.end(), text.lefts.begin(), text.lefts.end());
                last.rights.insert(last.rights.end(), text.rights.begin(), text.rights.end());
                continue;
            }
        }
        joined.push_back(std::move(text));
    }
    return joined;
}

namespace {

// Puts the texts into `cells` over the picture fitted as `fit`; `taken`
// gets each row's texts. False when a text is cut or runs into a line not
// its own: the terminal is too small for the screen's texts.
bool PlaceTexts(const std::vector<ScreenText>& texts, int width, int height, const TerminalFit& fit,
                TerminalCells& cells, std::vector<std::vector<Taken>>& taken)
{
    const int cols = cells.cols;
    const int rows = cells.rows;
    bool fits = true;
    // Texts in reading order of where they want to go.
    const double cellWidth = static_cast<double>(width) / fit.cols;
    // The fit must have columns and rows, as both are divided by here.
    const double cellHeight = static_cast<double>(height) / fit.rows;
    struct Want {
        const ScreenText* text;
        int row;
        int col;
    };
    std::vector<Want> wants;
    for (const ScreenText& text : texts) {
        // The middle of the text picks the row, so a text that straddles two rows goes where most
        // of it lies. With cells 10 by 20 pixels, a text from 30 to 46 with its left edge at 47
        // has its middle at 38 and wants row 1, column 5.
        const double middle = (text.top + text.bottom) / 2.0;
        int row = std::clamp(static_cast<int>(middle / cellHeight), 0, rows - 1);
        int col = fit.left + static_cast<int>(std::lround(text.lefts.front() / cellWidth));
        wants.push_back(Want{&text, row, std::clamp(col, 0, std::max(cols - 1, 0))});
    }
    std::stable_sort(wants.begin(), wants.end(),
                     [](const Want& a, const Want& b) { return a.row != b.row ? a.row < b.row : a.col < b.col; });
    // Also drops what an earlier try left behind, as SmallestFit passes the same vector each time.
    taken.assign(static_cast<std::size_t>(rows), {});
    // The text of the row that [col, col + length) would touch or come
    // within a cell of, if any.
    auto clashAt = [&](int row, int col, int length) -> const Taken* {
        // At least one blank cell stays between texts, so that they do not read as one word:
        // beside a text in columns 3 to 7, the next may start at 9.
        for (const Taken& t : taken[static_cast<std::size_t>(row)])
            if (col <= t.last + 1 && col + length - 1 >= t.first - 1)
                return &t;
        return nullptr;
    };
    for (const Want& want : wants) {
        const ScreenText& text = *want.text;
        const int length = static_cast<int>(text.chars.size());
        int row = want.row;
        int col = want.col;
        if (auto clash = clashAt(row, col, length)) {
            // Texts whose pixel lines overlap belong side by side and must share a row. Others
            // only landed on the same row because cells are coarse, and may move to a free one:
            // below, above, then two below.
            const bool sameLine = clash->top < text.bottom && clash->bottom > text.top;
            bool moved = false;
            if (!sameLine)
                for (int other : {row + 1, row - 1, row + 2})
                    if (other >= 0 && other < rows && !clashAt(other, col, length)) {
                        row = other;
                        moved = true;
                        break;
                    }
            // No free row near: the line runs into another's.
            if (!moved && !sameLine)
                fits = false;
            // Pushes the text right, past one neighbour after another. Each step lands beyond the
            // text it clashed with, so the column grows and the loop ends.
            if (!moved)
                while (auto in = clashAt(row, col, length))
                    col = in->last + 2;
        }
        // Past the right edge: back left if there is room, else cut.
        if (col + length > cols && !clashAt(row, std::max(cols - length, 0), length))
            col = std::max(cols - length, 0);
        const int shown = std::min(length, cols - col);
        if (shown < length)
            fits = false;
        // A text pushed beyond the right edge has no column left, and the count can even be
        // negative. `fits` is already false by then.
        if (shown <= 0)
            continue;
        taken[static_cast<std::size_t>(row)].push_back(Taken{col, col + shown - 1, text.top, text.bottom, text.bg});
        for (int i = 0; i < shown; ++i) {
            TerminalCell& cell = cells.At(col + i, row);
            char32_t ch = text.chars[static_cast<std::size_t>(i)];
            // Control characters would act on the terminal instead of showing, so they become
            // question marks.
            cell.ch = ch < 0x20 || (ch >= 0x7F && ch < 0xA0) ? U'?' : ch;
            cell.fg = text.fg;
            cell.bg = text.bg;
            cell.plain = false;
            const std::size_t at = static_cast<std::size_t>(i);
            // The text may have been moved away from its place in the picture, so the cell points
            // to the middle of its own character on the screen, not to the pixels under the cell.
            cells.PointAt(col + i, row) = POINT{(text.lefts[at] + text.rights[at]) / 2, (text.top + text.bottom) / 2};
        }
    }
    return fits;
}

// The smallest terminal whose picture holds every text whole: the fewest
// rows, with the columns the picture then takes, widened as texts need.
std::pair<int, int> SmallestFit(const std::vector<ScreenText>& texts, int width, int height)
{
    // Tries sizes by really placing the texts in scratch cells, so the answer follows the same
    // rules as the picture itself. The first size that works has the fewest rows and, among those,
    // the fewest columns.
    std::vector<std::vector<Taken>> taken;
    auto fitsIn = [&](int cols, int rows) {
        TerminalCells scratch(cols, rows);
        return PlaceTexts(texts, width, height, FitToTerminal(cols, rows, width, height), scratch, taken);
    };
    const int most = std::max(height / 2, 1); // a pixel row a half cell
    for (int rows = 1; rows <= most; ++rows) {
        // With so many columns on offer, the rows alone decide the picture's width: 640 by 480 in
        // 10 rows takes 27. The loop then tries 27 to 47 columns. The picture stays 27 wide, and
        // the extra columns give room to texts pushed right.
        const int picture = FitToTerminal(1 << 20, rows, width, height).cols;
        for (int cols = picture; cols <= picture + 2 * rows; ++cols)
            if (fitsIn(cols, rows))
                return {cols, rows};
    }
    // No size tried held every text; this is the tallest one, given as the best answer there is.
    return {FitToTerminal(1 << 20, most, width, height).cols, most};
}

// One centred notice instead of a picture whose texts would not fit.
void SayTooSmall(TerminalCells& cells, std::pair<int, int> needed)
{
    const std::string notice = "This screen needs at least " + std::to_string(needed.first) + "\u00d7" +
                               std::to_string(needed.second) + " cells (now " + std::to_string(cells.cols) + "\u00d7" +
                               std::to_string(cells.rows) + ")";
    // Broken at spaces into lines the terminal holds.
    std::vector<std::u32string> lines{U""};
    std::u32string word;
    auto put = [&] {
        // The 1 is the space that joins the word to the line. A word wider than the terminal gets
        // a line to itself and is cut to the width.
        if (!lines.back().empty() && static_cast<int>(lines.back().size() + 1 + word.size()) > cells.cols)
            lines.emplace_back();
        if (!lines.back().empty())
            lines.back() += U' ';
        lines.back() += word.substr(0, static_cast<std::size_t>(std::max(cells.cols, 0)));
        word.clear();
    };
    for (std::size_t i = 0; i < notice.size(); ++i) {
        if (notice[i] == ' ') {
            put();
        } else if (notice.compare(i, 2, "\u00d7") == 0) {
            // The sign is two bytes in the UTF-8 notice but must fill one cell, so it becomes one
            // character and its second byte is skipped.
            word += U'\u00d7';
            ++i;
        } else {
            word += static_cast<char32_t>(notice[i]);
        }
    }
    // The last word has no space after it to set this off.
    put();
    // The picture and some of the texts are already in the cells, so both the cells and their
    // points are wiped before the notice goes in.
    for (auto& cell : cells.cells)
        cell = TerminalCell{};
    std::fill(cells.points.begin(), cells.points.end(), POINT{-1, -1});
    // When there are more lines than rows, the notice starts at the top and loses its last lines.
    const int top = std::max((cells.rows - static_cast<int>(lines.size())) / 2, 0);
    for (std::size_t i = 0; i < lines.size() && top + static_cast<int>(i) < cells.rows; ++i) {
        const int length = static_cast<int>(lines[i].size());
        const int left = std::max((cells.cols - length) / 2, 0);
        for (int c = 0; c < length && left + c < cells.cols; ++c)
            cells.At(left + c, top + static_cast<int>(i)).ch = lines[i][static_cast<std::size_t>(c)];
    }
}

} // namespace

TerminalCells PaintTerminal(const gdi::Surface& blocks, const std::vector<ScreenText>& texts, int cols, int rows)
{
    TerminalCells cells(std::max(cols, 0), std::max(rows, 0));
    const TerminalFit fit = FitToTerminal(cols, rows, blocks.Width(), blocks.Height());
    if (fit.cols == 0)
        return cells;
    const int width = blocks.Width();
    const int height = blocks.Height();
    // An edge comes from the same formula for the cells on both sides of it, so no pixel is missed
    // or counted twice when shrinking: 100 pixels over 30 columns split at 0, 3, 6, 10. The
    // product is taken in 64 bits so that it cannot overflow.
    auto xOf = [&](int col) { return static_cast<LONG>(static_cast<long long>(col) * width / fit.cols); };
    auto yOf = [&](int half) { return static_cast<LONG>(static_cast<long long>(half) * height / (2 * fit.rows)); };
    for (int row = 0; row < fit.rows; ++row)
        for (int col = 0; col < fit.cols; ++col) {
            // With more columns than pixels, two edges can fall together; one pixel is the least a
            // column averages.
            const LONG left = xOf(col), right = std::max(xOf(col + 1), left + 1);
            const LONG top = yOf(2 * row), middle = std::max(yOf(2 * row + 1), top + 1);
            const LONG bottom = std::max(yOf(2 * row + 2), middle + 1);
            TerminalCell& cell = cells.At(fit.left + col, row);
            cell.plain = false;
            // The half block draws its upper half in the foreground colour and leaves the lower
            // half to the background.
            cell.fg = MeanOf(blocks, left, top, right, middle);
            cell.bg = MeanOf(blocks, left, middle, right, bottom);
            cell.ch = Alike(cell.fg, cell.bg, kSameColour) ? U' ' : U'\u2580';
            // The foreground of a space is unseen, but a stray difference in it would make the
            // cell count as changed and be sent again.
            if (cell.ch == U' ')
                cell.fg = cell.bg;
            cells.PointAt(fit.left + col, row) = POINT{(left + right) / 2, (top + bottom) / 2};
        }

    std::vector<std::vector<Taken>> taken;
    if (!PlaceTexts(texts, width, height, fit, cells, taken)) {
        // The search runs only in this case, as it places all texts anew for each size it tries.
        SayTooSmall(cells, SmallestFit(texts, width, height));
        return cells;
    }
    // Between two texts of one line on one background (a highlighted row's
    // cells, a header's, the strip's) the gap is that background as spaces,
    // so that the line copies as text; a cell of another drawing stays.
    for (int row = 0; row < rows; ++row) {
        auto& line = taken[static_cast<std::size_t>(row)];
        // Texts were added in the order they were placed, and a moved one may come after texts to
        // its right. The loop below needs neighbours side by side.
        std::sort(line.begin(), line.end(), [](const Taken& a, const Taken& b) { return a.first < b.first; });
        for (std::size_t i = 1; i < line.size(); ++i) {
            const Taken& a = line[i - 1];
            const Taken& b = line[i];
            // Sharing a row is not enough: a text may have been moved here from another line, and
            // the gap beside it is not part of that line.
            if (a.bg != b.bg || a.top >= b.bottom || a.bottom <= b.top)
                continue;
            for (int col = a.last + 1; col < b.first; ++col) {
                TerminalCell& cell = cells.At(col, row);
                // A plain cell lies outside the picture and stays so. Otherwise one half close to
                // the background is enough, as the other may hold a thin edge or a neighbouring
                // line.
                if (cell.plain || !(Alike(cell.fg, a.bg, kBackground) || Alike(cell.bg, a.bg, kBackground)))
                    continue;
                cell.ch = U' ';
                cell.fg = cell.bg = a.bg;
            }
        }
    }
    return cells;
}

void LimitToAscii(TerminalCells& cells)
{
    for (TerminalCell& cell : cells.cells) {
        if (cell.ch == U'\u2580') {
            // Without the half block a cell can show only one colour, so it takes the mean of the
            // two: white over black becomes 0x7F7F7F.
            Sum sum;
            sum.Add(cell.fg);
            sum.Add(cell.bg);
            cell.ch = U' ';
            cell.fg = cell.bg = sum.Mean();
        } else if (cell.ch > 0x7E) {
            cell.ch = U'?';
        }
    }
}

bool LocaleIsUtf8()
{
    // A locale object of its own leaves the program's global locale untouched. If it cannot be
    // made, the answer is no.
    locale_t user = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    if (user == static_cast<locale_t>(0))
        return false;
    const char* codeset = ::nl_langinfo_l(CODESET, user);
    // Compared before the locale is freed, because the name belongs to it.
    const bool utf8 = codeset && (std::string_view(codeset) == "UTF-8" || std::string_view(codeset) == "utf8");
    ::freelocale(user);
    return utf8;
}

} // namespace ce::display
