/*
 * Installs, upgrades and removes packages below the device root. An installation locks the device,
 * reads the cabinet, checks it into a Plan, loads the setup library from a staging folder and asks
 * it for leave, then copies the files in one FileTransaction and calls the library again. The list
 * file under \Windows\AppMgr\NAME links one run to the next: its presence tells an upgrade from a
 * new installation, and its lines say which files to delete later. A removal loads the recorded
 * copy of the setup library instead, and RemoveInstalled relies on its caller to hold the lock.
 */
#include "programs/installer/installer.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <system_error>

#include <ce_setup.h>
#include <windows.h>

#include "base/device_root.h"
#include "base/text_convert.h"
#include "base/unique_fd.h"
#include "programs/installer/cabinet.h"
#include "programs/installer/file_transaction.h"
#include "programs/installer/package_manifest.h"

namespace ce::installer {
namespace {

namespace fs = std::filesystem;

// Where the installer keeps each package's record: the list of files it put
// and a copy of the setup library for the removal.
constexpr char16_t kRecordFolder[] = u"\\Windows\\AppMgr";
// A package counts as installed when this file can be opened in its record folder; see ReadRecord.
constexpr char kRecordList[] = "files";
constexpr char kRecordSetup[] = "setup.dll";
constexpr char16_t kInstallFolder[] = u"\\Windows";

Outcome Refused(std::string why)
{
    return Outcome{false, std::move(why)};
}

// Folds ASCII letters only and ignores the locale: "Setup.DLL" becomes "setup.dll", while the
// bytes of other UTF-8 characters pass unchanged. The result serves for comparing; messages and
// paths keep the original spelling.
std::string Lower(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return lower;
}

// Maps a device path below the root and makes sure that no part of it below
// the root is a link: a link could lead the installer's writes elsewhere.
std::optional<fs::path> HostPathOf(const std::u16string& devicePath, std::string& why)
{
    const std::optional<fs::path> mapped = MapDevicePath(devicePath);
    if (!mapped) {
        why = "\"" + ToUtf8(devicePath) + "\" lies outside the device";
        return std::nullopt;
    }
    const fs::path root = DeviceRoot();
    fs::path at = root;
    // With the root at /r, \Windows\AppMgr\x is checked at /r/Windows, /r/Windows/AppMgr and
    // /r/Windows/AppMgr/x. The last part counts too, but the root itself may be a link.
    for (const fs::path& part : mapped->lexically_relative(root)) {
        at /= part;
        struct stat status {};
        if (lstat(at.c_str(), &status) != 0)
            break; // the rest is still to be made
        if (S_ISLNK(status.st_mode)) {
            why = "\"" + ToUtf8(devicePath) + "\" passes through a link (" + at.string() + ")";
            return std::nullopt;
        }
    }
    return mapped;
}

// The host form of the place that RecordDevicePath names as a device path. This path and the one
// in InstalledPackages spell out the folders themselves, so they must change together with
// kRecordFolder.
fs::path RecordFolder(std::string_view name)
{
    return DeviceRoot() / "Windows" / "AppMgr" / std::string(name);
}

std::u16string RecordDevicePath(std::string_view name, const char* file)
{
    return std::u16string(kRecordFolder) + u"\\" + ToUtf16(name) + u"\\" + ToUtf16(file);
}

// The device paths a package's record lists; nothing when it is not installed.
std::optional<std::vector<std::u16string>> ReadRecord(std::string_view name)
{
    std::ifstream list(RecordFolder(name) / kRecordList);
    if (!list)
        return std::nullopt;
    // Reads back what RecordListOf wrote, one UTF-8 device path a line. An empty vector still
    // means an installed package, one without files, so callers test the optional and not the
    // size.
    std::vector<std::u16string> files;
    for (std::string line; std::getline(list, line);)
        if (!line.empty())
            files.push_back(ToUtf16(line));
    return files;
}

// The four entry points of a loaded setup library.
struct SetupEntries {
    LPFN_INSTALL_INIT installInit = nullptr;
    LPFN_INSTALL_EXIT installExit = nullptr;
    LPFN_UNINSTALL_INIT uninstallInit = nullptr;
    LPFN_UNINSTALL_EXIT uninstallExit = nullptr;
};

// A setup library loaded from the device, released when it goes.
class SetupLibrary {
public:
    // The addresses in entries point into the loaded library, so they may be called only while
    // this object lives.
    SetupLibrary() = default;
    ~SetupLibrary()
    {
        if (module_ != nullptr)
            FreeLibrary(module_);
    }
    SetupLibrary(const SetupLibrary&) = delete;
    SetupLibrary& operator=(const SetupLibrary&) = delete;

