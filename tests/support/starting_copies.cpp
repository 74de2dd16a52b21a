/*
 * Reads which processes hold the slots in a program's start file and returns their pids.
 */
#include "support/starting_copies.h"

#include <fcntl.h>

#include "base/run_folder.h"
#include "base/unique_fd.h"
#include "session/start_slot.h"

namespace testing_support {

std::vector<pid_t> StartingCopies(std::string_view program)
{
    const auto path = ce::session::StartFilePath(ce::RunFolder(), program);
    // Without O_CREAT, looking never makes the file; one that cannot be opened counts as no
    // copies.
    ce::UniqueFd file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    std::vector<pid_t> copies;
    if (!file)
        return copies;
    for (const auto& holder : ce::session::SlotHolders(file.Get()))
        copies.push_back(holder.pid);
    return copies;
}

} // namespace testing_support
