// The package installer end to end, as a user runs it: ceinstall with the
// built Tallyport.cab against a fresh device where the Today screen runs,
// beside a window of another process that records the broadcasts.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <thread>

#include <todaycmn.h>
#include <windows.h>

#include "base/device_root.h"
#include "device_fixture.h"
#include "packed_bomb.h"
#include "device_programs/installer/cabinet.h"
#include "small_file_system.h"

namespace {

namespace fs = std::filesystem;
using namespace install_tests;

// The removal test saves a value under this key before the package comes and expects the key to
// outlive the removal, while kItemKey must go with the package.
const char16_t kSettingsKey[] = u"Software\\Quorvik\\Tallyport";

// The name is the stem of a library in the MISBEHAVING_SETUPS folder: CrashInit becomes
// CrashInitSetup.dll. The strings in the case tables must therefore match the libraries' file
// names exactly.
fs::path Misbehaving(const std::string& name)
{
    return fs::path(MISBEHAVING_SETUPS) / (name + "Setup.dll");
}

// googletest builds a new fixture object for each test, so each starts with a device root of its
// own. Installer and KeyExists are given no device path, so a device root has to exist before they
// are called.
class Installation : public testing::Test {
protected:
    fs::path Windows() const { return device_.path() / "Windows"; }
    testing_support::TempDeviceRoot device_;
};

// Follows one device through install, removal and reinstall. The steps build on each other, so the
// ones that later steps need are ASSERTs and the rest EXPECTs.
TEST_F(Installation, InstallsRemovesAndReinstallsWhileTheTodayScreenRuns)
{
    TodayScreen screen;
    ASSERT_TRUE(screen.Ready());
    // The recorder must be ready before the installer runs, or the reload broadcast could pass
    // unseen and the later counts of 1 and 2 would not hold.
    BroadcastRecorder today;
    ASSERT_TRUE(today.Ready());
    // The options dialog's settings, saved before the package comes.
    HKEY settings = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, kSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &settings,
                             &disposition),
              ERROR_SUCCESS);
    const DWORD refresh = 2000;
    // The 4 is the size of a REG_DWORD in bytes. The value 2000 is read back at the very end,
    // after a removal and a second install.
    RegSetValueEx(settings, u"Refresh", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&refresh), 4);
    RegCloseKey(settings);

    const InstallerRun installed = Installer(PACKAGE);
    ASSERT_EQ(installed.status, 0) << installed.output;
    EXPECT_NE(installed.output.find("Installed Tallyport"), std::string::npos) << installed.output;
    // The expected bytes come from the cabinet itself, so the comparison holds for whatever build
    // of the programs the package carries.
    std::vector<CabinetFile> files = PackageFiles();
    for (const char* name : {"Tallyport.exe", "Tallynudge.exe", "Tallyport.dll"}) {
        SCOPED_TRACE(name);
        const CabinetFile* packed = Find(files, name);
        ASSERT_NE(packed, nullptr);
        EXPECT_EQ(ReadFile(Windows() / name), std::string(packed->data.begin(), packed->data.end()));
    }
    EXPECT_TRUE(KeyExists(kItemKey));
    EXPECT_FALSE(fs::exists(Windows() / "setup.dll")) << "the setup library stays out of \\Windows";
    // The refresh tool tells the Today screen, half a second after the install,
    // and the item shows.
    ASSERT_TRUE(today.WaitFor(1));
    // Index 0 exists because the ASSERT on WaitFor(1) has ended the test otherwise.
    EXPECT_EQ(today.Received()[0].wParam, static_cast<WPARAM>(TODAY_RELOAD_ITEMS));
    EXPECT_TRUE(screen.WaitForItem(u"Tallyport", true, 2000));

    const InstallerRun removed = Installer("--remove Tallyport");
    ASSERT_EQ(removed.status, 0) << removed.output;
    // The removal tells the Today screen itself, before it returns.
    EXPECT_EQ(today.Received().size(), 2u);
    // The item's registration goes with the package, but the user's settings key, which the
    // package did not create, stays.
    EXPECT_FALSE(KeyExists(kItemKey));
    EXPECT_TRUE(KeyExists(kSettingsKey));
    EXPECT_TRUE(screen.WaitForItem(u"Tallyport", false, 2000));
    // AppMgr/Tallyport is the package's record folder. If it stayed behind, the files would be
    // gone while the package still had a record.
    for (const char* name : {"Tallyport.exe", "Tallynudge.exe", "Tallyport.dll", "AppMgr/Tallyport"})
        EXPECT_FALSE(fs::exists(Windows() / name)) << name;
    EXPECT_EQ(Installer("--list").output, "");
    // Removing a package that is not installed is an error with status 1, not a silent success.
    EXPECT_EQ(Installer("--remove Tallyport").status, 1);

    ASSERT_EQ(Installer(PACKAGE).status, 0);
    EXPECT_TRUE(KeyExists(kItemKey));
    // The reload after an install comes from the refresh tool with a delay, so the item is waited
    // for, here up to 3 seconds, and not checked at once.
    EXPECT_TRUE(screen.WaitForItem(u"Tallyport", true, 3000));
    EXPECT_EQ(Installer("--list").output, "Tallyport\n");
    HKEY kept = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, kSettingsKey, 0, KEY_ALL_ACCESS, &kept), ERROR_SUCCESS);
    // RegQueryValueEx reads size as the room in the buffer and writes back the bytes stored, so it
    // has to be 4 before the call.
    DWORD value = 0, size = 4, type = 0;
    EXPECT_EQ(RegQueryValueEx(kept, u"Refresh", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
    EXPECT_EQ(value, 2000u);
    RegCloseKey(kept);
}

// Goes forward to a made-up next version and back again. Both steps are upgrades to the installer,
// which compares what is installed with what the new package lists and not which one is newer.
TEST_F(Installation, ASecondInstallUpgradesAndDropsWhatTheNewVersionLacks)
{
    ASSERT_EQ(Installer(PACKAGE).status, 0);
    // The next version: a changed viewer, and a file the first had not.
    std::vector<CabinetFile> files = PackageFiles();
    // One more byte is enough to tell the versions apart: the size check after the upgrade fails
    // if the old viewer was left in place.
    Find(files, "Tallyport.exe")->data.push_back(0);
    AddFile(files, "Extra.txt", "x", "\\Windows");
    // This package lies inside the device root, which is harmless here because the test compares
    // no snapshot of the whole device.
    const fs::path next = device_.path() / "next.cab";
    Write(next, files);

    const InstallerRun upgraded = Installer(next.string());
    ASSERT_EQ(upgraded.status, 0) << upgraded.output;
    EXPECT_NE(upgraded.output.find("Upgraded Tallyport"), std::string::npos) << upgraded.output;
    EXPECT_EQ(ReadFile(Windows() / "Tallyport.exe").size(), Find(files, "Tallyport.exe")->data.size());
    EXPECT_TRUE(fs::exists(Windows() / "Extra.txt"));

    // Back to the first: Extra.txt goes.
    ASSERT_EQ(Installer(PACKAGE).status, 0);
    EXPECT_FALSE(fs::exists(Windows() / "Extra.txt"));
    EXPECT_TRUE(KeyExists(kItemKey));
    // No working file with .ceinstall in its name may be left after the upgrades. The iterator
    // does not descend, so only \Windows itself is looked through.
    for (const auto& entry : fs::directory_iterator(Windows()))
        EXPECT_EQ(entry.path().filename().string().find(".ceinstall"), std::string::npos) << entry.path();
    // \Temp is the staging folder, and it must be gone once the installer has finished.
    EXPECT_FALSE(fs::exists(device_.path() / "Temp"));
}

// Runs four installers against one device at the same time. All must succeed, and exactly one may
// find the device without the package.
TEST_F(Installation, InstallersAtOnceTakeTurns)
{
    // The vector gets its full size before the threads start, so the references they hold stay
    // valid. Each thread writes only its own element, and the results are read after all joins, so
    // no lock is needed.
    std::vector<InstallerRun> runs(4);
    std::vector<std::thread> installers;
    for (InstallerRun& run : runs)
        installers.emplace_back([&run] { run = Installer(PACKAGE); });
    for (std::thread& installer : installers)
        installer.join();
    int first = 0;
    for (const InstallerRun& run : runs) {
        EXPECT_EQ(run.status, 0) << run.output;
        // A first installation's output starts with Installed and an upgrade's with Upgraded. Two
        // installers that both saw an empty device would make the count 2.
        first += run.output.starts_with("Installed") ? 1 : 0;
    }
    EXPECT_EQ(first, 1) << "one installs, the others upgrade";
    ASSERT_EQ(Installer("--remove Tallyport").status, 0);
    // One removal has to be enough after four runs: a second record left in AppMgr would show
    // here. The AppMgr folder itself stays.
    EXPECT_TRUE(fs::is_empty(Windows() / "AppMgr"));
}

// Starts the installer through CreateProcess from a copy inside the device, with both paths
// written as the device sees them, unlike the other tests, which pass host paths to Installer.
TEST_F(Installation, StartsInsideTheDeviceWithThePackageByItsDevicePath)
{
    PutIntoDevice(CEINSTALL, "Windows/ceinstall.exe");
    PutIntoDevice(PACKAGE, "Packages/Tallyport.cab");
    // The platform splits a command line on blanks, without quoting.
    std::u16string commandLine = u"\\Packages\\Tallyport.cab";
    PROCESS_INFORMATION info{};
    // The command line parameter is a pointer to writable characters, hence the string's data()
    // and not a literal.
    ASSERT_TRUE(CreateProcess(u"\\Windows\\ceinstall.exe", commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                              nullptr, nullptr, &info));
    // A starting value other than 0 keeps a failed GetExitCodeProcess from looking like success.
    DWORD status = 0xDEAD;
    // If the 20 seconds run out, the process is still running and its exit code is STILL_ACTIVE,
    // so the check for status 0 fails as well.
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 20000), WAIT_OBJECT_0);
    GetExitCodeProcess(info.hProcess, &status);
    // CreateProcess hands over two handles, thread and process, and the caller has to close both.
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    EXPECT_EQ(status, 0u);
    EXPECT_TRUE(fs::exists(Windows() / "Tallyport.exe"));
    EXPECT_TRUE(KeyExists(kItemKey));
}

