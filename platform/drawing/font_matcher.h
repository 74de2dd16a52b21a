// Chooses an installed font file for a LOGFONT through fontconfig: the
// classic device faces map to installed equivalents, then the face name
// itself, then the generic family of lfPitchAndFamily, then sans.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "wingdi.h"

struct _FcConfig;

namespace ce::gdi {

struct FaceChoice {
    std::string file;
    int index = 0;
    bool bold = false;   // the face itself is bold
    bool italic = false; // the face itself slants
};

class FontMatcher {
public:
    FontMatcher();
    std::optional<FaceChoice> Match(const LOGFONT& logFont);
    void Clear();

private:
    struct ConfigDeleter {
        void operator()(_FcConfig* config) const;
    };

    std::optional<FaceChoice> MatchFamily(const std::string& family, bool bold, bool italic, bool mustBeInstalled);

    std::unique_ptr<_FcConfig, ConfigDeleter> config_;
    std::mutex mutex_;
    std::map<std::string, std::optional<FaceChoice>> cache_;
};

} // namespace ce::gdi
