#include "processes/device_file.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <string_view>
#include <system_error>

#include "base/device_root.h"
#include "base/private_folder.h"
#include "base/said_once.h"
#include "base/text_convert.h"
#include "winerror.h"

namespace ce::processes {
namespace {

namespace fs = std::filesystem;

bool IsSeparator(char16_t c)
{
    return c == u'\\' || c == u'/';
}

// Whether path names something below root; both are canonical.
bool IsBelow(const fs::path& path, const fs::path& root)
{
    // Compares whole components, not characters: /srv/device2 is not below /srv/device. The root
    // itself does not count as below, since nothing of path is left over.
    auto [rootEnd, pathAt] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    return rootEnd == root.end() && pathAt != path.end();
}

std::optional<fs::path> CanonicalRoot()
{
    std::error_code error;
    fs::path root = fs::weakly_canonical(DeviceRoot(), error);
    if (error)
        return std::nullopt;
    return root;
}

// Opens relative below root without following any link and without leaving
// root; a path that changed into a link since it was resolved fails.
UniqueFd OpenBeneath(const fs::path& root, const fs::path& relative)
{
    UniqueFd top(open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!top)
        return UniqueFd();
    open_how how{};
    how.flags = O_PATH | O_CLOEXEC;
    // RESOLVE_BENEATH refuses absolute paths as well as escapes through "..", so relative must not
    // start with a slash.
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    return UniqueFd(static_cast<int>(syscall(SYS_openat2, top.Get(), relative.c_str(), &how, sizeof how)));
}

// Carries only the error; both paths stay empty and no file is held.
DeviceFile Refused(DWORD error)
{
    DeviceFile file;
    file.error = error;
    return file;
}

// Whether every folder from the root down to the file, and the file itself,
// is the user's and written by no one else; both paths are canonical. What
// is loaded or run from the device is what its user put there.
bool OwnAllTheWay(const fs::path& root, const fs::path& file)
{
    fs::path at = root;
    for (const fs::path& part : file.lexically_relative(root)) {
        at /= part;
        if (auto own = CheckOwnEntry(at, geteuid()); !own) {
            SayOnce("refusing to load or run from the device: " + own.error().message);
            return false;
        }
    }
    return true;
}

} // namespace

DWORD ErrorOfOpen(int error, DWORD otherwise)
{
    switch (error) {
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    default:
        return otherwise;
    }
}

DeviceFile ResolveDeviceFile(LPCWSTR name, FileUse use)
{
    if (name == nullptr || *name == u'\0')
        return Refused(ERROR_INVALID_PARAMETER);
    std::u16string_view text(name);
    // "\\host\share" names another machine.
    if (text.size() >= 2 && IsSeparator(text[0]) && IsSeparator(text[1]))
        return Refused(ERROR_BAD_PATHNAME);
    std::u16string devicePath = IsSeparator(text[0]) ? std::u16string(text) : u"\\Windows\\" + std::u16string(text);
    std::optional<fs::path> mapped = MapDevicePath(devicePath);
    if (!mapped)
        return Refused(ERROR_BAD_PATHNAME);

    if (!TrustedDeviceRoot())
        return Refused(ERROR_ACCESS_DENIED);
    const std::optional<fs::path> root = CanonicalRoot();
    if (!root)
        return Refused(ERROR_PATH_NOT_FOUND);
    std::error_code error;
    fs::path resolved = fs::weakly_canonical(*mapped, error);
    if (error)
        return Refused(ERROR_BAD_PATHNAME); // a link loop, or a folder that cannot be read
    if (!IsBelow(resolved, *root))
        return Refused(ERROR_ACCESS_DENIED);

    const fs::file_status status = fs::status(resolved, error);
    if (!fs::exists(status))
        return Refused(ERROR_FILE_NOT_FOUND);
    if (!fs::is_regular_file(status))
        return Refused(ERROR_ACCESS_DENIED);
    // A dangling link counts as missing above; once its target exists, check
    // where it leads.
    resolved = fs::canonical(resolved, error);
    if (error || !IsBelow(resolved, *root))
        return Refused(ERROR_ACCESS_DENIED);
    if (!OwnAllTheWay(*root, resolved))
        return Refused(ERROR_ACCESS_DENIED);

    UniqueFd opened = OpenBeneath(*root, resolved.lexically_relative(*root));
    if (!opened)
        return Refused(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ErrorOfOpen(errno, ERROR_ACCESS_DENIED));
    struct stat held {};
    if (fstat(opened.Get(), &held) != 0 || !S_ISREG(held.st_mode))
        return Refused(ERROR_ACCESS_DENIED);
    if (use == FileUse::Program && faccessat(opened.Get(), "", X_OK, AT_EMPTY_PATH) != 0)
        return Refused(ERROR_ACCESS_DENIED);

    DeviceFile file;
    file.mapped = std::move(*mapped);
    file.resolved = std::move(resolved);
    file.opened = std::move(opened);
    file.error = ERROR_SUCCESS;
    return file;
}

std::optional<std::u16string> DevicePathOf(const std::filesystem::path& hostFile)
{
    const std::optional<fs::path> root = CanonicalRoot();
    std::error_code error;
    const fs::path file = fs::weakly_canonical(hostFile, error);
    if (!root || error || !IsBelow(file, *root))
        return std::nullopt;
    std::u16string devicePath;
    // Each component brings its own backslash, so Windows/app.exe below the root becomes
    // "\Windows\app.exe".
    for (const fs::path& part : file.lexically_relative(*root))
        devicePath += u"\\" + ToUtf16(part.string());
    return devicePath;
}

} // namespace ce::processes