// The package may delete only folders that it created itself. Two versions are installed in turn,
// so that one folder falls away at the upgrade and another only at the removal.
TEST_F(Installation, FoldersThePackageMadeGoWithItAndFoldersOfOthersStay)
{
    // \Mine exists before the package comes, so it must survive even when the package's only file
    // in it is gone.
    fs::create_directories(device_.path() / "Mine");
    std::vector<CabinetFile> files = PackageFiles();
    AddFile(files, "Deep.txt", "deep", "\\Windows\\Data\\Deep");
    AddFile(files, "Kept.txt", "kept", "\\Mine");
    // The packages lie beside the device root and borrow its folder name, which keeps them apart
    // from those of other tests. The device's own clean-up does not cover them, so the test
    // removes them at the end.
    const fs::path first = device_.path().parent_path() / (device_.path().filename().string() + "-first.cab");
    Write(first, files);
    ASSERT_EQ(Installer(first.string()).status, 0);
    EXPECT_TRUE(fs::exists(Windows() / "Data" / "Deep" / "Deep.txt"));
    // The record names just the folders that the installation made, a parent before its child.
    // \Windows and \Mine are missing because they were there already.
    EXPECT_EQ(ReadFile(Windows() / "AppMgr" / "Tallyport" / "folders"), "\\Windows\\Data\n\\Windows\\Data\\Deep\n");

    // The next version keeps \Windows\Data for a file of its own and no
    // longer needs \Windows\Data\Deep.
    files = PackageFiles();
    // \Windows\Data was made by the first version and is still in use. The upgrade has to carry
    // that ownership over, since the removal below must delete the folder although the second
    // version found it there.
    AddFile(files, "Shallow.txt", "shallow", "\\Windows\\Data");
    const fs::path next = device_.path().parent_path() / (device_.path().filename().string() + "-next.cab");
    Write(next, files);
    ASSERT_EQ(Installer(next.string()).status, 0);
    EXPECT_FALSE(fs::exists(Windows() / "Data" / "Deep"));
    EXPECT_TRUE(fs::exists(Windows() / "Data" / "Shallow.txt"));
    EXPECT_FALSE(fs::exists(device_.path() / "Mine" / "Kept.txt"));
    EXPECT_TRUE(fs::exists(device_.path() / "Mine"));

    ASSERT_EQ(Installer("--remove Tallyport").status, 0);
    // With Shallow.txt gone the folder is empty and is known to be the package's, so it goes too.
    EXPECT_FALSE(fs::exists(Windows() / "Data"));
    EXPECT_TRUE(fs::exists(Windows()));
    EXPECT_TRUE(fs::exists(Windows() / "AppMgr"));
    fs::remove(first);
    fs::remove(next);
}

