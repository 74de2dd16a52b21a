#include "drawing/font_matcher.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

#include "base/device_root.h"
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

// Bumped whenever the choosing above changes, so that answers saved by an
// older choosing are not taken for this one's.
constexpr int kChoosingRules = 1;

// Everything besides its files that fontconfig's answers depend on: its
// version, the variables it reads, and the program's name, which a rule may
// test.
std::string SavedEnvironment()
{
    std::string environment = "fontconfig " + std::to_string(FcGetVersion()) + "\nrules " +
                              std::to_string(kChoosingRules) + "\nprogram " + program_invocation_short_name + '\n';
    for (const char* name : {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "HOME", "XDG_CONFIG_HOME",
                             "XDG_DATA_HOME", "XDG_CACHE_HOME", "FC_LANG", "LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        environment += name;
        environment += value ? "=" + std::string(value) : std::string(" unset");
        environment += '\n';
    }
    return environment;
}

void AddEach(std::set<std::string>& paths, FcStrList* list)
{
    if (!list)
        return;
    while (FcChar8* path = FcStrListNext(list))
        paths.insert(reinterpret_cast<const char*>(path));
    FcStrListDone(list);
}

// The places a user's own configuration would come from, also while they do
// not exist, so that making one makes the saved answers stale.
void AddUserConfigPlaces(std::set<std::string>& paths)
{
    const char* home = std::getenv("HOME");
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && *config)
        paths.insert(std::string(config) + "/fontconfig");
    else if (home && *home)
        paths.insert(std::string(home) + "/.config/fontconfig");
    if (home && *home) {
        paths.insert(std::string(home) + "/.fonts.conf");
        paths.insert(std::string(home) + "/.fonts.conf.d");
    }
}

// What the answers of config depend on in the file system: every
// configuration file it read and the folders they lie in, its font folders,
// the users' configuration places, and the chosen faces.
std::vector<FileStamp> StampsFor(FcConfig* config, const std::vector<std::string>& faces)
{
    std::set<std::string> paths(faces.begin(), faces.end());
    std::set<std::string> configFiles;
    AddEach(configFiles, FcConfigGetConfigFiles(config));
    for (const std::string& file : configFiles) {
        paths.insert(file);
        paths.insert(std::filesystem::path(file).parent_path().string());
    }
    AddEach(paths, FcConfigGetConfigDirs(config));
    AddEach(paths, FcConfigGetFontDirs(config));
    AddUserConfigPlaces(paths);
    std::vector<FileStamp> stamps;
    for (const std::string& path : paths)
        stamps.push_back(StampOf(path));
    return stamps;
}

} // namespace

std::optional<std::filesystem::path> DeviceSavedChoices()
{
    // Whatever is read from the device is judged first; with a refused
    // root, or one not made yet (drawing text makes no device), the faces
    // come from fontconfig alone.
    std::string why;
    auto root = TrustedDeviceRoot(&why);
    std::error_code ignored;
    if (!root || !std::filesystem::is_directory(*root, ignored))
        return std::nullopt;
    // FNV-1a: the name only spreads environments over files, each file
    // still holds its whole environment and is read only when it matches.
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : SavedEnvironment())
        hash = (hash ^ c) * 1099511628211ull;
    char name[32];
    std::snprintf(name, sizeof name, "faces-%016llx", static_cast<unsigned long long>(hash));
    return *root / "cache" / name;
}

void FontMatcher::ConfigDeleter::operator()(_FcConfig* config) const
{
    FcConfigDestroy(config);
}

FontMatcher::FontMatcher(SavedChoicesPlace place) : place_(std::move(place)) {}

FontMatcher::~FontMatcher() = default;

void FontMatcher::Clear()
{
    std::scoped_lock lock(mutex_);
    cache_.clear();
    saved_.reset();
}

bool FontMatcher::LoadedFontconfig() const
{
    std::scoped_lock lock(mutex_);
    return config_ != nullptr;
}

std::optional<FaceChoice> FontMatcher::Match(const LOGFONT& logFont)
{
    const bool bold = logFont.lfWeight >= FW_SEMIBOLD;
    const bool italic = logFont.lfItalic != 0;
    const std::string face = FaceName(logFont);
    const std::string lowerFace = Lower(face);
    const std::string key =
        lowerFace + '\n' + std::to_string(logFont.lfPitchAndFamily) + (bold ? "b" : "") + (italic ? "i" : "");

    std::scoped_lock lock(mutex_);
    if (auto found = cache_.find(key); found != cache_.end())
        return found->second;
    const auto place = place_ ? place_() : std::nullopt;
    if (!saved_)
        saved_ = place ? SavedFaceChoices::Read(*place, SavedEnvironment()) : SavedFaceChoices();
    if (auto found = saved_->Find(key)) {
        cache_.emplace(key, found);
        return found;
    }
    std::optional<FaceChoice> choice = AskFontconfig(logFont);
    cache_.emplace(key, choice);
    // Only faces that are there are saved: a start without one asks
    // fontconfig again, and says why.
    if (choice && place && StampOf(choice->file).exists) {
        saved_->Add(key, *choice);
        saved_->Write(*place, SavedEnvironment(), StampsFor(config_.get(), saved_->Files()));
    }
    return choice;
}

std::optional<FaceChoice> FontMatcher::AskFontconfig(const LOGFONT& logFont)
{
    if (!configTried_) {
        configTried_ = true;
        config_.reset(FcInitLoadConfigAndFonts());
    }
    const bool bold = logFont.lfWeight >= FW_SEMIBOLD;
    const bool italic = logFont.lfItalic != 0;
    const std::string face = FaceName(logFont);
    const std::string lowerFace = Lower(face);
    std::optional<FaceChoice> choice;
    if (config_) {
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
        if (!choice)
            choice = MatchFamily("sans-serif", bold, italic, false);
    }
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
