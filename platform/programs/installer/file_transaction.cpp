/*
 * Puts files into place so that a group of them can be kept or undone together. Put writes the new
 * data under a temporary name, links the present file under a second name, then renames the new
 * one over it and notes the step in replaced_, while MakeFolder notes the folders it made in
 * madeFolders_. Commit drops the second names and Rollback walks both lists backwards. Either one
 * clears open_, so the destructor rolls back only a transaction that was not closed.
 */
#include "programs/installer/file_transaction.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "base/unique_fd.h"

namespace ce::installer {
namespace {

namespace fs = std::filesystem;

std::string Why(const fs::path& path, int error)
{
    return path.string() + ": " + std::strerror(error);
}

// The result stays in the file's own folder, since link and rename do not work across file
// systems: /r/a.dll gives /r/.a.dll.ceinstall-new.
fs::path Beside(const fs::path& file, const char* suffix)
{
    return file.parent_path() / ("." + file.filename().string() + suffix);
}

// Makes the renames and removals in a folder durable. A failure is passed over, as Commit and
// Rollback report nothing.
void SyncFolder(const fs::path& folder)
{
    ce::UniqueFd fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() >= 0)
        fsync(fd.Get());
}

std::optional<std::string> WriteWhole(const fs::path& file, std::span<const std::uint8_t> data)
{
    // Programs and libraries alike may be started or loaded.
    ce::UniqueFd fd(open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0755));
    if (fd.Get() < 0)
        return Why(file, errno);
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t wrote = write(fd.Get(), data.data() + done, data.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        // A write that takes no bytes would repeat for ever, so it ends the loop as a full disk.
        if (wrote <= 0)
            return Why(file, wrote < 0 ? errno : ENOSPC);
        done += static_cast<std::size_t>(wrote);
    }
    // The data must reach the disk before Put renames the file, or a crash could leave the final
    // name on incomplete contents.
    if (fsync(fd.Get()) != 0)
        return Why(file, errno);
    return std::nullopt;
}

} // namespace

FileTransaction::~FileTransaction()
{
    if (open_)
        Rollback();
}

std::optional<std::string> FileTransaction::MakeFolder(const fs::path& root, const fs::path& folder)
{
    fs::path at = root;
    for (const fs::path& part : folder.lexically_relative(root)) {
        at /= part;
        if (mkdir(at.c_str(), 0755) == 0) {
            madeFolders_.push_back(at);
            continue;
        }
        if (errno != EEXIST)
            return Why(at, errno);
        struct stat status {};
        if (lstat(at.c_str(), &status) != 0)
            return Why(at, errno);
        // lstat does not follow links, so a link to a folder is turned down here too.
        if (!S_ISDIR(status.st_mode))
            return at.string() + ": not a folder";
    }
    return std::nullopt;
}

std::optional<std::string> FileTransaction::Put(const fs::path& file, std::span<const std::uint8_t> data)
{
    const fs::path written = Beside(file, ".ceinstall-new");
    unlink(written.c_str()); // left over from an installation that died
    if (auto failed = WriteWhole(written, data)) {
        unlink(written.c_str());
        return failed;
    }
    Replaced step{file, std::nullopt};
    struct stat status {};
    if (lstat(file.c_str(), &status) == 0) {
        // A second name keeps the earlier contents until the commit.
        const fs::path earlier = Beside(file, ".ceinstall-old");
        unlink(earlier.c_str());
        if (link(file.c_str(), earlier.c_str()) != 0) {
            const int error = errno;
            unlink(written.c_str());
            return Why(file, error);
        }
        step.earlier = earlier;
    }
    if (rename(written.c_str(), file.c_str()) != 0) {
        const int error = errno;
        unlink(written.c_str());
        if (step.earlier)
            unlink(step.earlier->c_str());
        return Why(file, error);
    }
    // Noted only after the rename, so that Rollback leaves alone a file whose replacement failed.
    replaced_.push_back(std::move(step));
    return std::nullopt;
}

void FileTransaction::Commit()
{
    for (const Replaced& step : replaced_) {
        if (step.earlier)
            unlink(step.earlier->c_str());
        SyncFolder(step.file.parent_path());
    }
    replaced_.clear();
    madeFolders_.clear();
    open_ = false;
}

void FileTransaction::Rollback()
{
    for (auto step = replaced_.rbegin(); step != replaced_.rend(); ++step) {
        if (step->earlier)
            rename(step->earlier->c_str(), step->file.c_str());
        else
            unlink(step->file.c_str());
        SyncFolder(step->file.parent_path());
    }
    // Parents were noted before their subfolders, so going backwards empties them first; rmdir
    // fails on a folder that holds anything else, which then stays.
    for (auto folder = madeFolders_.rbegin(); folder != madeFolders_.rend(); ++folder)
        rmdir(folder->c_str());
    replaced_.clear();
    madeFolders_.clear();
    open_ = false;
}

} // namespace ce::installer