// A name of 255 bytes is the longest that common Linux file systems take. A working name made by
// adding a suffix to it would not fit, so copying and removing must manage without one.
TEST_F(Installation, NamesAsLongAsTheFileSystemHoldsInstall)
{
    const std::string longest(255, 'n');
    std::vector<CabinetFile> files = PackageFiles();
    AddFile(files, longest, "long", "\\Windows");
    const fs::path package = device_.path().parent_path() / (device_.path().filename().string() + ".cab");
    Write(package, files);
    const InstallerRun run = Installer(package.string());
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(ReadFile(Windows() / longest), "long");
    EXPECT_EQ(Installer("--remove Tallyport").status, 0);
    EXPECT_FALSE(fs::exists(Windows() / longest));
    fs::remove(package);
}

// One way to make an installation fail. The make function runs before the device's state is
// recorded, so whatever it puts there counts as the state to be kept.
struct BadPackage {
    const char* name;
    // Writes the package; may also prepare the device.
    std::function<void(const fs::path& package, const fs::path& device)> make;
    // A part of the message that the installer must print. Where the middle of a message varies,
    // two cases with the same make check its beginning and its end.
    const char* says;
    const char* options = "";          // before the package on the command line
    // With 0 no file system is mounted and the device is an ordinary temporary folder.
    std::uint64_t fileSystemBytes = 0; // the device is a tmpfs of this size
    std::uint64_t fileSystemFiles = 0; // ... holding at most this many files
};