    // Loads it and finds its entry points by name; an error text otherwise.
    std::optional<std::string> Load(const std::u16string& devicePath)
    {
        module_ = LoadLibrary(devicePath.c_str());
        if (module_ == nullptr)
            return "the setup library cannot be loaded (error " + std::to_string(GetLastError()) + ")";
        // Missing names are gathered rather than stopping at the first, so the message can read
        // "Install_Exit, Uninstall_Exit". The module stays loaded even then and is released by the
        // destructor.
        std::string missing;
        auto find = [&](const char16_t* name) {
            FARPROC address = GetProcAddress(module_, name);
            if (address == nullptr)
                missing += (missing.empty() ? "" : ", ") + ToUtf8(name);
            return address;
        };
        entries.installInit = reinterpret_cast<LPFN_INSTALL_INIT>(find(u"Install_Init"));
        entries.installExit = reinterpret_cast<LPFN_INSTALL_EXIT>(find(u"Install_Exit"));
        entries.uninstallInit = reinterpret_cast<LPFN_UNINSTALL_INIT>(find(u"Uninstall_Init"));
        entries.uninstallExit = reinterpret_cast<LPFN_UNINSTALL_EXIT>(find(u"Uninstall_Exit"));
        if (!missing.empty())
            return "the setup library lacks the entry points " + missing;
        return std::nullopt;
    }

