// The process's fonts: one opened face per file and one sized font per face,
// size and style, kept for the life of the process (or until Clear), so that
// creating a font or drawing text never reopens a file.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "drawing/font_face.h"
#include "drawing/font_matcher.h"
#include "drawing/sized_font.h"
#include "wingdi.h"

namespace ce::gdi {

class FontCache {
public:
    static FontCache& Instance();

    // Null only when no installed face can be opened at all.
    std::shared_ptr<const SizedFont> Get(const LOGFONT& logFont);
    void Clear();

private:
    std::mutex mutex_;
    FontMatcher matcher_;
    std::shared_ptr<FreeTypeLibrary> library_ = std::make_shared<FreeTypeLibrary>();
    std::map<std::string, std::shared_ptr<FontFace>> faces_;
    std::map<std::string, std::shared_ptr<const SizedFont>> sized_;
};

// The em size of a LOGFONT whose height is 0.
constexpr int kDefaultEmPixels = 11;

} // namespace ce::gdi