// Starts from a fresh list of the real package's files on every call, so an edit never reaches
// another case.
void Repacked(const fs::path& package, const std::function<void(std::vector<CabinetFile>&)>& edit)
{
    std::vector<CabinetFile> files = PackageFiles();
    edit(files);
    Write(package, files);
}

// Another package, Other, installed into the device first: a file in
// \Windows and one in a folder of its own, \Windows\Data.
void InstallOther(const fs::path& device, const std::string& fileInWindows)
{
    // Both entries start empty: the manifest's text and the library's bytes are filled in by the
    // two calls below. The manifest names setup.dll, so the two names have to agree.
    std::vector<CabinetFile> files{{"package.manifest", {}}, {"setup.dll", {}}};
    SetManifest(files, "name Other\nsetup setup.dll\n");
    UseSetupLibrary(files, QUIET_SETUP);
    AddFile(files, fileInWindows, "other's", "\\Windows");
    AddFile(files, "Data.txt", "other's data", "\\Windows\\Data");
    const fs::path other = device.parent_path() / (device.filename().string() + "-other.cab");
    Write(other, files);
    const InstallerRun run = Installer(other.string());
    // An ASSERT in a helper returns only from the helper. The calling case goes on, but the test
    // is already marked as failed.
    ASSERT_EQ(run.status, 0) << run.output;
    fs::remove(other);
}

// Installs the bad package into a fresh device, which must refuse it and stay
// as it was, and so must the folder outside the device.
void ExpectRefusedAndUnchanged(const BadPackage& bad, const fs::path& outside)
{
    // Each case gets a device of its own, so damage from one cannot hide or cause a failure in the
    // next.
    testing_support::TempDeviceRoot device;
    // Declared after the device and therefore destroyed before it: the mount object goes while the
    // folder it is mounted on still exists.
    std::optional<SmallFileSystem> small;
    if (bad.fileSystemBytes != 0) {
        small.emplace(device.path(), bad.fileSystemBytes, bad.fileSystemFiles);
        ASSERT_TRUE(small->Mounted()) << small->Why();
    }
    // Made only after the mount, because a file system mounted later would hide the folder.
    fs::create_directories(device.path() / "Windows");
    // A bystander whose name is just a suffix away from a packaged file. The snapshot comparison
    // fails if the installer takes it for a working file of its own and changes or deletes it.
    WriteBytes(device.path() / "Windows" / "Tallyport.exe.keep", "another program's file");
    const fs::path package = device.path().parent_path() / (device.path().filename().string() + ".cab");
    bad.make(package, device.path());
    // Taken after make, so a planted file, another package or an earlier version belongs to the
    // state that the refusal must leave.
    const auto before = Snapshot(device.path());
    const auto outsideBefore = Snapshot(outside);
    // True in the upgrade cases, where a first version is already registered, and false on an
    // empty device. Either way the failed run must not change it.
    const bool registered = KeyExists(kItemKey);

    const InstallerRun run = Installer(std::string(bad.options) + " " + package.string());
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(bad.says), std::string::npos) << run.output;
    // The match is case-sensitive: "nothing was installed" and "the installed version stays" pass,
    // while the success message "Installed Tallyport" does not.
    EXPECT_EQ(run.output.find("Installed"), std::string::npos) << run.output;
    EXPECT_EQ(Snapshot(device.path()), before);
    EXPECT_EQ(Snapshot(outside), outsideBefore);
    EXPECT_EQ(KeyExists(kItemKey), registered);
    fs::remove(package);
}

