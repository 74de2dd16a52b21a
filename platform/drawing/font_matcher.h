// Chooses an installed font file for a LOGFONT through fontconfig: the
// classic device faces map to installed equivalents, then the face name
// itself, then the generic family of lfPitchAndFamily, then sans. The
// answers are saved (saved_face_choices.h), and fontconfig's configuration
// is loaded only for a request that no fresh saved answer covers.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "drawing/face_choice.h"
#include "drawing/saved_face_choices.h"
#include "wingdi.h"

struct _FcConfig;

namespace ce::gdi {

// Where the saved answers lie: nothing for none.
using SavedChoicesPlace = std::function<std::optional<std::filesystem::path>()>;

// The device's own place: cache/ in the trusted device root, one file for
// each environment fontconfig's answers depend on; nothing while the root
// does not exist.
std::optional<std::filesystem::path> DeviceSavedChoices();

class FontMatcher {
public:
    explicit FontMatcher(SavedChoicesPlace place = DeviceSavedChoices);
    ~FontMatcher();
    FontMatcher(const FontMatcher&) = delete;
    FontMatcher& operator=(const FontMatcher&) = delete;

    std::optional<FaceChoice> Match(const LOGFONT& logFont);
    // Forgets every answer, also the saved ones read; the next request reads
    // the saved file again.
    void Clear();
    // Whether fontconfig's configuration has been loaded, for the tests.
    bool LoadedFontconfig() const;

private:
    struct ConfigDeleter {
        void operator()(_FcConfig* config) const;
    };

    std::optional<FaceChoice> AskFontconfig(const LOGFONT& logFont);
    std::optional<FaceChoice> MatchFamily(const std::string& family, bool bold, bool italic, bool mustBeInstalled);

    SavedChoicesPlace place_;
    std::unique_ptr<_FcConfig, ConfigDeleter> config_;
    bool configTried_ = false;
    mutable std::mutex mutex_;
    std::map<std::string, std::optional<FaceChoice>> cache_;
    // Read once, at the first request the answers above do not hold.
    std::optional<SavedFaceChoices> saved_;
};

} // namespace ce::gdi
