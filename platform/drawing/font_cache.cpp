/*
 * Turns a LOGFONT into a shared sized font. The matcher picks a file and face index, which key the
 * opened faces; adding size and style gives the key of the sized fonts. Both maps are used under
 * one lock, taken after the matcher has answered.
 */
#include "drawing/font_cache.h"

namespace ce::gdi {

FontCache& FontCache::Instance()
{
    static FontCache cache;
    return cache;
}

std::shared_ptr<const SizedFont> FontCache::Get(const LOGFONT& logFont)
{
    const auto choice = matcher_.Match(logFont);
    if (!choice)
        return nullptr;
    const bool wantBold = logFont.lfWeight >= FW_SEMIBOLD;
    FontStyle style;
    // Bold and slant are synthesised only where the matched face lacks them.
    style.embolden = wantBold && !choice->bold;
    style.oblique = logFont.lfItalic != 0 && !choice->italic;
    style.antialias = logFont.lfQuality != NONANTIALIASED_QUALITY;
    // A positive height is a cell height, a negative one an em size: 16 gives cell 16, -11 gives
    // cell 0 and em 11.
    const int cellHeight = logFont.lfHeight > 0 ? static_cast<int>(logFont.lfHeight) : 0;
    const int emPixels =
        logFont.lfHeight < 0 ? static_cast<int>(-static_cast<long long>(logFont.lfHeight)) : kDefaultEmPixels;
    const std::string faceKey = choice->file + '#' + std::to_string(choice->index);
    const std::string sizeKey = faceKey + '/' + std::to_string(cellHeight) + '/' + std::to_string(emPixels) + '/' +
                                std::to_string(style.embolden) + std::to_string(style.oblique) +
                                std::to_string(style.antialias);

    std::scoped_lock lock(mutex_);
    if (auto found = sized_.find(sizeKey); found != sized_.end())
        return found->second;
    auto& face = faces_[faceKey];
    // A failed open leaves a null entry, so the next request tries again.
    if (!face)
        face = FontFace::Open(library_, choice->file, choice->index);
    if (!face)
        return nullptr;
    std::shared_ptr<const SizedFont> sized = SizedFont::Create(face, cellHeight, emPixels, style);
    if (sized)
        sized_.emplace(sizeKey, sized);
    return sized;
}

void FontCache::Clear()
{
    std::scoped_lock lock(mutex_);
    sized_.clear();
    faces_.clear();
    matcher_.Clear();
}

} // namespace ce::gdi
