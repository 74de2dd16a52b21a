/*
 * Finds a font file for a LOGFONT by asking fontconfig for one family after another until one is
 * accepted. Match builds the candidates from the face name and the pitch and family byte, and
 * MatchFamily runs a single query and reads the file, index and real style from the answer.
 * Answers are kept by lower-case name, pitch and family, weight class and slant, and one lock
 * covers both the cache and the queries.
 */
#include "drawing/font_matcher.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "base/text_convert.h"

namespace ce::gdi {
namespace {

struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

std::string Lower(std::string text)
{
    // The byte is passed as unsigned char because std::tolower is undefined for negative values,
    // which UTF-8 bytes above 0x7F could otherwise give.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string FaceName(const LOGFONT& logFont)
{
    std::size_t length = 0;
    // The bound matters: a name that fills the whole array has no terminator.
    while (length < LF_FACESIZE && logFont.lfFaceName[length] != 0)
        ++length;
    return ToUtf8(std::u16string_view(logFont.lfFaceName, length));
}

// The installed equivalents of the device's own faces.
const char* ClassicEquivalent(const std::string& lowerFace)
{
    static const std::pair<const char*, const char*> table[] = {
        {"tahoma", "sans-serif"},        {"ms sans serif", "sans-serif"}, {"ms shell dlg", "sans-serif"},
        {"arial", "sans-serif"},         {"verdana", "sans-serif"},       {"helvetica", "sans-serif"},
        {"system", "sans-serif"},        {"times new roman", "serif"},    {"times", "serif"},
        {"ms serif", "serif"},           {"courier new", "monospace"},    {"courier", "monospace"},
        {"lucida console", "monospace"},
    };
    // Whole names are compared, so the argument must already be lower case.
    for (const auto& [face, generic] : table) {
        if (lowerFace == face)
            return generic;
    }
    return nullptr;
}

// The handheld's narrow interface faces look and measure closest to a
// condensed sans, when one is installed.
bool IsNarrowInterfaceFace(const std::string& lowerFace)
{
    return lowerFace == "tahoma" || lowerFace == "ms sans serif" || lowerFace == "ms shell dlg" ||
           lowerFace == "system";
}

const char* GenericOfFamily(BYTE pitchAndFamily)
{
    // The high four bits hold the family and the low two the pitch. The family wins: 0x22 is
    // FF_SWISS and gives sans-serif, while pitch decides only for other families, so 0x01 gives
    // monospace.
    switch (pitchAndFamily & 0xF0) {
    case FF_ROMAN:
        return "serif";
    case FF_SWISS:
        return "sans-serif";
    case FF_MODERN:
        return "monospace";
    default:
        return (pitchAndFamily & 0x3) == FIXED_PITCH ? "monospace" : nullptr;
    }
}

// The preferred face of a generic family, ahead of fontconfig's own order.
const char* PreferredFace(const std::string& generic)
{
    if (generic == "sans-serif")
        return "DejaVu Sans";
    if (generic == "serif")
        return "DejaVu Serif";
    if (generic == "monospace")
        return "DejaVu Sans Mono";
    // An ordinary family name has no preferred face and is queried as it stands.
    return nullptr;
}

} // namespace

void FontMatcher::ConfigDeleter::operator()(_FcConfig* config) const
{
    FcConfigDestroy(config);
}

// A null configuration is tolerated: Match then finds nothing.
FontMatcher::FontMatcher() : config_(FcInitLoadConfigAndFonts()) {}

void FontMatcher::Clear()
{
    std::scoped_lock lock(mutex_);
    cache_.clear();
}

std::optional<FaceChoice> FontMatcher::Match(const LOGFONT& logFont)
{
    const bool bold = logFont.lfWeight >= FW_SEMIBOLD;
    const bool italic = logFont.lfItalic != 0;
    const std::string face = FaceName(logFont);
    const std::string lowerFace = Lower(face);
    // Only what affects the choice is in the key; height and quality are not. Bold Tahoma with
    // pitch and family 0x22 gives "tahoma", a newline and "34b".
    const std::string key =
        lowerFace + '\n' + std::to_string(logFont.lfPitchAndFamily) + (bold ? "b" : "") + (italic ? "i" : "");

    std::scoped_lock lock(mutex_);
    if (auto found = cache_.find(key); found != cache_.end())
        return found->second;
    std::optional<FaceChoice> choice;
    if (config_) {
        // Each step runs only if the earlier ones found nothing. Steps that name a concrete face
        // require that very face; without this, fontconfig's substitute would end the search
        // before the generic families are tried.
        if (IsNarrowInterfaceFace(lowerFace))
            choice = MatchFamily("DejaVu Sans Condensed", bold, italic, true);
        if (!choice)
            if (const char* generic = ClassicEquivalent(lowerFace))
                choice = MatchFamily(generic, bold, italic, false);
        if (!choice && !face.empty())
            choice = MatchFamily(face, bold, italic, true);
        if (!choice) {
            if (const char* generic = GenericOfFamily(logFont.lfPitchAndFamily))
                choice = MatchFamily(generic, bold, italic, false);
        }
        // The last resort accepts whatever face fontconfig offers.
        if (!choice)
            choice = MatchFamily("sans-serif", bold, italic, false);
    }
    // Failures are cached too, so a font installed later is not considered for this key until
    // Clear.
    cache_.emplace(key, choice);
    return choice;
}

std::optional<FaceChoice> FontMatcher::MatchFamily(const std::string& family, bool bold, bool italic,
                                                   bool mustBeInstalled)
{
    Pattern pattern(FcPatternCreate());
    if (!pattern)
        return std::nullopt;
    // Added before the family itself because fontconfig ranks earlier names higher.
    if (const char* preferred = PreferredFace(family))
        FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(preferred));
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    // FcFontMatch expects both substitutions to have been applied to the pattern first.
    FcConfigSubstitute(config_.get(), pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    Pattern match(FcFontMatch(config_.get(), pattern.get(), &result));
    if (!match)
        return std::nullopt;

    if (mustBeInstalled) {
        // fontconfig always answers; only a face of that very name counts.
        bool named = false;
        FcChar8* name = nullptr;
        // A font can carry several family names, and a match on any of them counts, ignoring case.
        for (int n = 0; FcPatternGetString(match.get(), FC_FAMILY, n, &name) == FcResultMatch; ++n)
            named = named || Lower(reinterpret_cast<const char*>(name)) == Lower(family);
        if (!named)
            return std::nullopt;
    }
    FcChar8* file = nullptr;
    if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch)
        return std::nullopt;
    FaceChoice choice;
    // The string belongs to the match pattern, so it is copied before that pattern is destroyed on
    // return.
    choice.file = reinterpret_cast<const char*>(file);
    int value = 0;
    if (FcPatternGetInteger(match.get(), FC_INDEX, 0, &value) == FcResultMatch)
        choice.index = value;
    // This is the style of the face found, not the one asked for: if bold was wanted and only a
    // regular face exists, bold stays false and FontCache emboldens it.
    if (FcPatternGetInteger(match.get(), FC_WEIGHT, 0, &value) == FcResultMatch)
        choice.bold = value >= FC_WEIGHT_DEMIBOLD;
    if (FcPatternGetInteger(match.get(), FC_SLANT, 0, &value) == FcResultMatch)
        choice.italic = value != FC_SLANT_ROMAN;
    return choice;
}

} // namespace ce::gdi
