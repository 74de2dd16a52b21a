// The installer's private folder for one transaction, \Temp\ceinstall-XXXXXX
// in the device: the staged files (new.N), the earlier files set aside
// (old.N, gone.N), the setup library it runs (setup.dll) and the journal. It
// lies on the device's own file system, so that every step in and out of it
// is a rename. Only an installer holding the device's lock makes one, so any
// other found there belongs to an installer that died. Its name says whether
// the installer made \Temp for it (ceinstall-made-temp-XXXXXX), so that \Temp
// goes with it even when the installer that made them died.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/expected.h"

namespace ce::installer {

class WorkFolder {
public:
    // Makes a fresh one, and \Temp when it is missing.
    static Expected<WorkFolder> Make();
    // The folders left by installers that died, oldest name first.
    static std::vector<WorkFolder> Leftovers();

    const std::filesystem::path& Path() const { return path_; }
    // A file in the folder as the device names it, for LoadLibrary.
    std::u16string DevicePath(const std::string& name) const;

    std::filesystem::path Journal() const { return path_ / "journal"; }
    std::filesystem::path SetupLibrary() const { return path_ / "setup.dll"; }
    std::filesystem::path Staged(std::size_t put) const { return path_ / ("new." + std::to_string(put)); }
    std::filesystem::path Earlier(std::size_t put) const { return path_ / ("old." + std::to_string(put)); }
    std::filesystem::path Gone(std::size_t drop) const { return path_ / ("gone." + std::to_string(drop)); }

    // Removes the folder with everything in it, the journal last, and then
    // \Temp when the installer made it and it is empty.
    void Remove() const;

private:
    WorkFolder(std::filesystem::path path, bool madeTemp) : path_(std::move(path)), madeTemp_(madeTemp) {}

    std::filesystem::path path_;
    bool madeTemp_ = false;
};

} // namespace ce::installer
