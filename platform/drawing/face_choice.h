// The installed face that stands for a LOGFONT: its file and index, and the
// style the face itself has (so that only what it lacks is synthesised).
#pragma once

#include <string>

namespace ce::gdi {

struct FaceChoice {
    std::string file;
    int index = 0;
    bool bold = false;   // the face itself is bold
    bool italic = false; // the face itself slants

    bool operator==(const FaceChoice&) const = default;
};

} // namespace ce::gdi
