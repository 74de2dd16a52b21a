// Where text was painted into a surface, character by character, with its
// colours: kept beside the pixels for a display that shows text as text (a
// terminal). A character counts for as long as the pixels of its box are as
// its paint left them, so whatever paints over it later (a fill, a blit,
// other text) ends it without telling the record. Recording is off unless a
// display turns it on.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "drawing/color.h"
#include "windef.h"

namespace ce::gdi {

class Surface;

struct RecordedRun {
    struct Char {
        char32_t codePoint = 0; // a tab is recorded as a space
        LONG left = 0;          // the pen's span, in surface pixels
        LONG right = 0;
        std::uint64_t digest = 0; // of the box's visible pixels as painted
    };
    std::vector<Char> chars; // the visible ones, left to right
    LONG top = 0;            // the font's cell, in surface pixels
    LONG bottom = 0;
    LONG baseline = 0;
    Pixel text = 0;
    std::optional<Pixel> background; // an opaque run filled its box with it
    std::vector<RECT> clip;          // the visible parts of the run's box
    // A transparent run: what its box showed before the text was drawn.
    RECT underBox{};
    std::vector<Pixel> under;
    std::uint64_t sequence = 0; // later paints have larger numbers

    RECT BoxOf(const Char& c) const { return RECT{c.left, top, c.right, bottom}; }
};

class TextRecord {
public:
    // The runs painted into `pixels` whose characters still show as painted;
    // characters painted over are dropped on the way.
    const std::vector<RecordedRun>& Live(const Surface& pixels);
    // As recorded, some perhaps painted over since.
    const std::vector<RecordedRun>& Runs() const { return runs_; }
    bool Empty() const { return runs_.empty(); }
    std::size_t CharCount() const;
    void Clear();
    // A run just painted into `pixels`. Characters it painted over go, and
    // so does an earlier copy of one of its own (the same text painted again
    // in the same place).
    void Add(RecordedRun run, const Surface& pixels);

private:
    void Sweep(const Surface& pixels);

    std::vector<RecordedRun> runs_;
    std::size_t sweepAt_ = kFirstSweep;
    static constexpr std::size_t kFirstSweep = 512;
};

// Whether text painted from now on is recorded; process-wide, off by default.
void SetTextRecording(bool on);
bool TextRecording();

// Whether a recorded character's pixels are still as painted.
bool StillShows(const RecordedRun& run, const RecordedRun::Char& c, const Surface& pixels);

// Paints what a recorded character's box shows without the character (its
// run's background, or what lay under a transparent run) into `target`,
// shifted by `offset`, inside `bounds` (target pixels).
void PaintUnder(const RecordedRun& run, const RecordedRun::Char& c, Surface& target, POINT offset, const RECT& bounds);

} // namespace ce::gdi
