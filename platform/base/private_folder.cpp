#include "base/private_folder.h"

#include <pwd.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <vector>

namespace ce {
namespace {

namespace fs = std::filesystem;

// "nobody (uid 65534)", or the number alone for a uid without an account.
std::string Named(uid_t uid)
{
    passwd entry{};
    passwd* found = nullptr;
    char buffer[1024];
    std::string number = "uid " + std::to_string(uid);
    if (getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr && found->pw_name)
        return std::string(found->pw_name) + " (" + number + ")";
    return number;
}

// The folder itself answers to its user alone; a folder above it may also be
// the superuser's, who can change anything anyway.
enum class Rule { Own, Above };

Expected<void> Judge(const fs::path& path, const struct stat& info, uid_t user, Rule rule)
{
    const bool ownerFits = info.st_uid == user || (rule == Rule::Above && info.st_uid == 0);
    if (!ownerFits)
        return Failure(ERROR_ACCESS_DENIED,
                       path.string() + " is owned by " + Named(info.st_uid) + ", not by " + Named(user));
    const mode_t others = info.st_mode & (S_IWGRP | S_IWOTH);
    // In a sticky folder only an entry's owner (or the folder's) may rename
    // or remove it, so others writing there cannot swap what lies below.
    const bool sticky = rule == Rule::Above && S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX) != 0;
    if (others != 0 && !sticky) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
        const char* who = others == S_IWGRP ? "its group" : others == S_IWOTH ? "others" : "its group and others";
        return Failure(ERROR_ACCESS_DENIED, path.string() + " may be written by " + who + " (mode " + mode +
                                                ", owned by " + Named(info.st_uid) + ")");
    }
    return Done();
}

Expected<void> CannotLook(const fs::path& path, int error)
{
    if (error == ENOENT)
        return Done();
    return Failure(path.string() + " cannot be looked at: " + std::strerror(error));
}

// Judges each folder from the top of path down, the last by lastRule.
Expected<void> Walk(const fs::path& path, uid_t user, Rule lastRule, bool followed)
{
    std::error_code error;
    const fs::path absolute = path.is_absolute() ? path : fs::absolute(path, error);
    if (error)
        return CannotLook(path, error.value());
    std::vector<fs::path> prefixes{absolute.root_path()};
    for (const fs::path& part : absolute.relative_path()) {
        if (part.empty() || part == ".")
            continue;
        prefixes.push_back(prefixes.back() / part);
    }
    for (std::size_t i = 0; i < prefixes.size(); ++i) {
        const fs::path& prefix = prefixes[i];
        const Rule rule = i + 1 == prefixes.size() ? lastRule : Rule::Above;
        struct stat info {};
        if (lstat(prefix.c_str(), &info) != 0)
            return CannotLook(prefix, errno);
        if (S_ISLNK(info.st_mode)) {
            // Who may change the link was judged with the folder it lies in;
            // where it leads is judged as a path of its own.
            const fs::path target = fs::canonical(prefix, error);
            if (error)
                return CannotLook(prefix, error.value());
            if (!followed)
                CE_TRY(Walk(target, user, rule, true));
            continue;
        }
        CE_TRY(Judge(prefix, info, user, rule));
    }
    return Done();
}

} // namespace

int MakePrivateFolders(const fs::path& folder)
{
    fs::path made;
    for (const fs::path& part : folder) {
        made /= part;
        if (mkdir(made.c_str(), 0700) == 0 || errno == EEXIST)
            continue;
        // A folder that cannot be made may still be there (a parent that
        // refuses to be written, say); only a missing one is a failure.
        const int error = errno;
        struct stat info {};
        if (stat(made.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            return error;
    }
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0)
        return errno;
    return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
}

Expected<void> CheckPrivateFolder(const fs::path& folder, uid_t user)
{
    return Walk(folder, user, Rule::Own, false);
}

Expected<void> CheckOwnEntry(const fs::path& entry, uid_t user)
{
    struct stat info {};
    if (stat(entry.c_str(), &info) != 0)
        return CannotLook(entry, errno);
    return Judge(entry, info, user, Rule::Own);
}

} // namespace ce