// Runs each case through ExpectRefusedAndUnchanged. The outside folder is shared by all cases and
// is compared before and after each, so a file written past the device's edge is noticed.
TEST_F(Installation, RefusesEachBadPackageAndChangesNothing)
{
    const fs::path outside = device_.path().parent_path() / (device_.path().filename().string() + "-outside");
    fs::create_directories(outside);
    const BadPackage cases[] = {
        {"truncated",
         [](const fs::path& package, const fs::path&) {
             // The first half keeps the cabinet's opening bytes, so the refusal must come from the
             // missing rest and not from a wrong signature.
             const std::string whole = ReadFile(PACKAGE);
             WriteBytes(package, whole.substr(0, whole.size() / 2));
         },
         "not a sound cabinet"},
        {"corrupt",
         [](const fs::path& package, const fs::path&) {
             std::string whole = ReadFile(PACKAGE);
             // A cabinet's data checksum is an exclusive or of 32-bit words,
             // so inverting a multiple of four bytes in a row leaves it as it
             // was; an odd count always changes it, whatever the package holds.
             for (std::size_t i = whole.size() / 2; i < whole.size() / 2 + 15; ++i)
                 whole[i] = static_cast<char>(~whole[i]);
             WriteBytes(package, whole);
         },
         "not a sound cabinet"},
        {"not a cabinet", [](const fs::path& package, const fs::path&) { WriteBytes(package, "MSCF"); },
         "not a sound cabinet"},
        {"parent folder",
         [](const fs::path& package, const fs::path&) {
             // From \Windows the first .. reaches the device's top folder and the second leaves
             // the device.
             Repacked(package, [](auto& files) { MoveFile(files, "Tallynudge.exe", "\\Windows\\..\\..\\outside"); });
         },
         "outside the device"},
        {"host path",
         [&](const fs::path& package, const fs::path&) {
             Repacked(package, [&](auto& files) { MoveFile(files, "Tallynudge.exe", outside.string()); });
         },
         "outside the device"},
        {"linked \\Windows",
         [&](const fs::path& package, const fs::path& device) {
             // The real folder, with the bystander in it, has to go before a link can take its
             // name. The link leads to the outside folder, where files copied through it would
             // show up.
             fs::remove_all(device / "Windows");
             fs::create_directory_symlink(outside, device / "Windows");
             fs::copy_file(PACKAGE, package);
         },
         "link"},
        {"no setup library",
         [](const fs::path& package, const fs::path&) {
             // Only the cabinet entry is dropped; the manifest is left as it was.
             Repacked(package,
                      [](auto& files) { std::erase_if(files, [](auto& f) { return f.name == "setup.dll"; }); });
         },
         "lacks its setup library"},
        {"setup library without the removal",
         [](const fs::path& package, const fs::path&) {
             Repacked(package, [](auto& files) { UseSetupLibrary(files, PARTIAL_SETUP); });
         },
         "lacks the entry points Uninstall_Init, Uninstall_Exit"},
        {"copy fails half-way",
         [](const fs::path& package, const fs::path& device) {
             // The last file's place is taken by a folder, so the first ones
             // are copied before the copy fails.
             fs::create_directories(device / "Windows" / "Tallynudge.exe" / "inside");
             // The folder standing in the file's place is itself not empty, so it cannot simply be
             // replaced. The package is sound, and the failure comes from the device alone.
             fs::copy_file(PACKAGE, package);
         },
         "nothing was installed"},

        // Where a package may not write.
        {"the device's top folder, over its registry",
         [](const fs::path& package, const fs::path&) {
             Repacked(package, [](auto& files) {
                 // The rename comes first, because the move then looks the file up by its new
                 // name. In the top folder it would land on the device's registry.db.
                 RenameFile(files, "Tallynudge.exe", "registry.db");
                 MoveFile(files, "registry.db", "\\");
             });
         },
         "the device's top folder \\ belongs to the device"},
        {"another package's record",
         [](const fs::path& package, const fs::path& device) {
             // Other has to be installed first so that \Windows\AppMgr\Other exists as a real
             // record. The repacked file, named files, is then aimed into it.
             InstallOther(device, "Other.exe");
             Repacked(package, [](auto& files) {
                 RenameFile(files, "Tallynudge.exe", "files");
                 MoveFile(files, "files", "\\Windows\\AppMgr\\Other");
             });
         },
         "the folder \\Windows\\AppMgr belongs to the device"},
        {"the records, spelt otherwise",
         [](const fs::path& package, const fs::path&) {
             // The device's file names do not depend on case, so \WINDOWS\appmgr has to be
             // recognised as the same protected folder.
             Repacked(package, [](auto& files) { MoveFile(files, "Tallynudge.exe", "\\WINDOWS\\appmgr\\Other"); });
         },
         "belongs to the device"},
        {"the staging folder",
         [](const fs::path& package, const fs::path&) {
             Repacked(package, [](auto& files) { MoveFile(files, "Tallynudge.exe", "\\Temp"); });
         },
         "the folder \\Temp belongs to the device"},
        {"the device's Today screen",
         [](const fs::path& package, const fs::path&) {
             Repacked(package, [](auto& files) { RenameFile(files, "Tallynudge.exe", "Today.exe"); });
         },
         "the device's own program"},
        {"a file that no package put",
         [](const fs::path& package, const fs::path& device) {
             // The file has the name of a packaged one but appears in no package's record, so the
             // installer must not take it over.
             WriteBytes(device / "Windows" / "Tallynudge.exe", "the device's own");
             fs::copy_file(PACKAGE, package);
         },
         "belongs to the device (no package installed it)"},
        {"another package's file",
         [](const fs::path& package, const fs::path& device) {
             // Here the same name is on record for Other, and the message has to name that owner.
             InstallOther(device, "Tallynudge.exe");
             fs::copy_file(PACKAGE, package);
         },
         "\"\\Windows\\Tallynudge.exe\" is refused: it belongs to package Other"},
        {"another package's folder",
         [](const fs::path& package, const fs::path& device) {
             // The target is a new folder below one that Other created. Ownership of \Windows\Data
             // therefore covers what lies beneath it as well.
             InstallOther(device, "Other.exe");
             Repacked(package, [](auto& files) { MoveFile(files, "Tallynudge.exe", "\\Windows\\Data\\Mine"); });
         },
         "the folder \\Windows\\Data belongs to package Other"},

        // Setup libraries that end badly: each rolled back, and a first
        // installation's registration taken back by its own removal entry
        // points.
        {"Install_Init crashes",
         [](const fs::path& package, const fs::path&) {
             Repacked(package, [](auto& files) { UseSetupLibrary(files, Misbehaving("CrashInit")); });
         },
         "the setup library of Tallyport failed: Install_Init crashed: signal 6"},
        {"Install_Init hangs",
         [](const fs::path& package, const fs::path&) {
             // The option cuts the wait for the hanging call to 2 seconds, the figure that the
             // expected message repeats.
             Repacked(package, [](auto& files) { UseSetupLibrary(files, Misbehaving("HangInit")); });
         },
         "Install_Init did not return within 2 s and was stopped; nothing was installed", "--time-limit 2"},
        {"Install_Init calls exit(0)",
         [](const fs::path& package, const fs::path&) {
             // An exit status of 0 looks like success from outside, so the installer has to notice
             // that the entry point never returned.
             Repacked(package, [](auto& files) { UseSetupLibrary(files, Misbehaving("ExitInit")); });
         },
         "Install_Init ended the setup process with exit(0) and did not return"},
        {"Install_Exit crashes after the copy",
         [](const fs::path& package, const fs::path&) {
             // By now the files are in place, so this case needs the copy undone, whereas a
             // failure in Install_Init comes before it.
             Repacked(package, [](auto& files) { UseSetupLibrary(files, Misbehaving("CrashExit")); });
         },
         "Install_Exit crashed"},
        {"an upgrade whose Install_Init crashes",
         [](const fs::path& package, const fs::path&) {
             // The good package goes in first, so the snapshot holds a complete installed version
             // that the failed upgrade has to leave intact.
             ASSERT_EQ(Installer(PACKAGE).status, 0);
             Repacked(package, [](auto& files) {
                 // The changed viewer makes a half-done upgrade visible: without it, old and new
                 // file would be the same and the snapshot could not tell.
                 Find(files, "Tallyport.exe")->data.push_back(0);
                 UseSetupLibrary(files, Misbehaving("CrashInit"));
             });
         },
         "Install_Init crashed: signal 6 (Aborted); the installed version stays"},

        // A registry that cannot be written: the setup library's registration
        // is part of the installation.
        {"a registry that is not a database",
         [](const fs::path& package, const fs::path& device) {
             // Plain text in the place of the registry file. The snapshot also demands that the
             // installer leaves this text alone and does not replace it with a new database.
             WriteBytes(device / "registry.db", "not a database, only words");
             fs::copy_file(PACKAGE, package);
         },
         "the registry cannot be written ("},
        {"a registry that is not a database, named",
         [](const fs::path& package, const fs::path& device) {
             WriteBytes(device / "registry.db", "not a database, only words");
             fs::copy_file(PACKAGE, package);
         },
         "registry.db: file is not a database); nothing was installed"},
        {"Install_Init without descriptors for the registry",
         [](const fs::path& package, const fs::path&) {
             // This failure arises inside the setup library's process and not in the registry
             // file, so the message has to name Install_Init as the place.
             Repacked(package, [](auto& files) { UseSetupLibrary(files, Misbehaving("StarvedInit")); });
         },
         "the setup library of Tallyport failed: Install_Init could not write the registry ("},
        {"Install_Init without descriptors for the registry, named",
         [](const fs::path& package, const fs::path&) {
             Repacked(package, [](auto& files) { UseSetupLibrary(files, Misbehaving("StarvedInit")); });
         },
         "Too many open files); nothing was installed"},
        {"an upgrade whose Install_Init has no descriptors for the registry",
         [](const fs::path& package, const fs::path&) {
             ASSERT_EQ(Installer(PACKAGE).status, 0);
             Repacked(package, [](auto& files) {
                 // As in the crashing upgrade, the extra byte would show a viewer that was
                 // replaced and not put back.
                 Find(files, "Tallyport.exe")->data.push_back(0);
                 UseSetupLibrary(files, Misbehaving("StarvedInit"));
             });
         },
         "Too many open files); the installed version stays"},
    };
    for (const BadPackage& bad : cases) {
        SCOPED_TRACE(bad.name);
        ExpectRefusedAndUnchanged(bad, outside);
    }
    fs::remove_all(outside);
}