    SetupEntries entries;

private:
    HMODULE module_ = nullptr;
};

// A private folder in the device's \Temp for the package's setup library,
// which must lie in the device to be loaded; gone with the object, and \Temp
// with it when the installer made it.
class StagingFolder {
public:
    StagingFolder() = default;
    ~StagingFolder()
    {
        // The staging folder goes first, because rmdir removes \Temp only when it is empty.
        // Failures are ignored, since a destructor has nobody to report them to.
        std::error_code ignored;
        if (!folder_.empty())
            fs::remove_all(folder_, ignored);
        if (madeTemp_)
            rmdir((DeviceRoot() / "Temp").c_str());
    }
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    // Writes the file there and gives its device path.
    std::optional<std::u16string> Stage(const CabinetFile& file, std::string& why)
    {
        const fs::path temp = DeviceRoot() / "Temp";
        std::string devicePath = "\\Temp";
        if (HostPathOf(u"\\Temp", why) == std::nullopt)
            return std::nullopt;
        // Only a \Temp that this call created is marked for removal; one that was there before
        // stays.
        if (mkdir(temp.c_str(), 0755) == 0)
            madeTemp_ = true;
        else if (errno != EEXIST) {
            why = temp.string() + ": " + std::strerror(errno);
            return std::nullopt;
        }
        // mkdtemp replaces the X characters in place, so pattern holds the real folder name
        // afterwards and is kept in folder_ for the destructor.
        std::string pattern = (temp / "ceinstall-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            why = pattern + ": " + std::strerror(errno);
            return std::nullopt;
        }
        folder_ = pattern;
        std::ofstream out(folder_ / file.name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data.data()), static_cast<std::streamsize>(file.data.size()));
        // Closing flushes the buffered bytes, so the stream is tested only afterwards; a full disk
        // may not show before that.
        out.close();
        if (!out) {
            why = (folder_ / file.name).string() + ": cannot be written";
            return std::nullopt;
        }
        return ToUtf16(devicePath + "\\" + folder_.filename().string() + "\\" + file.name);
    }

private:
    fs::path folder_;
    bool madeTemp_ = false;
};

// One installation or removal at a time in a device: a lock on the device
// root's folder itself, so that taking it leaves nothing behind.
class DeviceLock {
public:
    // flock waits until another holder lets go, and a signal during the wait merely starts it
    // again. The lock belongs to this open descriptor, so it ends when folder_ closes, also when
    // the process dies.
    DeviceLock() : folder_(open(DeviceRoot().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (folder_.Valid())
            while (flock(folder_.Get(), LOCK_EX) != 0 && errno == EINTR) {
            }
    }

private:
    UniqueFd folder_;
};

// Declared ahead because InstallPackage needs it to take back an installation. RemovePackage would
// not do there: it opens a second DeviceLock, which would wait for ever on the one already held.
Outcome RemoveInstalled(std::string_view name);

// One file the package puts into the device.
struct Placement {
    std::u16string devicePath;
    fs::path hostPath;
    // Points into the CabinetContents given to MakePlan, as does Plan::setupLibrary, so the
    // contents must outlive the plan and stay unchanged.
    const CabinetFile* content = nullptr;
};

// Everything checked before the device is touched.
struct Plan {
    PackageManifest manifest;
    const CabinetFile* setupLibrary = nullptr;
    std::vector<Placement> placements;
};

// Fills plan step by step and returns the first objection found, or nothing when the plan is
// complete. After an objection the plan is only partly filled and must not be used.
std::optional<std::string> MakePlan(const CabinetContents& contents, Plan& plan)
{
    std::map<std::string, const CabinetFile*> byName; // case-folded, as the device compares names
    for (const CabinetFile& file : contents.files) {
        // The names are later joined to folder paths in Stage and in the placements, so they must
        // be plain before that happens.
        if (!IsPlainFileName(file.name))
            return "the package holds a file with a name that is not plain: \"" + file.name + "\"";
        // "A.dll" and "a.dll" share the key "a.dll", so the second emplace fails and the package
        // is refused.
        if (!byName.emplace(Lower(file.name), &file).second)
            return "the package holds \"" + file.name + "\" twice";
    }
    const auto manifestFile = byName.find(Lower(kManifestName));
    if (manifestFile == byName.end())
        return "the package has no " + std::string(kManifestName);
    const std::vector<std::uint8_t>& text = manifestFile->second->data;
    plan.manifest = ReadManifest(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
    if (!plan.manifest.error.empty())
        return plan.manifest.error;

    const auto setup = byName.find(Lower(plan.manifest.setupLibrary));
    if (setup == byName.end())
        return "the package lacks its setup library \"" + plan.manifest.setupLibrary + "\"";
    plan.setupLibrary = setup->second;

    std::set<std::string> destinations; // case-folded
    for (const PackageFile& file : plan.manifest.files) {
        const auto content = byName.find(Lower(file.name));
        if (content == byName.end())
            return "the package lacks \"" + file.name + "\", which its manifest lists";
        Placement placement;
        placement.devicePath = file.folder + u"\\" + ToUtf16(file.name);
        // Compares the whole path, folder included: \Windows\a.dll and \windows\A.dll clash,
        // whereas the same name in two different folders is allowed.
        if (!destinations.insert(Lower(ToUtf8(placement.devicePath))).second)
            return "the manifest puts two files at \"" + ToUtf8(placement.devicePath) + "\"";
        std::string why;
        const std::optional<fs::path> host = HostPathOf(placement.devicePath, why);
        if (!host)
            return "the manifest's destination is refused: " + why;
        placement.hostPath = *host;
        placement.content = content->second;
        plan.placements.push_back(std::move(placement));
    }
    return std::nullopt;
}

// Device paths rather than host paths are recorded, so a later removal maps and checks them afresh
// against the device root.
std::vector<std::uint8_t> RecordListOf(const std::vector<Placement>& placements)
{
    std::string text;
    for (const Placement& placement : placements)
        text += ToUtf8(placement.devicePath) + "\n";
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Copies every file, the record last; all of it or nothing.
std::optional<std::string> CopyFiles(const Plan& plan, FileTransaction& transaction)
{
    const fs::path root = DeviceRoot();
    std::string why;
    // Resolved before anything is copied, so a link on the way to the record folder refuses the
    // package while the device's files are still untouched.
    const std::optional<fs::path> record = HostPathOf(RecordDevicePath(plan.manifest.name, kRecordList), why);
    if (!record)
        return why;
    // The order matters: the list comes after the setup library's copy, so a package does not look
    // installed before the library needed to remove it is there.
    std::vector<std::pair<fs::path, std::vector<std::uint8_t>>> recordFiles{
        {record->parent_path() / kRecordSetup, plan.setupLibrary->data}, {*record, RecordListOf(plan.placements)}};
    for (const Placement& placement : plan.placements) {
        if (auto failed = transaction.MakeFolder(root, placement.hostPath.parent_path()))
            return failed;
        if (auto failed = transaction.Put(placement.hostPath, placement.content->data))
            return failed;
    }
    if (auto failed = transaction.MakeFolder(root, record->parent_path()))
        return failed;
    for (const auto& [file, data] : recordFiles)
        if (auto failed = transaction.Put(file, data))
            return failed;
    return std::nullopt;
}

} // namespace

Outcome InstallPackage(const fs::path& cabinet)
{
    // A fresh device starts as an empty folder.
    std::error_code rootError;
    // The lock is taken on this folder, so it has to exist before DeviceLock opens it.
    fs::create_directories(DeviceRoot(), rootError);
    DeviceLock lock;
    const CabinetContents contents = ReadCabinet(cabinet);
    if (!contents.error.empty())
        return Refused(cabinet.string() + " is not a sound cabinet: " + contents.error);
    Plan plan;
    if (auto wrong = MakePlan(contents, plan))
        return Refused(cabinet.string() + ": " + *wrong);
    const std::string& name = plan.manifest.name;

    // Declared before setup so that it is destroyed after it: the library is released first, then
    // its file is deleted.
    StagingFolder staging;
    std::string why;
    const std::optional<std::u16string> stagedSetup = staging.Stage(*plan.setupLibrary, why);
    if (!stagedSetup)
        return Refused("the setup library cannot be unpacked: " + why);
    SetupLibrary setup;
    if (auto wrong = setup.Load(*stagedSetup))
        return Refused(cabinet.string() + ": " + *wrong);

    // Read into memory before the copying, because CopyFiles replaces this list with the new
    // version's.
    const std::optional<std::vector<std::u16string>> earlier = ReadRecord(name);
    // Nothing has been put yet, so a refusal only has to let the staging folder go. The third
    // argument tells the library whether a record was found.
    if (setup.entries.installInit(nullptr, TRUE, earlier ? TRUE : FALSE, kInstallFolder) != codeINSTALL_INIT_CONTINUE)
        return Refused("the setup library of " + name + " cancelled the installation");

    FileTransaction transaction;
    if (auto failed = CopyFiles(plan, transaction)) {
        transaction.Rollback();
        // A new installation is taken back whole, the setup library's part too;
        // an upgrade leaves the installed version as it stands.
        if (!earlier) {
            // The answer is not looked at, because the files are already taken back and the
            // library can no longer keep them.
            setup.entries.uninstallInit(nullptr, kInstallFolder);
            setup.entries.uninstallExit(nullptr);
        }
        return Refused("copying " + name + " failed, nothing was installed: " + *failed);
    }
    transaction.Commit();

    // Files of the version before that this one no longer has.
    if (earlier) {
        // Done after the commit, so a failed copy leaves the earlier version complete. If the old
        // list has a.dll and b.dll in \Windows and the new one only a.dll, b.dll is deleted; an
        // entry that cannot be mapped or passes through a link is skipped.
        for (const std::u16string& old : *earlier) {
            const bool kept = std::any_of(plan.placements.begin(), plan.placements.end(), [&](const Placement& p) {
                return Lower(ToUtf8(p.devicePath)) == Lower(ToUtf8(old));
            });
            std::string ignored;
            if (const auto host = HostPathOf(old, ignored); !kept && host)
                unlink(host->c_str());
        }
    }

    // The transaction is closed by now, so going back means an ordinary removal by the record just
    // written. The result is a refusal whether or not that removal succeeds.
    if (setup.entries.installExit(nullptr, kInstallFolder, 0, 0, 0, 0, 0) == codeINSTALL_EXIT_UNINSTALL) {
        Outcome removed = RemoveInstalled(name);
        return Refused("the setup library of " + name + " asked to take the installation back" +
                       (removed.done ? "; it was removed" : "; " + removed.message));
    }
    return Outcome{true, std::string(earlier ? "Upgraded " : "Installed ") + name + ": " +
                             std::to_string(plan.placements.size()) + " files"};
}

Outcome RemovePackage(std::string_view name)
{
    // The name becomes a folder name in the record's path, so it first goes through the manifest
    // reader's own check. The setup line is filler that completes the small manifest.
    const PackageManifest check = ReadManifest("name " + std::string(name) + "\nsetup x\n");
    if (!check.error.empty())
        return Refused("\"" + std::string(name) + "\" is not a package name");
    DeviceLock lock;
    return RemoveInstalled(name);
}

namespace {

// The removal, with the device locked.
Outcome RemoveInstalled(std::string_view name)
{
    const std::optional<std::vector<std::u16string>> files = ReadRecord(name);
    if (!files)
        return Refused(std::string(name) + " is not installed");

    SetupLibrary setup;
    if (auto wrong = setup.Load(RecordDevicePath(name, kRecordSetup)))
        return Refused(std::string(name) + ": " + *wrong);
    // Asked before any file is deleted, so a library that declines leaves the package and its
    // record whole.
    if (setup.entries.uninstallInit(nullptr, kInstallFolder) != codeUNINSTALL_INIT_CONTINUE)
        return Refused("the setup library of " + std::string(name) + " kept the package installed");

    std::size_t removed = 0;
    std::string trouble;
    // One file that cannot be deleted does not stop the rest; its reason is added to the final
    // message. A file already gone is neither trouble nor counted: with three listed and one
    // missing, the message says 2 files.
    for (const std::u16string& file : *files) {
        std::string why;
        const std::optional<fs::path> host = HostPathOf(file, why);
        if (!host) {
            trouble += "; " + why;
            continue;
        }
        if (unlink(host->c_str()) == 0)
            ++removed;
        else if (errno != ENOENT)
            trouble += "; " + host->string() + ": " + std::strerror(errno);
    }
    setup.entries.uninstallExit(nullptr);

    std::error_code ignored;
    // The record goes last, since the setup library was loaded from it and the list in it is what
    // marks the package as installed.
    fs::remove_all(RecordFolder(name), ignored);
    return Outcome{true, "Removed " + std::string(name) + ": " + std::to_string(removed) + " files" + trouble};
}

} // namespace

std::vector<std::string> InstalledPackages()
{
    std::vector<std::string> names;
    std::error_code error;
    // With the error code given, a missing AppMgr folder yields an empty list instead of an
    // exception. Entries without a readable list file are left out, and the names are sorted
    // because directory order is unspecified.
    for (const fs::directory_entry& entry : fs::directory_iterator(DeviceRoot() / "Windows" / "AppMgr", error))
        if (ReadRecord(entry.path().filename().string()))
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace ce::installer
