// A program's start as the other copies of it see it. Each program has a
// start file in the run folder, named after its executable
// ("Tallyport.exe.starting"); a copy that is starting holds a one-byte
// record lock in it, at its slot. A slot is taken one above every slot held
// at that moment, so of two copies starting together the one with the lower
// slot began first. A record lock goes with its process, so a copy that
// ends or dies lets its slot go however it ends.
//
// A process's record locks on a file go when it closes any descriptor of
// that file, so a process that holds a slot reads the file only through its
// slot's own descriptor.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "base/unique_fd.h"

namespace ce::session {

// A process holding a slot: as the lock's owner and offset read.
struct SlotHolder {
    pid_t pid = 0;
    off_t slot = 0;
};

// The start file of a program in the run folder.
std::filesystem::path StartFilePath(const std::filesystem::path& runFolder, std::string_view program);

// Every other process that holds a slot in the file below `below` (all of
// them when it is negative), lowest slot first.
std::vector<SlotHolder> SlotHolders(int file, off_t below = -1);

class StartSlot {
public:
    // Takes a slot in the start file, which is made when missing; none when
    // it is not this user's regular file or no slot could be had.
    static std::optional<StartSlot> Take(const std::filesystem::path& startFile);

    StartSlot(StartSlot&&) = default;
    StartSlot& operator=(StartSlot&&) = default;

    off_t Slot() const { return slot_; }
    int File() const { return file_.Get(); }
    // The copies that took their slots before this one and still hold them.
    std::vector<SlotHolder> Earlier() const { return SlotHolders(file_.Get(), slot_); }
    // Lets the slot go and touches the file, which wakes the copies that
    // wait for it (they watch the file for that, and for a copy's end). The
    // descriptor stays open until the object goes.
    void LetGo();

private:
    StartSlot(UniqueFd file, off_t slot) : file_(std::move(file)), slot_(slot) {}

    UniqueFd file_;
    off_t slot_ = 0;
};

} // namespace ce::session