// A device on a small file system of its own: the whole test is skipped
// where a tmpfs cannot be mounted, and only then.
TEST_F(Installation, RefusesWhatTheDeviceCannotHoldAndChangesNothing)
{
    {
        // Tries a 1 MB mount first. The probe lives only in this block, so it is gone before the
        // cases mount their own, and a case whose mount fails later is a failure and not a skip.
        fs::create_directories(device_.path() / "probe");
        SmallFileSystem probe(device_.path() / "probe", 1u << 20);
        if (!probe.Mounted())
            GTEST_SKIP() << probe.Why();
    }
    const fs::path outside = device_.path().parent_path() / (device_.path().filename().string() + "-outside");
    fs::create_directories(outside);
    const BadPackage cases[] = {
        {"a bomb: 2 MB unpacking to 1.2 GB",
         [](const fs::path& package, const fs::path&) {
             std::vector<CabinetFile> files = PackageFiles();
             // The manifest line is added by hand because Bomb.bin is not among the files in
             // memory: WriteBombCabinet produces its content. 1200ull << 20 is 1,258,291,200
             // bytes, far more than the 32 MB device holds.
             SetManifest(files, ManifestOf(files) + "file Bomb.bin \\Windows\n");
             const ce::Expected<void> done = WriteBombCabinet(package, files, "Bomb.bin", 1200ull << 20);
             ASSERT_TRUE(done) << done.Why();
             // The package's own files go in stored, as large as the build
             // makes them (the sanitizers' builds are larger); the bomb adds
             // its 2 MB.
             std::uintmax_t stored = 0;
             for (const CabinetFile& file : files)
                 stored += file.data.size();
             // Guards the test itself: the package has to stay within 3 MB of its stored files, so
             // that its size on disk gives no hint of what it unpacks to.
             EXPECT_LT(fs::file_size(package), stored + (3u << 20));
         },
         "bytes free in the device's file system", "", 32u << 20},
        {"a full file system",
         [](const fs::path& package, const fs::path& device) {
             struct statvfs room {};
             ASSERT_EQ(statvfs(device.c_str(), &room), 0);
             // f_bavail counts blocks of f_frsize bytes, so the product is the free room in bytes.
             const std::uint64_t free = static_cast<std::uint64_t>(room.f_bavail) * room.f_frsize;
             std::ofstream filler(device / "filler", std::ios::binary);
             const std::string block(4096, 'f');
             // Writes 4096-byte blocks until at most 64 KB are left. With 1,048,576 bytes free it
             // stops after 983,040, which leaves 65,536.
             for (std::uint64_t done = 0; done + (64u << 10) < free; done += block.size())
                 filler.write(block.data(), static_cast<std::streamsize>(block.size()));
             // The package lies beside the device and not on its small file system, so it takes
             // none of the remaining room.
             fs::copy_file(PACKAGE, package);
         },
         "bytes free in the device's file system", "", 16u << 20},
        {"no files left in the file system",
         [](const fs::path& package, const fs::path&) { fs::copy_file(PACKAGE, package); },
         "the device's file system has room for", "", 16u << 20, 8},

    };
    for (const BadPackage& bad : cases) {
        SCOPED_TRACE(bad.name);
        ExpectRefusedAndUnchanged(bad, outside);
    }
    fs::remove_all(outside);
}

