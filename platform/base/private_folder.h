// Whether a user may trust what a folder holds, in the way SSH's StrictModes
// judges a home folder: nobody else may own it or write in it, nor swap it
// by writing in a folder above it.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

#include "base/expected.h"

namespace ce {

// Done when user may trust folder; otherwise an error whose one line says
// why, naming the path and its owner. The folder must be the user's and writable
// by no one else. Each folder above it must be the user's or the
// superuser's, and writable by no one else unless it is sticky (as /tmp is).
// Links on the way are followed, and both the folder a link lies in and the
// folders it leads to are judged. A part that does not exist yet refuses
// nothing: whoever makes it judges it again.
Expected<void> CheckPrivateFolder(const std::filesystem::path& folder, uid_t user);

// The same for one entry inside a folder already judged: the entry alone,
// its link followed, must be the user's and writable by no one else.
Expected<void> CheckOwnEntry(const std::filesystem::path& entry, uid_t user);

// Makes each missing folder of the path from the top down, with mode 0700;
// the errno of the first that cannot be made (ENOTDIR when the path names
// something else than a folder), or 0.
int MakePrivateFolders(const std::filesystem::path& folder);

} // namespace ce
