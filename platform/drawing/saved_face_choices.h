// The faces fontconfig chose, kept in a file across starts, so that a start
// whose fonts and font configuration are as they were finds its faces without
// loading fontconfig's whole configuration. The file holds what the answers
// depend on (the environment fontconfig reads, and the stamps of its
// configuration files, its font folders and the chosen faces); a file whose
// environment or any stamp differs now is stale, and one that does not read
// back whole is corrupt: either way it answers nothing. Only a file of this
// user's in a folder of this user's that no one else writes is read, since
// it names files FreeType will parse; it is replaced whole (written aside,
// then renamed), so a reader never sees half of it.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "drawing/face_choice.h"
#include "drawing/file_stamp.h"

namespace ce::gdi {

class SavedFaceChoices {
public:
    // What the file at path holds, when it is trusted, whole, made for this
    // environment and still fresh; otherwise nothing is saved.
    static SavedFaceChoices Read(const std::filesystem::path& file, const std::string& environment);

    std::optional<FaceChoice> Find(const std::string& request) const;
    void Add(const std::string& request, const FaceChoice& choice) { choices_[request] = choice; }
    bool Empty() const { return choices_.empty(); }
    // The faces chosen so far, whose stamps belong in the file.
    std::vector<std::string> Files() const;

    // Replaces the file with these choices and stamps; the folder is made
    // (0700) when missing. False when the folder cannot be made or is not
    // this user's own, or the file cannot be written (nothing changes then).
    bool Write(const std::filesystem::path& file, const std::string& environment,
               const std::vector<FileStamp>& stamps) const;

private:
    std::map<std::string, FaceChoice> choices_;
};

} // namespace ce::gdi