// A registry the installer may read but not write: as the device's own user
// a file without write permission; as root, who writes such files anyway,
// one under a read-only bind mount. Skipped as a whole where neither holds.
TEST_F(Installation, RefusesWhenTheRegistryIsReadOnlyAndChangesNothing)
{
    // Writing an unrelated key brings registry.db into being, since its permissions can only be
    // changed once the file exists.
    HKEY other = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"Software\\Other", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &other,
                             &disposition),
              ERROR_SUCCESS);
    RegCloseKey(other);
    const fs::path registry = device_.path() / "registry.db";
    fs::permissions(registry, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    std::optional<ReadOnlyFile> readOnly;
    // Opening the file for writing shows whether the permissions hold. If it fails, they are
    // enough; if it succeeds, as for root, the bind mount has to do the work.
    if (const int probe = open(registry.c_str(), O_WRONLY | O_CLOEXEC); probe >= 0) {
        close(probe);
        readOnly.emplace(registry);
        if (!readOnly->Mounted())
            GTEST_SKIP() << "the registry cannot be made read-only: " << readOnly->Why();
    }
    // Taken once the registry is read-only, so that this state is the one compared afterwards.
    const auto before = Snapshot(device_.path());

    const InstallerRun run = Installer(PACKAGE);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("ceinstall: the registry cannot be written ("), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("readonly database); nothing was installed"), std::string::npos) << run.output;
    EXPECT_EQ(Snapshot(device_.path()), before);
    EXPECT_FALSE(KeyExists(kItemKey));
    // The mount has to go first, because permissions cannot be changed through a read-only mount
    // and fs::permissions would throw.
    readOnly.reset();
    fs::permissions(registry, fs::perms::owner_read | fs::perms::owner_write);
    // The refused package must have left no record either, so the list is empty.
    EXPECT_EQ(Installer("--list").output, "");
}

