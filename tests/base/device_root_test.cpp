/*
 * Checks which folder the environment makes the device root, how device paths map into it, and
 * when it is made, refused or reported. DeviceRoot only gives the path; PrepareDeviceRoot also
 * makes the missing folders and turns down a root that others may write, and PrepareRunFolder
 * makes nothing when the root is refused. The tests build their roots in scratch folders and steer
 * the choice through ScopedEnvironment. Failures are read either from a string passed in or from
 * captured standard error.
 */
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/device_root.h"
#include "base/run_folder.h"
#include "support/device_root.h"
#include "support/output_capture.h"
#include "support/scoped_environment.h"

namespace {

TEST(DeviceRoot, DevicePathsMapInsideTheRoot)
{
    testing_support::TempDeviceRoot device;
    EXPECT_EQ(ce::DeviceRoot(), device.path());
    EXPECT_EQ(ce::MapDevicePath(u"\\Windows\\Tallyport.exe"), device.path() / "Windows" / "Tallyport.exe");
    EXPECT_EQ(ce::MapDevicePath(u"/Windows/./a.dll"), device.path() / "Windows" / "a.dll");
    // An escape may be refused or kept inside; a path that does come back must start with the
    // root's own path.
    for (const char16_t* escape : {u"\\Windows\\..\\..\\etc\\passwd", u"..", u"C:\\x", u"\\\\host\\share", u""}) {
        auto mapped = ce::MapDevicePath(escape);
        EXPECT_TRUE(!mapped || mapped->string().rfind(device.path().string(), 0) == 0);
    }
    // One step down into Windows and two up ends one level above the root, so there is no path to
    // give.
    EXPECT_FALSE(ce::MapDevicePath(u"\\Windows\\..\\..\\etc\\passwd"));
    EXPECT_FALSE(ce::MapDevicePath(u"C:\\x"));
}

} // namespace

