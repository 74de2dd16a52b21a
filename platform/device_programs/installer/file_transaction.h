// The file steps of a journal, done and undone. Every step is a rename or a
// link within one file system, so no program ever sees half a file, and the
// journal's plan with the work folder's contents tell how far it came: undo
// works from any point, however often it is repeated.
//
//   folders    made, parents first, each synced into its parent
//   replace    the earlier file gets a second name old.N in the work folder
//              (the work folder is synced before anything is moved)
//   drop       the file moves into the work folder as gone.N
//   put        new.N moves over its place
//
// Undone: a put whose old.N exists moves old.N back over its place; a put of
// a new file whose new.N is gone deletes its place; a gone.N moves back; the
// folders made go when they are empty.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/expected.h"
#include "device_programs/installer/journal.h"
#include "device_programs/installer/work_folder.h"

namespace ce::installer {

class FileTransaction {
public:
    FileTransaction(const WorkFolder& work, const Journal& journal) : work_(work), journal_(journal) {}

    // Every step, stopping at the first that fails: its error text.
    Expected<void> Apply();
    // Puts the device back as it was; what could not be put back.
    std::vector<std::string> Undo();
    // After the commit: the folders to prune go when they are empty.
    void Prune();
    // How many of the files to drop were there.
    std::size_t Dropped() const { return dropped_; }

private:
    const WorkFolder& work_;
    const Journal& journal_;
    std::size_t dropped_ = 0;
};

} // namespace ce::installer
