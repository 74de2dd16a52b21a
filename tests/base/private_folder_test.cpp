// Which folders a user may trust, one row per kind of folder: its own mode
// and owner, the folders above it, and links on the way.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "base/private_folder.h"
#include "support/device_root.h"

namespace {

namespace fs = std::filesystem;

// The refusals below are expected to spell this user as nobody (uid 65534).
constexpr uid_t kNobody = 65534;

// A folder under scratch with the mode given, and its owner changed when
// asked.
void Folder(const fs::path& path, mode_t mode, std::optional<uid_t> owner = std::nullopt)
{
    // Missing parents are made too, but only the last folder gets the mode and owner asked for. A
    // row that cares about a folder above calls Folder again for it.
    fs::create_directories(path);
    // The mode is set after the folder is made because the umask cuts the mode at creation: 0777
    // would usually arrive as 0755.
    ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
    if (owner) {
        // A group of -1 leaves the group as it is.
        ASSERT_EQ(chown(path.c_str(), *owner, static_cast<gid_t>(-1)), 0) << path;
    }
}

// One row: how to lay out the folders, which path to judge and what answer is due. A null
// refusedAt means the folder must be trusted, and says is then not read; otherwise says must hold
// text, since it is searched for in the refusal.
struct FolderCase {
    const char* what;
    std::function<void(const fs::path& scratch)> make; // makes scratch/a/root and what lies around it
    const char* judged;                                // the path judged, below scratch
    const char* refusedAt;                             // the path the refusal names, below scratch; null when trusted
    const char* says;                                  // what else the refusal says
    bool needsSuperuser;                               // to give a folder to another user
};

// Modes are octal: 0770 lets the group write, 0707 lets others write, 0755 lets both only read and
// enter, and a leading 1 is the sticky bit. The expected words stop before the closing bracket, so
// whatever follows the mode is left open. A path not there yet is judged by the folders that are:
// a/not/yet/root is refused at a when a has mode 0777.
const FolderCase kCases[] = {
    {"the user's own, private", [](const fs::path& s) { Folder(s / "a/root", 0700); }, "a/root", nullptr, nullptr,
     false},
    {"the user's own, others may read", [](const fs::path& s) { Folder(s / "a/root", 0755); }, "a/root", nullptr,
     nullptr, false},
    {"writable by its group", [](const fs::path& s) { Folder(s / "a/root", 0770); }, "a/root", "a/root",
     "may be written by its group (mode 0770", false},
    {"writable by others", [](const fs::path& s) { Folder(s / "a/root", 0707); }, "a/root", "a/root",
     "may be written by others (mode 0707", false},
    {"sticky and writable by all, as the root itself", [](const fs::path& s) { Folder(s / "a/root", 01777); }, "a/root",
     "a/root", "may be written by its group and others (mode 1777", false},
    {"owned by another user", [](const fs::path& s) { Folder(s / "a/root", 0700, kNobody); }, "a/root", "a/root",
     "is owned by nobody (uid 65534)", true},
    {"a folder above writable by its group",
     [](const fs::path& s) {
         // The root itself is private, but whoever may write in a could rename it away and put
         // another in its place, so the refusal names a.
         Folder(s / "a/root", 0700);
         Folder(s / "a", 0775);
     },
     "a/root", "a", "may be written by its group (mode 0775", false},
    {"a sticky folder above, the superuser's or the user's, as /tmp",
     [](const fs::path& s) {
         // In a sticky folder only the owner of an entry, the owner of the folder or the superuser
         // may rename or remove it, so others cannot swap the root. The root itself gets no such
         // allowance in the row further up, since others could still add files to it.
         Folder(s / "a/root", 0700);
         Folder(s / "a", 01777);
     },
     "a/root", nullptr, nullptr, false},
    {"a sticky folder above, another user's",
     [](const fs::path& s) {
         // The sticky bit does not bind the folder's own owner, who could still replace the root.
         Folder(s / "a/root", 0700);
         Folder(s / "a", 01777, kNobody);
     },
     "a/root", "a", "is owned by nobody (uid 65534)", true},
    {"a folder above owned by another user",
     [](const fs::path& s) {
         // Mode 0755 keeps the group and others from writing in a, but its owner can and could
         // move the root away.
         Folder(s / "a/root", 0700);
         Folder(s / "a", 0755, kNobody);
     },
     "a/root", "a", "is owned by nobody (uid 65534)", true},
    {"a link to a private folder",
     [](const fs::path& s) {
         Folder(s / "a/target", 0700);
         fs::create_directory_symlink(s / "a/target", s / "a/root");
     },
     "a/root", nullptr, nullptr, false},
    {"a link to a folder others may write",
     [](const fs::path& s) {
         // The folder holding the link is private, so only the target can be at fault, and the
         // refusal names the target and not the link.
         Folder(s / "b/target", 0777);
         Folder(s / "a", 0700);
         fs::create_directory_symlink(s / "b/target", s / "a/root");
     },
     "a/root", "b/target", "may be written by its group and others (mode 0777", false},
    {"a link lying in a folder others may write",
     [](const fs::path& s) {
         // The target is private, yet whoever may write in a could point the link elsewhere, so
         // the folder a link lies in is judged as well as the folder it leads to.
         Folder(s / "b/target", 0700);
         Folder(s / "a", 0777);
         fs::create_directory_symlink(s / "b/target", s / "a/root");
     },
     "a/root", "a", "may be written by its group and others (mode 0777", false},
    {"a link to a folder above, in a folder others may write",
     [](const fs::path& s) {
         // The path judged goes through the link to b/root, which is private, but b above it is
         // not. In 0757 the group's 5 has no write permission and the last 7 has, so the refusal
         // speaks of others alone.
         Folder(s / "b/root", 0700);
         Folder(s / "b", 0757);
         Folder(s / "a", 0700);
         fs::create_directory_symlink(s / "b", s / "a/link");
     },
     "a/link/root", "b", "may be written by others (mode 0757", false},
    {"missing, under a private folder", [](const fs::path& s) { Folder(s / "a", 0700); }, "a/not/yet/root", nullptr,
     nullptr, false},
    {"missing, under a folder others may write", [](const fs::path& s) { Folder(s / "a", 0777); }, "a/not/yet/root",
     "a", "may be written by its group and others (mode 0777", false},
};

TEST(PrivateFolder, OnlyAFolderNoOneElseCanWriteOrSwapIsTrusted)
{
    for (const FolderCase& row : kCases) {
        SCOPED_TRACE(row.what);
        // Without the superuser's rights the chown in Folder would fail and be reported as a fault
        // of the row. Only this row is passed over; the rest still run.
        if (row.needsSuperuser && geteuid() != 0) {
            std::printf("skipped \"%s\": giving a folder to another user takes the superuser\n", row.what);
            continue;
        }
        // Rows use the same names, a and a/root, with different modes and links, so each needs a
        // folder of its own.
        testing_support::TempDeviceRoot scratch;
        row.make(scratch.path());
        const ce::Expected<void> judged = ce::CheckPrivateFolder(scratch.path() / row.judged, geteuid());
        if (row.refusedAt == nullptr) {
            EXPECT_TRUE(judged) << judged.Why();
            continue;
        }
        ASSERT_FALSE(judged);
        const std::string& why = judged.error().message;
        // The refusal must begin with the path at fault. The space after it matters: without it, a
        // refusal at a/root would pass in a row that expects a.
        EXPECT_EQ(why.rfind((scratch.path() / row.refusedAt).string() + " ", 0), 0u) << why;
        EXPECT_NE(why.find(row.says), std::string::npos) << why;
        EXPECT_EQ(why.find('\n'), std::string::npos) << why;
    }
}

TEST(PrivateFolder, AnEntryInsideIsJudgedAlone)
{
    testing_support::TempDeviceRoot scratch;
    Folder(scratch.path() / "open", 0777);
    // CheckPrivateFolder would have to refuse this one because of the folder above, which anyone
    // may write; CheckOwnEntry looks at the entry alone.
    Folder(scratch.path() / "open/own", 0700);
    EXPECT_TRUE(ce::CheckOwnEntry(scratch.path() / "open/own", geteuid())) << "the folder above is not judged";
    auto judged = ce::CheckOwnEntry(scratch.path() / "open", geteuid());
    ASSERT_FALSE(judged);
    EXPECT_NE(judged.Why().find((scratch.path() / "open").string()), std::string::npos);
    // Judged for another user, the user's own folder is someone else's.
    judged = ce::CheckOwnEntry(scratch.path() / "open/own", geteuid() + 1);
    ASSERT_FALSE(judged);
    EXPECT_NE(judged.Why().find("is owned by"), std::string::npos) << judged.Why();
}

TEST(PrivateFolder, FoldersMadeArePrivateAndThoseThereAreLeftAsTheyAre)
{
    testing_support::TempDeviceRoot scratch;
    Folder(scratch.path() / "there", 0755);
    const fs::path deep = scratch.path() / "there/one/two";
    // The result is 0 or an errno value, as the ENOTDIR below shows.
    ASSERT_EQ(ce::MakePrivateFolders(deep), 0);
    for (const fs::path& made : {scratch.path() / "there/one", deep}) {
        struct stat info {};
        ASSERT_EQ(stat(made.c_str(), &info), 0);
        // This wider mask takes in the setuid, setgid and sticky bits, so none of them may be set
        // either.
        EXPECT_EQ(info.st_mode & 07777, 0700u) << made;
    }
    struct stat info {};
    ASSERT_EQ(stat((scratch.path() / "there").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0755u);
    EXPECT_EQ(ce::MakePrivateFolders(deep), 0) << "made already";
    std::ofstream(scratch.path() / "file") << "x";
    // A plain file where the last folder should be does not pass for a folder made already.
    EXPECT_EQ(ce::MakePrivateFolders(scratch.path() / "file"), ENOTDIR);
}

} // namespace
