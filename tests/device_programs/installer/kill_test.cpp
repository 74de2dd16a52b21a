// The installer killed (SIGKILL) just before each of its steps that change
// the device, in a first installation, an upgrade and a removal, and in the
// rollback of each. The next command of any kind, here --list, must find the
// device wholly as it was before or wholly as it is after: its files, the
// package's record, the Today registration and the list of packages, with no
// staging left; and a rollback's entry points each called once at most.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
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

fs::path Recording(const std::string& name)
{
    return fs::path(MISBEHAVING_SETUPS) / (name + "Setup.dll");
}

// The calls the recording setup libraries noted, "LABEL ENTRY-POINT" each.
std::vector<std::string> CallsIn(const fs::path& device)
{
    return LinesOf(device / "calls.log");
}

long CountOf(const std::vector<std::string>& calls, const std::string& call)
{
    return std::count(calls.begin(), calls.end(), call);
}

// How a command ends when it is not killed.
struct Ending {
    int status = 0;
    // The command fails and takes everything back: the device ends as it was.
    bool takenBack = false;
    // Checks the setup libraries' calls of the killed command and the
    // recovery after it, together.
    std::function<void(const std::vector<std::string>& calls)> checkCalls;
};

// A rollback that takes back the setup library's part calls each entry point
// that takes back once at most: exactly once when the entry point they answer
// ran, and once or not at all when the installer died between marking that
// entry point and running it.
std::function<void(const std::vector<std::string>&)> TakenBackOnce(std::string ran, std::vector<std::string> takeBack)
{
    return [ran = std::move(ran), takeBack = std::move(takeBack)](const std::vector<std::string>& calls) {
        for (const std::string& call : takeBack) {
            if (CountOf(calls, ran) > 0)
                EXPECT_EQ(CountOf(calls, call), 1) << call << " in " << testing::PrintToString(calls);
            else
                EXPECT_LE(CountOf(calls, call), 1) << call << " in " << testing::PrintToString(calls);
        }
    };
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
    void KillAtEveryStep(const char* what, const std::function<void()>& prepare, const std::string& command,
                         const Ending& ending = {})
    {
        const fs::path prepared = packages_ / "device";
        {
            testing_support::TempDeviceRoot device;
            prepare();
            CopyDevice(device.path(), prepared);
            fs::remove(prepared / "calls.log");
        }
        DeviceState before, after;
        std::vector<std::string> steps;
        {
            testing_support::TempDeviceRoot device;
            CopyDevice(prepared, device.path());
            before = StateOf(device.path());
            const fs::path trace = device.path().parent_path() / (device.path().filename().string() + ".trace");
            const InstallerRun run = Installer(command, "CEINSTALL_TRACE=" + trace.string());
            ASSERT_EQ(run.status, ending.status) << run.output;
            steps = LinesOf(trace);
            fs::remove(trace);
            after = StateOf(device.path());
            if (ending.checkCalls)
                ending.checkCalls(CallsIn(device.path()));
        }
        if (ending.takenBack) {
            ASSERT_EQ(before, after);
            // The sweep reaches the rollback's own steps, its last mark too.
            auto marks = [&](const char* mark) {
                return std::any_of(steps.begin(), steps.end(),
                                   [&](const std::string& step) { return step.ends_with(mark); });
            };
            ASSERT_TRUE(marks("journal: roll back files and setup")) << testing::PrintToString(steps);
            ASSERT_TRUE(marks("journal: rolled back")) << testing::PrintToString(steps);
        } else {
            ASSERT_NE(before, after);
        }
        ASSERT_GT(steps.size(), 10u);

        int old = 0, whole = 0;
        for (int step = 1; step <= static_cast<int>(steps.size()); ++step) {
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
            if (ending.checkCalls)
                ending.checkCalls(CallsIn(device.path()));
        }
        std::printf("%s: %zu steps; killed before each, the next command left %d as before, %d as after\n", what,
                    steps.size(), old, whole);
        RecordProperty("steps", static_cast<int>(steps.size()));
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

// The rollbacks: the setup library asks to take a first installation or an
// upgrade back, or fails at the end of a removal.
TEST_F(KilledInstaller, AFirstInstallationTakenBackIsNotThereAndTakenBackOnce)
{
    std::vector<CabinetFile> files = PackageFiles();
    UseSetupLibrary(files, Recording("TakeBack"));
    Write(First(), files);
    KillAtEveryStep("first installation taken back", [] {}, First().string(),
                    {1, true, TakenBackOnce("new Install_Init", {"new Uninstall_Init", "new Uninstall_Exit"})});
}

TEST_F(KilledInstaller, AnUpgradeTakenBackLeavesTheOldVersionRegisteredOnce)
{
    std::vector<CabinetFile> files = PackageFiles();
    UseSetupLibrary(files, Recording("Recording"));
    Write(First(), files);
    UseSetupLibrary(files, Recording("TakeBack"));
    Find(files, "Tallyport.exe")->data.push_back(0);
    Write(Second(), files);
    KillAtEveryStep("upgrade taken back", [&] { Install(First()); }, Second().string(),
                    {1, true, TakenBackOnce("new Install_Init", {"old Install_Init", "old Install_Exit"})});
}

TEST_F(KilledInstaller, ARemovalTakenBackLeavesThePackageRegisteredOnce)
{
    std::vector<CabinetFile> files = PackageFiles();
    UseSetupLibrary(files, Recording("FailingRemoval"));
    Write(First(), files);
    KillAtEveryStep(
        "removal taken back", [&] { Install(First()); }, "--remove Tallyport",
        {1, true, TakenBackOnce("removed Uninstall_Init", {"removed Install_Init", "removed Install_Exit"})});
}

} // namespace
