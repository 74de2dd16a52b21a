/*
 * Decides whether a package's files may go where the plan wants them, and works out which folders
 * have to be made first. Device paths are split into parts, rebuilt with single backslashes and
 * compared in folded form, so spelling variants of one path meet the same rule. CheckDestinations
 * takes each file through the ownership rules, then looks at the host for links, files already
 * standing, name lengths and the file system; it stops at the first refusal. HostPathOf is also
 * called when the files are moved later, so links are looked for again then.
 */
#include "device_programs/installer/destinations.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <set>
#include <system_error>
#include <unordered_map>

#include "base/device_root.h"
#include "base/text_convert.h"

namespace ce::installer {
namespace {

namespace fs = std::filesystem;

// The device's own folders, and everything below them.
constexpr const char16_t* kDeviceFolders[] = {kRecordsFolder, u"\\Temp", u"\\run"};
// The device's own programs, wherever a package would put a file of that name.
constexpr const char16_t* kDevicePrograms[] = {u"\\Windows\\today.exe", u"\\Windows\\ceinstall.exe",
                                               u"\\Windows\\ceinspect.exe", u"\\Windows\\cereg.exe"};
constexpr char16_t kSharedFolder[] = u"\\Windows";

// Folds the letters A to Z and leaves other characters alone, so names differing in the case of an
// accented letter stay two names here.
std::u16string Folded(std::u16string_view text)
{
    std::u16string folded(text);
    for (char16_t& c : folded)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    return folded;
}

std::vector<std::u16string> Parts(std::u16string_view path)
{
    std::vector<std::u16string> parts;
    std::size_t start = 0;
    // The loop runs one step past the last character so that a final part with no separator after
    // it is taken too; empty parts are dropped.
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == u'\\' || path[i] == u'/') {
            if (i > start)
                parts.emplace_back(path.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

// The folders from the top down to folder itself: \a, \a\b, ...
std::vector<std::u16string> FoldersDownTo(const std::u16string& folder)
{
    std::vector<std::u16string> folders;
    std::u16string at;
    for (const std::u16string& part : Parts(folder)) {
        at += u"\\" + part;
        folders.push_back(at);
    }
    return folders;
}

std::string Quoted(const std::u16string& devicePath)
{
    return "\"" + ToUtf8(devicePath) + "\"";
}

// The nearest folder of path that exists, and its status.
fs::path NearestExisting(fs::path path, struct stat& status)
{
    // A missing path is cut back one name at a time until lstat succeeds; the top is its own
    // parent, which ends the loop.
    while (lstat(path.c_str(), &status) != 0 && path.has_parent_path() && path != path.parent_path())
        path = path.parent_path();
    return path;
}

// What stands in a host folder, by folded name: names differing only in case
// are one name on the device.
class FolderListings {
public:
    // The name in the folder that folds to name's fold and is not a folder.
    std::optional<std::string> FileLike(const fs::path& folder, const std::string& name)
    {
        // A folder is read once and answered from memory afterwards, so later changes do not show.
        // One that does not exist yet leaves an empty listing, because the error code keeps the
        // iterator from throwing.
        auto [at, added] = listings_.try_emplace(folder.string());
        if (added) {
            std::error_code error;
            for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
                std::error_code ignored;
                // is_directory follows links, so the second test is what gets a link to a folder
                // listed. The multimap keeps both names when a folder holds Readme and README.
                if (!entry.is_directory(ignored) || entry.is_symlink(ignored))
                    at->second.emplace(Folded(ToUtf16(entry.path().filename().string())),
                                       entry.path().filename().string());
            }
        }
        const auto found = at->second.find(Folded(ToUtf16(name)));
        if (found == at->second.end())
            return std::nullopt;
        return found->second;
    }

private:
    std::unordered_map<std::string, std::multimap<std::u16string, std::string>> listings_;
};

// The name lengths the file system under the nearest existing folder holds.
Expected<void> CheckNameLengths(const std::u16string& devicePath, const fs::path& host)
{
    struct stat status {};
    const fs::path existing = NearestExisting(host.parent_path(), status);
    long nameMax = pathconf(existing.c_str(), _PC_NAME_MAX);
    if (nameMax <= 0)
        nameMax = NAME_MAX;
    const fs::path root = DeviceRoot();
    // Sizes are bytes of the host name, not UTF-16 units: with a limit of 255, a name of 255 bytes
    // passes and one of 256 is refused. The root's own parts are not measured.
    for (const fs::path& part : host.lexically_relative(root))
        if (part.string().size() > static_cast<std::size_t>(nameMax))
            return Failure(Quoted(devicePath) + " is refused: the name \"" + part.string() +
                           "\" is too long for the device's file system (at most " + std::to_string(nameMax) +
                           " bytes)");
    // PATH_MAX counts the closing zero byte, so the longest path that passes has PATH_MAX - 1
    // bytes.
    if (host.string().size() >= PATH_MAX)
        return Failure(Quoted(devicePath) + " is refused: the path is too long for the device's file system");
    return Done();
}

} // namespace

std::u16string NormalDevicePath(std::u16string_view devicePath)
{
    std::u16string normal;
    for (const std::u16string& part : Parts(devicePath))
        normal += u"\\" + part;
    return normal.empty() ? u"\\" : normal;
}

std::u16string DeviceFolderOf(const std::u16string& devicePath)
{
    // A normal path starts with a backslash, so rfind finds one. In \Windows\a.exe the last is at
    // 8, giving \Windows; in \a.exe it is at 0, where substr would give an empty string.
    const std::u16string normal = NormalDevicePath(devicePath);
    const auto last = normal.rfind(u'\\');
    return last == 0 ? u"\\" : normal.substr(0, last);
}

bool SameDevicePath(const std::u16string& a, const std::u16string& b)
{
    return Folded(NormalDevicePath(a)) == Folded(NormalDevicePath(b));
}

bool IsSharedFolder(const std::u16string& folder)
{
    return SameDevicePath(folder, kSharedFolder);
}

Expected<fs::path> HostPathOf(const std::u16string& devicePath)
{
    const std::optional<fs::path> mapped = MapDevicePath(devicePath);
    if (!mapped)
        return Failure(Quoted(devicePath) + " lies outside the device");
    const fs::path root = DeviceRoot();
    // The walk starts below the root, so the root itself may be a link. The last part is tested
    // too, so a link standing at the destination is refused. Below a part that is missing nothing
    // can exist.
    fs::path at = root;
    for (const fs::path& part : mapped->lexically_relative(root)) {
        at /= part;
        struct stat status {};
        if (lstat(at.c_str(), &status) != 0)
            break; // the rest is still to be made
        if (S_ISLNK(status.st_mode))
            return Failure(Quoted(devicePath) + " passes through a link (" + at.string() + ")");
    }
    return *mapped;
}

Expected<void> CheckDestinations(const DestinationCheck& check)
{
    std::unordered_map<std::u16string, std::string> fileOwners;   // folded path: package
    std::unordered_map<std::u16string, std::string> folderOwners; // folded path: package
    for (const PackageRecord& other : check.others) {
        for (const auto& file : other.files)
            fileOwners.emplace(Folded(NormalDevicePath(file)), other.name);
        for (const auto& folder : other.folders)
            folderOwners.emplace(Folded(NormalDevicePath(folder)), other.name);
    }
    std::set<std::u16string> ownFiles;
    if (check.earlier != nullptr)
        for (const auto& file : check.earlier->files)
            ownFiles.insert(Folded(NormalDevicePath(file)));
    // The files arrive by rename, which cannot cross file systems, so each destination's device
    // number is compared with the work folder's.
    struct stat work {};
    if (stat(check.workFolder.c_str(), &work) != 0)
        return Failure(check.workFolder.string() + ": cannot be read");

    FolderListings listings;
    for (const std::u16string& file : check.files) {
        const std::u16string folder = DeviceFolderOf(file);
        if (folder == u"\\")
            return Failure(Quoted(file) + " is refused: the device's top folder \\ belongs to the device");
        // Testing each folder on the way down refuses files at any depth: \Temp\x\y.txt already
        // fails at \Temp.
        for (const std::u16string& at : FoldersDownTo(folder)) {
            for (const char16_t* device : kDeviceFolders)
                if (SameDevicePath(at, device))
                    return Failure(Quoted(file) + " is refused: the folder " + ToUtf8(at) + " belongs to the device");
            if (auto owner = folderOwners.find(Folded(at)); owner != folderOwners.end())
                return Failure(Quoted(file) + " is refused: the folder " + ToUtf8(at) + " belongs to package " +
                               owner->second);
        }
        for (const char16_t* program : kDevicePrograms)
            if (SameDevicePath(file, program))
                return Failure(Quoted(file) + " is refused: it is the device's own program");
        // The key is folded but not normalised here, so check.files must already hold normal
        // paths, as MakePlan supplies them.
        if (auto owner = fileOwners.find(Folded(file)); owner != fileOwners.end())
            return Failure(Quoted(file) + " is refused: it belongs to package " + owner->second);

        const Expected<fs::path> host = HostPathOf(file);
        if (!host)
            return Failure("the manifest's destination is refused: " + host.error().message);
        // Files of other packages were refused above, so one found here under the same folded name
        // is either the package's own from the earlier version or one that no record lists.
        if (auto standing = listings.FileLike(host->parent_path(), host->filename().string());
            standing && !ownFiles.contains(Folded(NormalDevicePath(file))))
            return Failure(Quoted(file) + " is refused: " + (host->parent_path() / *standing).string() +
                           " belongs to the device (no package installed it)");
        CE_TRY(CheckNameLengths(file, *host));
        struct stat status {};
        // The destination's folder may not exist yet; folders made later land on the file system
        // of the nearest one that does.
        const fs::path existing = NearestExisting(host->parent_path(), status);
        if (status.st_dev != work.st_dev)
            return Failure(Quoted(file) + " is refused: " + existing.string() +
                           " lies on another file system than the device's \\Temp");
    }
    return Done();
}

std::vector<std::u16string> MissingFolders(const std::vector<std::u16string>& files)
{
    std::vector<std::u16string> missing;
    std::set<std::u16string> seen;
    for (const std::u16string& file : files) {
        for (const std::u16string& folder : FoldersDownTo(DeviceFolderOf(file))) {
            // The set holds missing folders in folded form, so each is listed once, in the
            // spelling met first. With none of them there, \App\bin\a.exe and \app\b.txt give
            // \App, then \App\bin.
            if (seen.contains(Folded(folder)))
                continue;
            const std::optional<fs::path> host = MapDevicePath(folder);
            struct stat status {};
            if (host && lstat(host->c_str(), &status) == 0)
                continue;
            seen.insert(Folded(folder));
            missing.push_back(folder);
        }
    }
    return missing;
}

} // namespace ce::installer
