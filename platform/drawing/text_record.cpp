/*
 * Remembers the characters painted into a surface and works out later which still show. Add stamps
 * each character with a digest of the pixels in its box, and StillShows computes it again and
 * compares, so painting over text needs no notice to the record. Add prunes the older characters
 * it touches, Sweep checks them all, and Live sweeps before giving the runs out. The run's pixels
 * must already be drawn when Add is called, or the digests describe the wrong picture. PaintUnder
 * puts back what lay behind a character.
 */
#include "drawing/text_record.h"

#include <algorithm>
#include <atomic>

#include "drawing/surface.h"

namespace ce::gdi {

namespace {

// The flag publishes no other data, so relaxed order is enough. Add does not consult it.
std::atomic<bool> recording{false};

// Rectangles that do not meet give an inverted result, such as left 8 and right 5 for 0..5 and
// 8..10, so callers test it with IsEmpty.
RECT Intersection(const RECT& a, const RECT& b)
{
    return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

bool IsEmpty(const RECT& rect)
{
    return rect.left >= rect.right || rect.top >= rect.bottom;
}

bool Overlaps(const RECT& a, const RECT& b)
{
    return !IsEmpty(Intersection(a, b));
}

// FNV-1a over the visible pixels of a character's box.
std::uint64_t DigestOf(const RecordedRun& run, const RecordedRun::Char& c, const Surface& pixels)
{
    std::uint64_t digest = 0xcbf29ce484222325ull;
    const RECT box = Intersection(run.BoxOf(c), pixels.Bounds());
    // The digest depends on the order of pixels, and so on the order of the clip rectangles; the
    // run's clip must not change after Add.
    for (const RECT& clip : run.clip) {
        const RECT part = Intersection(box, clip);
        if (IsEmpty(part))
            continue;
        for (LONG y = part.top; y < part.bottom; ++y) {
            auto row = pixels.Row(y);
            for (LONG x = part.left; x < part.right; ++x) {
                digest ^= row[x];
                digest *= 0x100000001b3ull;
            }
        }
    }
    return digest;
}

} // namespace

void SetTextRecording(bool on)
{
    recording.store(on, std::memory_order_relaxed);
}

bool TextRecording()
{
    return recording.load(std::memory_order_relaxed);
}

bool StillShows(const RecordedRun& run, const RecordedRun::Char& c, const Surface& pixels)
{
    return DigestOf(run, c, pixels) == c.digest;
}

void PaintUnder(const RecordedRun& run, const RecordedRun::Char& c, Surface& target, POINT offset, const RECT& bounds)
{
    const RECT box = run.BoxOf(c);
    for (const RECT& clip : run.clip) {
        RECT part = Intersection(box, clip);
        // The box and clip are in the coordinates of the recorded run; offset moves them into the
        // target, where bounds applies. Cutting to the target's own bounds keeps Row and the
        // writes in range.
        part =
            Intersection(RECT{part.left + offset.x, part.top + offset.y, part.right + offset.x, part.bottom + offset.y},
                         Intersection(bounds, target.Bounds()));
        if (IsEmpty(part))
            continue;
        for (LONG y = part.top; y < part.bottom; ++y) {
            auto row = target.Row(y);
            for (LONG x = part.left; x < part.right; ++x) {
                if (run.background) {
                    row[x] = *run.background;
                    continue;
                }
                // Where the run's own box reaches no recorded pixel, the
                // target keeps what it has.
                const LONG ux = x - offset.x - run.underBox.left;
                const LONG uy = y - offset.y - run.underBox.top;
                const LONG width = run.underBox.right - run.underBox.left;
                // With offset.x 10 and underBox.left 5, target x 18 gives ux 3; at uy 2 in a box
                // 20 wide that is under[43].
                if (ux >= 0 && uy >= 0 && ux < width && uy < run.underBox.bottom - run.underBox.top)
                    row[x] = run.under[static_cast<std::size_t>(uy * width + ux)];
            }
        }
    }
}

std::size_t TextRecord::CharCount() const
{
    std::size_t count = 0;
    for (const RecordedRun& run : runs_)
        count += run.chars.size();
    return count;
}

void TextRecord::Clear()
{
    runs_.clear();
    sweepAt_ = kFirstSweep;
}

const std::vector<RecordedRun>& TextRecord::Live(const Surface& pixels)
{
    // The reference returned leads to the record itself, so a later Add, Clear or Sweep changes
    // what it shows.
    Sweep(pixels);
    return runs_;
}

void TextRecord::Sweep(const Surface& pixels)
{
    for (RecordedRun& run : runs_)
        std::erase_if(run.chars, [&](const RecordedRun::Char& c) { return !StillShows(run, c, pixels); });
    std::erase_if(runs_, [](const RecordedRun& run) { return run.chars.empty(); });
    // If 300 characters survive, the next sweep waits until there are more than 600, or
    // kFirstSweep if that is larger.
    sweepAt_ = std::max(kFirstSweep, 2 * CharCount());
}

void TextRecord::Add(RecordedRun run, const Surface& pixels)
{
    // The area below reads the first and last character, so an empty run must stop here.
    if (run.chars.empty())
        return;
    for (RecordedRun::Char& c : run.chars)
        c.digest = DigestOf(run, c, pixels);
    // Takes the characters to run from left to right, the first being leftmost and the last
    // rightmost.
    const RECT area{run.chars.front().left, run.top, run.chars.back().right, run.bottom};
    for (RecordedRun& older : runs_) {
        if (older.bottom <= area.top || older.top >= area.bottom)
            continue;
        std::erase_if(older.chars, [&](const RecordedRun::Char& c) {
            const RECT box = older.BoxOf(c);
            if (!Overlaps(box, area))
                return false;
            // The same character redrawn in the same place can leave identical pixels, so the
            // digest alone would keep the older copy and list it twice.
            bool repeated = older.top == run.top && older.bottom == run.bottom &&
                            std::any_of(run.chars.begin(), run.chars.end(), [&](const RecordedRun::Char& fresh) {
                                return fresh.codePoint == c.codePoint && fresh.left == c.left && fresh.right == c.right;
                            });
            return repeated || !StillShows(older, c, pixels);
        });
    }
    std::erase_if(runs_, [](const RecordedRun& older) { return older.chars.empty(); });
    runs_.push_back(std::move(run));
    // Text painted over by other means stays until a sweep finds it; sweeps
    // come as the record doubles, so it holds at most twice what shows.
    if (CharCount() > sweepAt_)
        Sweep(pixels);
}

} // namespace ce::gdi
