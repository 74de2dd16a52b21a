// The installer killed (SIGKILL) just before each of its steps that change
// the device, in a first installation, an upgrade and a removal. The next
// command of any kind, here --list, must find the device wholly as it was
// before or wholly as it is after: its files, the package's record, the Today
// registration and the list of packages, with no staging left.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <sstream>

#include "device_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace install_tests;

using DeviceState = std::map<std::string, std::string>;

// Everything a user of the device could see of a package, after the next
// command (--list) has put right what it found.
DeviceState StateOf(const fs::path& device)
{
    std::string listed;
    std::istringstream lines(Installer("--list").output);
    for (std::string line; std::getline(lines, line);)
        if (!line.starts_with("ceinstall:"))
            listed += line + "\n";
    DeviceState state = Snapshot(device);
    state["(installed packages)"] = listed;
    state["(Today registration)"] = KeyExists(kItemKey) ? "present" : "absent";
    return state;
}

// A device as it stands, its registry too, without the desktop session's
// sockets.
void CopyDevice(const fs::path& from, const fs::path& to)
{
    fs::create_directories(to);
    for (const fs::directory_entry& entry : fs::directory_iterator(from))
        if (entry.path().filename() != "run")
            fs::copy(entry.path(), to / entry.path().filename(), fs::copy_options::recursive);
}

int StepsIn(const fs::path& trace)
{
    return static_cast<int>(LinesOf(trace).size());
}

class KilledInstaller : public testing::Test {
protected:
    void SetUp() override
    {
        packages_ = fs::temp_directory_path() / ("ceinstall-kill-" + std::to_string(getpid()));
        fs::create_directories(packages_);
        // The first version puts a file into a folder of its own; the second
        // changes the viewer, drops that file and its folder, and puts a file
        // into a new folder.
        std::vector<CabinetFile> files = PackageFiles();
        AddFile(files, "Old.txt", "old", "\\Windows\\Data");
        Write(First(), files);
        files = PackageFiles();
        Find(files, "Tallyport.exe")->data.push_back(0);
        AddFile(files, "New.txt", "new", "\\Windows\\Fresh");
        Write(Second(), files);
    }
    void TearDown() override { fs::remove_all(packages_); }

    fs::path First() const { return packages_ / "first.cab"; }
    fs::path Second() const { return packages_ / "second.cab"; }

    // Traces the command once on a clean device, then kills it before each
    // step in turn on a fresh copy of the device as prepare left it.
    void KillAtEveryStep(const char* what, const std::function<void()>& prepare, const std::string& command)
    {
        const fs::path prepared = packages_ / "device";
        {
            testing_support::TempDeviceRoot device;
            prepare();
            CopyDevice(device.path(), prepared);
        }
        DeviceState before, after;
        int steps = 0;
        {
            testing_support::TempDeviceRoot device;
            CopyDevice(prepared, device.path());
            before = StateOf(device.path());
            const fs::path trace = device.path().parent_path() / (device.path().filename().string() + ".trace");
            const InstallerRun run = Installer(command, "CEINSTALL_TRACE=" + trace.string());
            ASSERT_EQ(run.status, 0) << run.output;
            steps = StepsIn(trace);
            fs::remove(trace);
            after = StateOf(device.path());
        }
        ASSERT_NE(before, after);
        ASSERT_GT(steps, 10);

        int old = 0, whole = 0;
        for (int step = 1; step <= steps; ++step) {
            SCOPED_TRACE(std::string(what) + ", killed before step " + std::to_string(step));
            testing_support::TempDeviceRoot device;
            CopyDevice(prepared, device.path());
            const InstallerRun killed = Installer(command, "CEINSTALL_KILL_AT=" + std::to_string(step));
            ASSERT_EQ(killed.status, kKilled) << killed.output;
            const DeviceState state = StateOf(device.path());
            if (state == before)
                ++old;
            else if (state == after)
                ++whole;
            else
                ADD_FAILURE() << "neither before nor after:\n"
                              << testing::PrintToString(state) << "\nbefore:\n"
                              << testing::PrintToString(before) << "\nafter:\n"
                              << testing::PrintToString(after);
        }
        std::printf("%s: %d steps; killed before each, the next command left %d as before, %d as after\n", what, steps,
                    old, whole);
        RecordProperty("steps", steps);
        RecordProperty("before", old);
        RecordProperty("after", whole);
    }

    fs::path packages_;
};

void Install(const fs::path& package)
{
    const InstallerRun run = Installer(package.string());
    ASSERT_EQ(run.status, 0) << run.output;
}

TEST_F(KilledInstaller, AFirstInstallationIsWhollyThereOrNotAtAll)
{
    KillAtEveryStep(
        "first installation", [] {}, First().string());
}

TEST_F(KilledInstaller, AnUpgradeLeavesTheOldVersionOrTheNew)
{
    KillAtEveryStep(
        "upgrade", [&] { Install(First()); }, Second().string());
}

TEST_F(KilledInstaller, ARemovalLeavesThePackageInstalledOrGone)
{
    KillAtEveryStep(
        "removal", [&] { Install(Second()); }, "--remove Tallyport");
}

} // namespace
