#include "device_programs/installer/staging.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <system_error>
#include <utility>

#include "base/device_root.h"
#include "device_programs/installer/change_steps.h"
#include "device_programs/installer/durable_files.h"

namespace ce::installer {
namespace {

namespace fs = std::filesystem;

// A manifest is a few lines for each file; more than this is no manifest.
constexpr std::uint64_t kMaxManifestBytes = 1u << 20;
// Room for the record, the journal and the folders beside the files.
constexpr std::uint64_t kBookkeepingBytes = 256u << 10;
constexpr std::uint64_t kBookkeepingFiles = 16;

// The cabinet's own list of files, checked before any is unpacked.
Expected<void> CheckEntries(const std::vector<CabinetEntry>& entries)
{
    std::set<std::string> names; // case-folded, as the device compares names
    bool manifest = false;
    for (const CabinetEntry& entry : entries) {
        if (!IsPlainFileName(entry.name))
            return Failure("the package holds a file with a name that is not plain: \"" + entry.name + "\"");
        if (!names.insert(FoldedName(entry.name)).second)
            return Failure("the package holds \"" + entry.name + "\" twice");
        if (FoldedName(entry.name) == kManifestName) {
            manifest = true;
            if (entry.size > kMaxManifestBytes)
                return Failure("the package's " + std::string(kManifestName) + " is larger than " +
                               std::to_string(kMaxManifestBytes) + " bytes");
        }
    }
    if (!manifest)
        return Failure("the package has no " + std::string(kManifestName));
    return Done();
}

// The device's free room against what the package unpacks: every byte and
// file of the cabinet, with room for the installer's own bookkeeping.
Expected<void> CheckRoom(const std::vector<CabinetEntry>& entries)
{
    struct statvfs room {};
    if (statvfs(DeviceRoot().c_str(), &room) != 0)
        return Failure(Why(DeviceRoot(), errno));
    const std::uint64_t block = room.f_frsize != 0 ? room.f_frsize : 4096;
    std::uint64_t needed = kBookkeepingBytes;
    for (const CabinetEntry& entry : entries)
        needed += (entry.size + block - 1) / block * block;
    const std::uint64_t free = static_cast<std::uint64_t>(room.f_bavail) * block;
    if (needed > free)
        return Failure("the package unpacks to " + std::to_string(needed) + " bytes, more than the " +
                       std::to_string(free) + " bytes free in the device's file system");
    // A file system that counts its files (most do) can run out of them too.
    if (room.f_files != 0 && entries.size() + kBookkeepingFiles > room.f_favail)
        return Failure("the package holds " + std::to_string(entries.size()) + " files, more than the " +
                       std::to_string(room.f_favail) + " the device's file system has room for");
    return Done();
}

Expected<void> ReadManifestFile(const fs::path& file, PackageManifest& manifest)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return Failure(file.string() + ": cannot be read");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    manifest = ReadManifest(text);
    if (!manifest.error.empty())
        return Failure(manifest.error);
    return Done();
}

} // namespace

Expected<void> Staging::Open(const fs::path& cabinet)
{
    cabinet_ = cabinet;
    if (auto wrong = reader_.Open(cabinet_); !wrong)
        return Failure(cabinet_.string() + " is not a sound cabinet: " + wrong.error().message);
    if (auto wrong = CheckEntries(reader_.Entries()); !wrong)
        return Failure(cabinet_.string() + ": " + wrong.error().message);
    if (auto wrong = CheckRoom(reader_.Entries()); !wrong)
        return Failure(cabinet_.string() + ": " + wrong.error().message);
    return Done();
}

Expected<void> Staging::UnpackManifest(const WorkFolder& work, PackageManifest& manifest)
{
    const std::vector<CabinetEntry>& entries = reader_.Entries();
    std::vector<std::optional<std::string>> names(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (FoldedName(entries[i].name) == kManifestName)
            names[i] = std::string(kManifestName);
    BeforeChange("unpack the manifest");
    if (auto wrong = reader_.Extract(work.Path(), names); !wrong)
        return Failure(cabinet_.string() + " is not a sound cabinet: " + wrong.error().message);
    if (auto wrong = ReadManifestFile(work.Path() / std::string(kManifestName), manifest); !wrong)
        return Failure(cabinet_.string() + ": " + wrong.error().message);
    return Done();
}

Expected<void> Staging::UnpackFiles(const WorkFolder& work, std::size_t setupEntry,
                                    const std::vector<std::size_t>& fileEntries)
{
    // Each straight into its staging file; a file of the cabinet put in two
    // places is unpacked once and copied.
    std::vector<std::pair<std::size_t, fs::path>> targets{{setupEntry, work.SetupLibrary()}};
    for (std::size_t i = 0; i < fileEntries.size(); ++i)
        targets.emplace_back(fileEntries[i], work.Staged(i));
    std::vector<std::optional<std::string>> names(reader_.Entries().size());
    for (const auto& [entry, target] : targets)
        if (!names[entry])
            names[entry] = target.filename().string();
    if (auto wrong = reader_.Extract(work.Path(), names,
                                     [](const CabinetEntry& entry) { BeforeChange("unpack " + entry.name); });
        !wrong)
        return Failure(cabinet_.string() + " is not a sound cabinet: " + wrong.error().message);
    for (const auto& [entry, target] : targets) {
        if (!Exists(target)) {
            std::error_code error;
            fs::copy_file(work.Path() / *names[entry], target, error);
            if (error)
                return Failure("the package cannot be unpacked: " + target.string() + ": " + error.message());
        }
        // Programs and libraries alike may be started or loaded, by the
        // device's user alone.
        chmod(target.c_str(), 0700);
        if (auto failed = SyncPath(target); !failed)
            return Failure("the package cannot be unpacked: " + failed.error().message);
    }
    return Done();
}

} // namespace ce::installer