// The package with this library must install without trouble: its fault shows only in the removal
// entry points.
struct BadRemoval {
    const char* setup; // the misbehaving setup library the package carries
    const char* says;
    const char* options = "";
};

// A failed removal has to put everything back, including the registration that the library may
// already have taken away.
TEST_F(Installation, ARemovalWhoseSetupLibraryFailsLeavesThePackageInstalledAndRegistered)
{
    const BadRemoval cases[] = {
        {"CrashRemoval",
         "the setup library of Tallyport failed: Uninstall_Init crashed: signal 6 (Aborted); "
         "Tallyport stays installed"},
        {"HangRemoval", "Uninstall_Init did not return within 2 s and was stopped; Tallyport stays installed",
         "--time-limit 2"},
        {"ExitRemovalExit",
         "Uninstall_Exit ended the setup process with exit(0) and did not return; Tallyport "
         "stays installed"},
        {"StarvedRemoval", "the setup library of Tallyport failed: Uninstall_Init could not write the registry ("},
        {"StarvedRemoval", "Too many open files); Tallyport stays installed"},
    };
    for (const BadRemoval& bad : cases) {
        SCOPED_TRACE(bad.setup);
        testing_support::TempDeviceRoot device;
        const fs::path package = device.path().parent_path() / (device.path().filename().string() + ".cab");
        Repacked(package, [&](auto& files) { UseSetupLibrary(files, Misbehaving(bad.setup)); });
        ASSERT_EQ(Installer(package.string()).status, 0);
        // The state to return to is the installed one, with files, record and registry, and not an
        // empty device.
        const auto before = Snapshot(device.path());
        ASSERT_TRUE(KeyExists(kItemKey));

        // The options go before --remove; where there are none, the command line just starts with
        // a blank.
        const InstallerRun run = Installer(std::string(bad.options) + " --remove Tallyport");
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find(bad.says), std::string::npos) << run.output;
        EXPECT_EQ(Snapshot(device.path()), before);
        EXPECT_TRUE(KeyExists(kItemKey)) << "the installed version registered again";
        EXPECT_EQ(Installer("--list").output, "Tallyport\n");
        fs::remove(package);
    }
}

TEST_F(Installation, ARemovalRefusesARegistryThatCannotBeWrittenAndKeepsThePackage)
{
    ASSERT_EQ(Installer(PACKAGE).status, 0);
    // The installation has to work first, so the registry is spoilt only now, between install and
    // removal.
    WriteBytes(device_.path() / "registry.db", "not a database, only words");
    // SQLite keeps recent changes in -wal and its index in -shm beside the database. Both belong
    // to the file just overwritten, so they go, and only the text is left as the registry.
    for (const char* suffix : {"-wal", "-shm"})
        fs::remove(device_.path() / ("registry.db" + std::string(suffix)));
    const auto before = Snapshot(device_.path());

    const InstallerRun run = Installer("--remove Tallyport");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("ceinstall: the registry cannot be written ("), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("registry.db: file is not a database); Tallyport stays installed"), std::string::npos)
        << run.output;
    EXPECT_EQ(Snapshot(device_.path()), before);
    // The list still names the package although the registry cannot be read, so it has to come
    // from the package's record on the device.
    EXPECT_EQ(Installer("--list").output, "Tallyport\n");
}

} // namespace
