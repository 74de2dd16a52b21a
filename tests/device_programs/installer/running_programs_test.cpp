// A package's programs while it is upgraded or removed: the viewer is asked
// to close first, a program that does not close keeps the package as it is,
// and the Today screen runs the upgraded item library after its reload.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "device_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace install_tests;

class RunningPrograms : public testing::Test {
protected:
    // A device root of at least `rootLength` bytes, when one is asked for.
    explicit RunningPrograms(std::size_t rootLength = 0) : device_(rootLength) {}
    void UpgradeAndRemovalCloseTheRunningViewer();
    fs::path Windows() const { return device_.path() / "Windows"; }
    fs::path Package(const std::string& name) const
    {
        return device_.path().parent_path() / (device_.path().filename().string() + "-" + name + ".cab");
    }
    void TearDown() override
    {
        for (const char* name : {"next", "recorder"})
            fs::remove(Package(name));
    }

    testing_support::TempDeviceRoot device_;
};

ino_t InodeOf(const fs::path& file)
{
    struct stat status {};
    return stat(file.c_str(), &status) == 0 ? status.st_ino : 0;
}

// Whether a process has a file of that inode mapped.
bool Maps(DWORD pid, ino_t inode)
{
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(maps, line);) {
        std::istringstream fields(line);
        std::string range, permissions, offset, device;
        unsigned long long mapped = 0;
        if (fields >> range >> permissions >> offset >> device >> mapped && mapped == inode)
            return true;
    }
    return false;
}

void RunningPrograms::UpgradeAndRemovalCloseTheRunningViewer()
{
    ASSERT_EQ(Installer(PACKAGE).status, 0);
    std::vector<CabinetFile> files = PackageFiles();
    Find(files, "Tallyport.exe")->data.push_back(0);
    Write(Package("next"), files);

    for (const std::string& command : {Package("next").string(), std::string("--remove Tallyport")}) {
        SCOPED_TRACE(command);
        RunningProgram viewer(u"\\Windows\\Tallyport.exe");
        ASSERT_TRUE(AnswersSession(viewer));
        const InstallerRun run = Installer(command);
        EXPECT_EQ(run.status, 0) << run.output;
        // Closed before its file was replaced or deleted, not left running on it.
        EXPECT_TRUE(viewer.Ended(0));
    }
    EXPECT_FALSE(fs::exists(Windows() / "Tallyport.exe"));
}

TEST_F(RunningPrograms, UpgradeAndRemovalCloseTheRunningViewerFirst)
{
    UpgradeAndRemovalCloseTheRunningViewer();
}

// A root deeper than a socket address holds: the viewer is still reached and
// asked to close, rather than waited for until the upgrade gives up.
class RunningProgramsInADeepRoot : public RunningPrograms {
protected:
    RunningProgramsInADeepRoot() : RunningPrograms(220) {}
};

TEST_F(RunningProgramsInADeepRoot, UpgradeAndRemovalCloseTheRunningViewerFirst)
{
    UpgradeAndRemovalCloseTheRunningViewer();
}

TEST_F(RunningPrograms, AProgramThatDoesNotCloseKeepsThePackageAsItIs)
{
    // The recorder's window does not end its program when minimised.
    std::vector<CabinetFile> files = PackageFiles();
    AddFile(files, "BroadcastRecorder.exe", ReadFile(BROADCAST_RECORDER), "\\Windows");
    Write(Package("recorder"), files);
    ASSERT_EQ(Installer(Package("recorder").string()).status, 0);
    RunningProgram recorder(u"\\Windows\\BroadcastRecorder.exe");
    ASSERT_TRUE(AnswersSession(recorder));
    const auto before = Snapshot(device_.path());

    for (const std::string& command : {Package("recorder").string(), std::string("--remove Tallyport")}) {
        SCOPED_TRACE(command);
        const InstallerRun run = Installer("--time-limit 1 " + command);
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find("\\Windows\\BroadcastRecorder.exe (process " + std::to_string(recorder.Pid()) +
                                  ") did not close within 1 s when asked; nothing was changed"),
                  std::string::npos)
            << run.output;
        EXPECT_EQ(Snapshot(device_.path()), before);
        EXPECT_TRUE(KeyExists(kItemKey));
        EXPECT_FALSE(recorder.Ended(0));
    }
}

TEST_F(RunningPrograms, TheTodayScreenRunsTheUpgradedItemLibrary)
{
    TodayScreen screen;
    ASSERT_TRUE(screen.Ready());
    ASSERT_EQ(Installer(PACKAGE).status, 0);
    ASSERT_TRUE(screen.WaitForItem(u"Tallyport", true, 5000));
    const ino_t first = InodeOf(Windows() / "Tallyport.dll");
    ASSERT_TRUE(Maps(screen.Pid(), first));

    std::vector<CabinetFile> files = PackageFiles();
    Find(files, "Tallyport.dll")->data.push_back(0);
    Write(Package("next"), files);
    const InstallerRun run = Installer(Package("next").string());
    ASSERT_EQ(run.status, 0) << run.output;
    // The refresh tool has the screen reload half a second later.
    const ino_t second = InodeOf(Windows() / "Tallyport.dll");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!Maps(screen.Pid(), second) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(Maps(screen.Pid(), second));
    EXPECT_FALSE(Maps(screen.Pid(), first)) << "the earlier library is let go";
    EXPECT_TRUE(screen.WaitForItem(u"Tallyport", true, 5000));
}

} // namespace
