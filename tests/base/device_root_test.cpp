/*
 * Checks how device paths map to folders under a root, where that root lies for a given
 * environment, and how it is made. Each test works in a scratch folder of its own, and
 * ScopedEnvironment points the variables into it and puts them back afterwards. The tests for
 * making the root call PrepareDeviceRoot twice, because the second call has rules of its own: the
 * same answer without output on success, and no second message on failure.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/device_root.h"
#include "support/device_root.h"
#include "support/output_capture.h"

namespace {

TEST(DeviceRoot, DevicePathsMapInsideTheRoot)
{
    testing_support::TempDeviceRoot device;
    EXPECT_EQ(ce::DeviceRoot(), device.path());
    EXPECT_EQ(ce::MapDevicePath(u"\\Windows\\Tallyport.exe"), device.path() / "Windows" / "Tallyport.exe");
    EXPECT_EQ(ce::MapDevicePath(u"/Windows/./a.dll"), device.path() / "Windows" / "a.dll");
    // These paths may be refused or mapped, but a mapped one must begin with the root. The two
    // checks after the loop are stricter and demand a refusal.
    for (const char16_t* escape : {u"\\Windows\\..\\..\\etc\\passwd", u"..", u"C:\\x", u"\\\\host\\share", u""}) {
        auto mapped = ce::MapDevicePath(escape);
        EXPECT_TRUE(!mapped || mapped->string().rfind(device.path().string(), 0) == 0);
    }
    EXPECT_FALSE(ce::MapDevicePath(u"\\Windows\\..\\..\\etc\\passwd"));
    EXPECT_FALSE(ce::MapDevicePath(u"C:\\x"));
}

} // namespace

namespace {

namespace fs = std::filesystem;

// Sets or clears environment variables for the life of the object.
class ScopedEnvironment {
public:
    // Restores in reverse order, so a variable that was set twice ends with the value it had
    // before the first Set.
    ~ScopedEnvironment()
    {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }
    void Set(const char* name, const std::optional<std::string>& value)
    {
        const char* old = std::getenv(name);
        // The old value is copied into a string before setenv or unsetenv runs, as either may make
        // the pointer from getenv invalid. A variable that was not set is saved as nullopt and is
        // unset again later.
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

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
        testing_support::TempDeviceRoot scratch;
        // Only the home folder exists beforehand; the folders named by the other two variables are
        // left for PrepareDeviceRoot to make.
        fs::create_directory(scratch.path() / "home");
        // Declared after the scratch folder and so destroyed before it, which puts the variables
        // back while the folder still exists.
        ScopedEnvironment environment;
        environment.Set("HOME", (scratch.path() / "home").string());
        // Each case sets or clears all three variables, so nothing from the environment of the
        // test run decides where the root lies.
        environment.Set("XDG_DATA_HOME", account.dataVariable
                                             ? std::optional<std::string>((scratch.path() / "data/not/yet").string())
                                             : std::nullopt);
        environment.Set(ce::kDeviceRootVariable,
                        account.rootVariable
                            ? std::optional<std::string>((scratch.path() / "deep/down/device").string())
                            : std::nullopt);
        fs::path expected = scratch.path() / account.expected;
        // Stops the test before anything is made if the root lies elsewhere, so no folders appear
        // outside the scratch folder.
        ASSERT_EQ(ce::DeviceRoot(), expected);

        EXPECT_EQ(ce::PrepareDeviceRoot(), std::optional<fs::path>(expected));
        EXPECT_TRUE(fs::is_directory(expected));
        // Every folder made on the way is the account's own alone.
        for (fs::path made = expected; made != scratch.path() / "home" && made != scratch.path();
             made = made.parent_path()) {
            // For the empty home the walk visits ce-device, share and .local, then stops at home,
            // which the test made itself.
            struct stat info {};
            ASSERT_EQ(stat(made.c_str(), &info), 0) << made;
            // The mask drops the file type bits that st_mode also carries and leaves the
            // permissions.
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
    // The temporary stream closes at the end of the statement, so the file is in place before the
    // root is asked for.
    std::ofstream(blocker) << "not a folder";
    ScopedEnvironment environment;
    environment.Set(ce::kDeviceRootVariable, (blocker / "ce-device").string());

    // One capture spans both calls, so the single line break counted below shows that the second
    // failure stayed silent.
    testing_support::StderrCapture errors;
    EXPECT_EQ(ce::PrepareDeviceRoot(), std::nullopt);
    EXPECT_EQ(ce::PrepareDeviceRoot(), std::nullopt);
    std::string said = errors.Finish();
    // The message has to name the root that could not be made.
    EXPECT_NE(said.find((blocker / "ce-device").string()), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;

    // A root that is itself a plain file is no root either.
    environment.Set(ce::kDeviceRootVariable, blocker.string());
    // A fresh capture shows that a different failing root is still reported after the first one's
    // message.
    testing_support::StderrCapture more;
    EXPECT_EQ(ce::PrepareDeviceRoot(), std::nullopt);
    EXPECT_NE(more.Finish(), "");
}

} // namespace
