#include "device_programs/installer/work_folder.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "base/device_root.h"
#include "base/text_convert.h"
#include "device_programs/installer/change_steps.h"
#include "device_programs/installer/durable_files.h"

namespace ce::installer {
namespace {

namespace fs = std::filesystem;

constexpr char kPrefix[] = "ceinstall-";
constexpr char kMadeTempPrefix[] = "ceinstall-made-temp-";
// A \Temp being made, in the device's top folder until it is whole.
constexpr char kNewTempPrefix[] = ".ceinstall-temp-";

fs::path TempFolder()
{
    return DeviceRoot() / "Temp";
}

// Whether the folder holds that one entry and nothing else.
bool HoldsOnly(const fs::path& folder, const fs::path& only)
{
    std::error_code error;
    std::size_t count = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        if (entry.path() != only)
            return false;
        ++count;
    }
    return !error && count == 1;
}

} // namespace

Expected<WorkFolder> WorkFolder::Make()
{
    const fs::path root = DeviceRoot();
    const fs::path temp = TempFolder();
    struct stat status {};
    if (lstat(temp.c_str(), &status) == 0) {
        if (!S_ISDIR(status.st_mode))
            return Failure(temp.string() + ": not a folder");
        std::string pattern = (temp / (std::string(kPrefix) + "XXXXXX")).string();
        BeforeChange("make the work folder");
        if (mkdtemp(pattern.data()) == nullptr)
            return Failure(Why(pattern, errno));
        WorkFolder folder(pattern, false);
        if (auto synced = SyncPath(temp); !synced) {
            folder.Remove();
            return synced.error();
        }
        return folder;
    }
    // \Temp is made with the work folder already inside and renamed into
    // place, so that it never stands without a name that tells who made it.
    std::string pattern = (root / (std::string(kNewTempPrefix) + "XXXXXX")).string();
    BeforeChange("make \\Temp");
    if (mkdtemp(pattern.data()) == nullptr)
        return Failure(Why(pattern, errno));
    const fs::path made = pattern;
    const fs::path inside = made / (std::string(kMadeTempPrefix) +
                                    made.filename().string().substr(std::string_view(kNewTempPrefix).size()));
    if (chmod(made.c_str(), 0700) != 0 || mkdir(inside.c_str(), 0700) != 0 || !SyncPath(made) ||
        rename(made.c_str(), temp.c_str()) != 0) {
        const std::string why = Why(temp, errno);
        std::error_code ignored;
        fs::remove_all(made, ignored);
        return Failure(why);
    }
    WorkFolder folder(temp / inside.filename(), true);
    if (auto synced = SyncPath(root); !synced) {
        folder.Remove();
        return synced.error();
    }
    return folder;
}

std::vector<WorkFolder> WorkFolder::Leftovers()
{
    std::vector<WorkFolder> found;
    std::error_code error;
    // A \Temp that was never renamed into place holds nothing but an empty
    // work folder.
    std::vector<fs::path> unfinished;
    for (const fs::directory_entry& entry : fs::directory_iterator(DeviceRoot(), error))
        if (entry.path().filename().string().starts_with(kNewTempPrefix))
            unfinished.push_back(entry.path());
    for (const fs::path& folder : unfinished) {
        BeforeChange("remove an unfinished \\Temp");
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    // Work folders are only ever made in a real \Temp, never through a link.
    struct stat status {};
    if (lstat(TempFolder().c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        return found;
    for (const fs::directory_entry& entry : fs::directory_iterator(TempFolder(), error)) {
        std::error_code ignored;
        const std::string name = entry.path().filename().string();
        if (name.starts_with(kPrefix) && entry.is_directory(ignored) && !entry.is_symlink(ignored))
            found.push_back(WorkFolder(entry.path(), name.starts_with(kMadeTempPrefix)));
    }
    std::sort(found.begin(), found.end(), [](const WorkFolder& a, const WorkFolder& b) { return a.path_ < b.path_; });
    return found;
}

std::u16string WorkFolder::DevicePath(const std::string& name) const
{
    return u"\\Temp\\" + ToUtf16(path_.filename().string()) + u"\\" + ToUtf16(name);
}

void WorkFolder::Remove() const
{
    std::error_code error;
    std::vector<fs::path> entries;
    for (const fs::directory_entry& entry : fs::directory_iterator(path_, error))
        if (entry.path() != Journal())
            entries.push_back(entry.path());
    for (const fs::path& entry : entries) {
        BeforeChange("remove " + entry.filename().string() + " from the work folder");
        std::error_code ignored;
        fs::remove_all(entry, ignored);
    }
    // The journal goes last: until then the next installer can still finish.
    // A \Temp made for the work folder, and holding nothing else, goes with
    // it in the same step, so that it can never be left without its name.
    const fs::path root = DeviceRoot();
    const fs::path temp = path_.parent_path();
    if (madeTemp_ && HoldsOnly(temp, path_)) {
        std::string pattern = (root / (std::string(kNewTempPrefix) + "XXXXXX")).string();
        BeforeChange("take \\Temp away");
        if (mkdtemp(pattern.data()) != nullptr) {
            if (rename(temp.c_str(), pattern.c_str()) == 0) {
                SyncPath(root);
                BeforeChange("remove \\Temp");
                fs::remove_all(pattern, error);
                return;
            }
            rmdir(pattern.c_str());
        }
    }
    BeforeChange("remove the journal");
    unlink(Journal().c_str());
    BeforeChange("remove the work folder");
    rmdir(path_.c_str());
    SyncPath(temp);
}

} // namespace ce::installer