namespace {

namespace fs = std::filesystem;

using testing_support::ScopedEnvironment;

// Where a fresh account's device root lies, and which folders are missing
// above it.
struct FreshAccount {
    const char* what;
    bool rootVariable;    // CE_DEVICE_ROOT names the root
    bool dataVariable;    // XDG_DATA_HOME names a folder not made yet
    const char* expected; // the root under the scratch folder
};

TEST(DeviceRoot, PrepareMakesTheRootAndEveryMissingFolderAboveIt)
{
    const FreshAccount cases[] = {
        {"empty home", false, false, "home/.local/share/ce-device"},
        {"data folder not made yet", false, true, "data/not/yet/ce-device"},
        {"root variable deep in nothing", true, false, "deep/down/device"},
    };
    for (const FreshAccount& account : cases) {
        SCOPED_TRACE(account.what);
        // Made afresh for each case, so no folder left by the case before hides one that should be
        // missing.
        testing_support::TempDeviceRoot scratch;
        fs::create_directory(scratch.path() / "home");
        ScopedEnvironment environment;
        environment.Set("HOME", (scratch.path() / "home").string());
        environment.Set("XDG_DATA_HOME", account.dataVariable
                                             ? std::optional<std::string>((scratch.path() / "data/not/yet").string())
                                             : std::nullopt);
        // TempDeviceRoot makes its own folder the device root, as the first test shows, so the
        // variable has to be unset before XDG_DATA_HOME or HOME can decide.
        environment.Set(ce::kDeviceRootVariable,
                        account.rootVariable
                            ? std::optional<std::string>((scratch.path() / "deep/down/device").string())
                            : std::nullopt);
        fs::path expected = scratch.path() / account.expected;
        ASSERT_EQ(ce::DeviceRoot(), expected);

        EXPECT_EQ(ce::PrepareDeviceRoot(), std::optional<fs::path>(expected));
        EXPECT_TRUE(fs::is_directory(expected));
        // Every folder made on the way is the account's own alone.
        for (fs::path made = expected; made != scratch.path() / "home" && made != scratch.path();
             made = made.parent_path()) {
            // The walk climbs from the root to the first folder that was there before the call.
            // For deep/down/device it judges device, down and deep, then stops at the scratch
            // folder; for the empty home it stops at home.
            struct stat info {};
            ASSERT_EQ(stat(made.c_str(), &info), 0) << made;
            // The mask drops the file type bits that st_mode also carries.
            EXPECT_EQ(info.st_mode & 0777, 0700u) << made;
        }
        // Again on a made root: the same answer, nothing said.
        testing_support::StderrCapture errors;
        EXPECT_EQ(ce::PrepareDeviceRoot(), std::optional<fs::path>(expected));
        EXPECT_EQ(errors.Finish(), "");
    }
}

TEST(DeviceRoot, ARootThatCannotBeMadeIsToldOnceOnStandardError)
{
    testing_support::TempDeviceRoot scratch;
    // A plain file where a folder above the root should be.
    fs::path blocker = scratch.path() / "file";
    // The unnamed stream closes at the end of the statement, so the file is complete before the
    // root is prepared.
    std::ofstream(blocker) << "not a folder";
    ScopedEnvironment environment;
    environment.Set(ce::kDeviceRootVariable, (blocker / "ce-device").string());

    testing_support::StderrCapture errors;
    EXPECT_EQ(ce::PrepareDeviceRoot(), std::nullopt);
    // The second call fails like the first but adds no line; the single newline counted below
    // covers both calls.
    EXPECT_EQ(ce::PrepareDeviceRoot(), std::nullopt);
    std::string said = errors.Finish();
    EXPECT_NE(said.find((blocker / "ce-device").string()), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;

    // A root that is itself a plain file is no root either.
    environment.Set(ce::kDeviceRootVariable, blocker.string());
    // Having told of one bad root does not silence the failure of another.
    testing_support::StderrCapture more;
    EXPECT_EQ(ce::PrepareDeviceRoot(), std::nullopt);
    EXPECT_NE(more.Finish(), "");
}

TEST(DeviceRoot, WithoutHomeNoRootIsNamedAndNoneIsUsed)
{
    // An empty HOME must count the same as one that is not set.
    for (const std::optional<std::string>& home : {std::optional<std::string>(), std::optional<std::string>("")}) {
        SCOPED_TRACE(home ? "HOME empty" : "HOME unset");
        ScopedEnvironment environment;
        environment.Set(ce::kDeviceRootVariable, std::nullopt);
        environment.Set("XDG_DATA_HOME", std::nullopt);
        environment.Set("HOME", home);
        // An empty path means no root, and what builds on it follows: no run folder, and no device
        // path mapped.
        EXPECT_EQ(ce::DeviceRoot(), fs::path());
        EXPECT_EQ(ce::RunFolder(), fs::path());
        EXPECT_EQ(ce::MapDevicePath(u"\\Windows\\today.exe"), std::nullopt);
        std::string why;
        EXPECT_EQ(ce::TrustedDeviceRoot(&why), std::nullopt);
        EXPECT_EQ(why, "no device root: HOME is not set, nor CE_DEVICE_ROOT or XDG_DATA_HOME");
        // Cleared so that text left by TrustedDeviceRoot cannot pass for the answer of the next
        // call.
        why.clear();
        EXPECT_EQ(ce::PrepareDeviceRoot(&why), std::nullopt);
        EXPECT_NE(why, "");
        EXPECT_EQ(ce::PrepareRunFolder(), std::nullopt);
    }
}

TEST(DeviceRoot, ARootThatCannotBeWrittenSaysWhyInOneLine)
{
    testing_support::TempDeviceRoot scratch;
    const fs::path root = scratch.path() / "read-only";
    fs::create_directory(root);
    // A read-only mount stops the superuser too, which taking away write permission would not.
    // Mode 0700 keeps the root private, so the failure comes from writing and not from who may
    // enter. Mounting needs rights the test may lack, hence the skip.
    if (mount("tallyport-test", root.c_str(), "tmpfs", MS_RDONLY, "mode=0700") != 0) {
        GTEST_SKIP() << "a read-only file system cannot be mounted here: " << std::strerror(errno);
    }
    ScopedEnvironment environment;
    environment.Set(ce::kDeviceRootVariable, root.string());
    std::string why;
    EXPECT_EQ(ce::PrepareDeviceRoot(&why), std::nullopt);
    EXPECT_EQ(why, "cannot write the device root " + root.string() + ": Read-only file system");
    EXPECT_EQ(ce::TrustedDeviceRoot(), std::optional<fs::path>(root)) << "it may still be read";
    // A folder with a file system mounted on it cannot be removed, so the mount goes before
    // scratch does. The checks since the mount are EXPECTs, so a failed one still reaches this
    // line.
    umount(root.c_str());
}

TEST(DeviceRoot, ARootMadeFirstBySomeoneElseIsRefused)
{
    testing_support::TempDeviceRoot scratch;
    const fs::path root = scratch.path() / "device";
    fs::create_directory(root);
    // The mode create_directory gives depends on the umask, which usually takes write permission
    // from others; chmod sets it outright.
    ASSERT_EQ(chmod(root.c_str(), 0777), 0);
    ScopedEnvironment environment;
    environment.Set(ce::kDeviceRootVariable, root.string());
    std::string why;
    EXPECT_EQ(ce::PrepareDeviceRoot(&why), std::nullopt);
    // Searching backwards from position 0 can match only at the start, so this tests a prefix. The
    // path comes twice: first the root refused, then the folder at fault, which here is the root
    // itself.
    EXPECT_EQ(why.rfind("refusing the device root " + root.string() + ": " + root.string() + " may be written", 0), 0u)
        << why;
    // PrepareRunFolder is given no string for the reason, so the refusal must show up on standard
    // error.
    testing_support::StderrCapture errors;
    EXPECT_EQ(ce::PrepareRunFolder(), std::nullopt);
    EXPECT_FALSE(fs::exists(root / "run")) << "nothing is made in a refused root";
    EXPECT_NE(errors.Finish().find(root.string()), std::string::npos);
}

} // namespace
