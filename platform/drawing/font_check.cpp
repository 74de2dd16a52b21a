#include "drawing/font_check.h"

#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "drawing/font_cache.h"
#include "drawing/font_face.h"
#include "wingdi.h"

namespace ce::gdi {
namespace {

// FreeType's own texts for its errors, which the library leaves out of
// FT_Error_String unless it was built with them.
const char* FreeTypeErrorText(FT_Error error)
{
#undef FTERRORS_H_
#define FT_ERROR_START_LIST switch (error) {
#define FT_ERRORDEF(e, v, s)                                                                                           \
    case v:                                                                                                            \
        return s;
#define FT_ERROR_END_LIST }
#include FT_ERRORS_H
    return "an unknown FreeType error";
}

// Which configuration fontconfig reads, for the user to look at.
std::string ConfigurationNamed()
{
    const char* file = std::getenv("FONTCONFIG_FILE");
    return file && *file ? std::string(" (FONTCONFIG_FILE=") + file + ")" : std::string();
}

struct ConfigDeleter {
    void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};

// Why fontconfig gives no face for the system font.
std::string WhyNoFace()
{
    std::unique_ptr<FcConfig, ConfigDeleter> config(FcInitLoadConfigAndFonts());
    if (!config)
        return "fontconfig cannot load its configuration" + ConfigurationNamed();
    FcFontSet* fonts = FcConfigGetFonts(config.get(), FcSetSystem);
    if (!fonts || fonts->nfont == 0)
        return "fontconfig finds no font" + ConfigurationNamed();
    return "fontconfig matches no font to the system font" + ConfigurationNamed();
}

// Why the face fontconfig chose does not open.
std::string WhyNoOpen(const std::string& file, int index)
{
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "the face " + file + " cannot be loaded: " + std::strerror(errno);
    ::close(fd);
    FreeTypeLibrary library;
    if (!library.Get())
        return "FreeType cannot start";
    FT_Face face = nullptr;
    if (FT_Error error = FT_New_Face(library.Get(), file.c_str(), index, &face); error != 0)
        return "the face " + file + " cannot be loaded: " + FreeTypeErrorText(error);
    bool scalable = FT_IS_SCALABLE(face);
    FT_Done_Face(face);
    if (!scalable)
        return "the face " + file + " cannot be loaded: it is not scalable";
    return "the face " + file + " cannot be sized";
}

} // namespace

Expected<void> CheckTextCanBeDrawn()
{
    LOGFONT logFont{};
    if (GetObject(GetStockObject(SYSTEM_FONT), sizeof logFont, &logFont) != sizeof logFont)
        return Failure("the system font is missing");
    if (FontCache::Instance().Get(logFont))
        return Done();
    // Only on the way to failing: looked at again, to say why.
    FontMatcher matcher(nullptr);
    auto choice = matcher.Match(logFont);
    if (!choice)
        return Failure(WhyNoFace());
    return Failure(WhyNoOpen(choice->file, choice->index));
}

} // namespace ce::gdi
