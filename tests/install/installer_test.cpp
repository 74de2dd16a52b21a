// The package installer end to end, as a user runs it: ceinstall with the
// built Tallyport.cab against a fresh device where the Today screen runs,
// beside a window of another process that records the broadcasts.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <thread>

#include <windows.h>

#include "base/device_root.h"
#include "device_fixture.h"
#include "programs/installer/cabinet.h"

namespace {

namespace fs = std::filesystem;
using ce::installer::CabinetFile;
using install_tests::BroadcastRecorder;
using install_tests::TodayScreen;

// The quotes are part of the key's name. The tests take this key as the sign that the setup
// library has registered the item, and its absence as the sign of a completed removal.
const char16_t kItemKey[] = u"Software\\Microsoft\\Today\\Items\\\"Tallyport\"";
// Holds the user's settings and not the package's registration, so it has to outlive a removal.
const char16_t kSettingsKey[] = u"Software\\Quorvik\\Tallyport";

// The status stays -1 when no pipe could be opened and is also -1 after an end by signal, so
// neither is mistaken for the 0 or 1 the tests expect.
struct InstallerRun {
    int status = -1;
    std::string output;
};

// The shell splits the arguments, so "--remove Tallyport" arrives as two, and a package path must
// not contain blanks. Standard error is merged in, so messages are found whichever stream they
// went to.
InstallerRun Installer(const std::string& arguments)
{
    InstallerRun run;
    FILE* pipe = popen((std::string(CEINSTALL) + " " + arguments + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return run;
    char buffer[512];
    // The output is drained before pclose waits; a child with more to say than the pipe holds
    // would otherwise never end.
    while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr)
        run.output += buffer;
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// A missing file reads as an empty string, so a comparison with packed bytes fails with a message
// and does not throw.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool KeyExists(const char16_t* path)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, path, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// Everything in a folder, links not followed: what each entry is and holds.
std::map<std::string, std::string> Snapshot(const fs::path& folder)
{
    std::map<std::string, std::string> entries;
    std::error_code error;
    // A folder that does not exist gives an empty map, because the error code turns the failure
    // into the end iterator.
    for (auto it = fs::recursive_directory_iterator(folder, error); it != fs::recursive_directory_iterator();
         it.increment(error)) {
        const std::string name = it->path().lexically_relative(folder).string();
        // The registry, the desktop session and the recorders' logs are not the installer's.
        if (name.starts_with("registry.db") || name.starts_with("run") || name.ends_with(".log"))
            continue;
        // Has to come before is_directory, which follows links and would hide that an entry is
        // one.
        if (it->is_symlink())
            entries[name] = "link to " + fs::read_symlink(it->path()).string();
        else if (it->is_directory())
            entries[name] = "folder";
        else {
            const std::string bytes = ReadFile(it->path());
            entries[name] =
                std::to_string(bytes.size()) + " bytes, hash " + std::to_string(std::hash<std::string>{}(bytes));
        }
    }
    return entries;
}

// A read error is reported but does not stop the test, so the list may be empty and a later Find
// null.
std::vector<CabinetFile> PackageFiles()
{
    auto contents = ce::installer::ReadCabinet(PACKAGE);
    EXPECT_EQ(contents.error, "");
    return contents.files;
}

// Points into the vector: use the result before adding or erasing files, which can move them.
CabinetFile* Find(std::vector<CabinetFile>& files, const std::string& name)
{
    for (CabinetFile& file : files)
        if (file.name == name)
            return &file;
    return nullptr;
}

// The test framework makes a new object for each test, so each starts with its own device root,
// built before the test body starts programs or runs the installer.
class Installation : public testing::Test {
protected:
    fs::path Windows() const { return device_.path() / "Windows"; }
    testing_support::TempDeviceRoot device_;
};

TEST_F(Installation, InstallsRemovesAndReinstallsWhileTheTodayScreenRuns)
{
    // The screen and the recorder must both answer before the package is installed, or the first
    // broadcast could go by unrecorded.
    TodayScreen screen;
    ASSERT_TRUE(screen.Ready());
    BroadcastRecorder today;
    ASSERT_TRUE(today.Ready());
    // The options dialog's settings, saved before the package comes.
    HKEY settings = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, kSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &settings,
                             &disposition),
              ERROR_SUCCESS);
    // Put there before the first install and read back after the reinstall at the end, so it has
    // to survive an install, a removal and another install.
    const DWORD refresh = 2000;
    RegSetValueEx(settings, u"Refresh", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&refresh), 4);
    RegCloseKey(settings);

    const InstallerRun installed = Installer(PACKAGE);
    ASSERT_EQ(installed.status, 0) << installed.output;
    EXPECT_NE(installed.output.find("Installed Tallyport"), std::string::npos) << installed.output;
    std::vector<CabinetFile> files = PackageFiles();
    for (const char* name : {"Tallyport.exe", "Tallynudge.exe", "Tallyport.dll"}) {
        SCOPED_TRACE(name);
        const CabinetFile* packed = Find(files, name);
        ASSERT_NE(packed, nullptr);
        // Compares every byte with the cabinet's own entry, not just that the file is there.
        EXPECT_EQ(ReadFile(Windows() / name), std::string(packed->data.begin(), packed->data.end()));
    }
    EXPECT_TRUE(KeyExists(kItemKey));
    EXPECT_FALSE(fs::exists(Windows() / "setup.dll")) << "the setup library stays out of \\Windows";
    // The refresh tool tells the Today screen, half a second after the install,
    // and the item shows.
    ASSERT_TRUE(today.WaitFor(1));
    // Index 0 is valid only because the wait above is an assertion and ends the test if nothing
    // came.
    EXPECT_EQ(today.Received()[0].wParam, 0xF2u);
    EXPECT_TRUE(screen.WaitForItem(u"Tallyport", true, 2000));

    const InstallerRun removed = Installer("--remove Tallyport");
    ASSERT_EQ(removed.status, 0) << removed.output;
    // The removal tells the Today screen itself, before it returns.
    EXPECT_EQ(today.Received().size(), 2u);
    // The registration goes while the settings stay, so the removal must not delete more than the
    // package's own key.
    EXPECT_FALSE(KeyExists(kItemKey));
    EXPECT_TRUE(KeyExists(kSettingsKey));
    EXPECT_TRUE(screen.WaitForItem(u"Tallyport", false, 2000));
    // AppMgr/Tallyport is a folder entry of the installer's own, checked here because leaving it
    // behind would make the package look installed.
    for (const char* name : {"Tallyport.exe", "Tallynudge.exe", "Tallyport.dll", "AppMgr/Tallyport"})
        EXPECT_FALSE(fs::exists(Windows() / name)) << name;
    EXPECT_EQ(Installer("--list").output, "");
    // A second removal has nothing to remove and has to say so through its status, not succeed
    // silently.
    EXPECT_EQ(Installer("--remove Tallyport").status, 1);

    ASSERT_EQ(Installer(PACKAGE).status, 0);
    EXPECT_TRUE(KeyExists(kItemKey));
    EXPECT_TRUE(screen.WaitForItem(u"Tallyport", true, 3000));
    EXPECT_EQ(Installer("--list").output, "Tallyport\n");
    HKEY kept = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, kSettingsKey, 0, KEY_ALL_ACCESS, &kept), ERROR_SUCCESS);
    // size goes in as the room in value and comes out as the bytes stored, so it must be 4 before
    // the call.
    DWORD value = 0, size = 4, type = 0;
    EXPECT_EQ(RegQueryValueEx(kept, u"Refresh", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
    EXPECT_EQ(value, 2000u);
    RegCloseKey(kept);
}

// Goes up to a package with one more file and back down again. An upgrade has to add what is new,
// replace what changed and, on the way back, delete the file that the incoming package no longer
// lists.
TEST_F(Installation, ASecondInstallUpgradesAndDropsWhatTheNewVersionLacks)
{
    ASSERT_EQ(Installer(PACKAGE).status, 0);
    // The next version: a changed viewer, and a file the first had not.
    std::vector<CabinetFile> files = PackageFiles();
    // One more byte makes the sizes differ, so comparing sizes below is enough to tell the new
    // file from the old one.
    Find(files, "Tallyport.exe")->data.push_back(0);
    CabinetFile* manifest = Find(files, "package.manifest");
    const std::string added = "file Extra.txt \\Windows\n";
    // The manifest is finished before Extra.txt is added to the list, since push_back may move the
    // entries and leave the pointer dangling. The line is appended as it is, so the manifest must
    // already end with a newline.
    manifest->data.insert(manifest->data.end(), added.begin(), added.end());
    files.push_back({"Extra.txt", {'x'}});
    const fs::path next = device_.path() / "next.cab";
    ASSERT_EQ(ce::installer::WriteCabinet(next, files), std::nullopt);

    const InstallerRun upgraded = Installer(next.string());
    ASSERT_EQ(upgraded.status, 0) << upgraded.output;
    EXPECT_NE(upgraded.output.find("Upgraded Tallyport"), std::string::npos) << upgraded.output;
    EXPECT_EQ(ReadFile(Windows() / "Tallyport.exe").size(), Find(files, "Tallyport.exe")->data.size());
    EXPECT_TRUE(fs::exists(Windows() / "Extra.txt"));

    // Back to the first: Extra.txt goes.
    ASSERT_EQ(Installer(PACKAGE).status, 0);
    EXPECT_FALSE(fs::exists(Windows() / "Extra.txt"));
    EXPECT_TRUE(KeyExists(kItemKey));
    // A name containing ".ceinstall" would be something the installer left behind from replacing
    // files.
    for (const auto& entry : fs::directory_iterator(Windows()))
        EXPECT_EQ(entry.path().filename().string().find(".ceinstall"), std::string::npos) << entry.path();
}

TEST_F(Installation, InstallersAtOnceTakeTurns)
{
    // Sized before the threads start, so each writes to its own element, which never moves, and no
    // lock is needed. The results are read only after all the joins.
    std::vector<InstallerRun> runs(4);
    std::vector<std::thread> installers;
    for (InstallerRun& run : runs)
        installers.emplace_back([&run] { run = Installer(PACKAGE); });
    for (std::thread& installer : installers)
        installer.join();
    // With four runs exactly one may report a first install. Two would mean that both looked
    // before either had recorded the package; none, that a device without it was taken for an
    // upgrade.
    int first = 0;
    for (const InstallerRun& run : runs) {
        EXPECT_EQ(run.status, 0) << run.output;
        first += run.output.starts_with("Installed") ? 1 : 0;
    }
    EXPECT_EQ(first, 1) << "one installs, the others upgrade";
    ASSERT_EQ(Installer("--remove Tallyport").status, 0);
    // The folder itself stays after the removal, but no record from any of the four runs may
    // remain in it.
    EXPECT_TRUE(fs::is_empty(Windows() / "AppMgr"));
}

TEST_F(Installation, StartsInsideTheDeviceWithThePackageByItsDevicePath)
{
    install_tests::PutIntoDevice(CEINSTALL, "Windows/ceinstall.exe");
    install_tests::PutIntoDevice(PACKAGE, "Packages/Tallyport.cab");
    // The platform splits a command line on blanks, without quoting.
    std::u16string commandLine = u"\\Packages\\Tallyport.cab";
    PROCESS_INFORMATION info{};
    // CreateProcess takes the command line as a writable buffer, hence the string's own data and
    // not a literal.
    ASSERT_TRUE(CreateProcess(u"\\Windows\\ceinstall.exe", commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                              nullptr, nullptr, &info));
    // Starts as a value other than 0, so a failed GetExitCodeProcess cannot pass for success.
    DWORD status = 0xDEAD;
    // Does not stop the test on a timeout, so the handles below are still closed. A process still
    // running then reports STILL_ACTIVE, which is not 0 either.
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 20000), WAIT_OBJECT_0);
    GetExitCodeProcess(info.hProcess, &status);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    EXPECT_EQ(status, 0u);
    EXPECT_TRUE(fs::exists(Windows() / "Tallyport.exe"));
    EXPECT_TRUE(KeyExists(kItemKey));
}

// One package to refuse: make writes it and may change the device, and says is a piece of text the
// installer's output must contain, so a refusal for the wrong reason fails too.
struct BadPackage {
    const char* name;
    // Writes the package; may also prepare the device.
    std::function<void(const fs::path& package, const fs::path& device)> make;
    const char* says;
};

// Starts from the sound package and changes one thing, so the installer can object to nothing but
// the edit.
void Repacked(const fs::path& package, const std::function<void(std::vector<CabinetFile>&)>& edit)
{
    std::vector<CabinetFile> files = PackageFiles();
    edit(files);
    ASSERT_EQ(ce::installer::WriteCabinet(package, files), std::nullopt);
}

// Replaces the folder in the Tallynudge.exe line and keeps the rest of the manifest. The line has
// to be there: find would otherwise give npos and replace would throw.
void Destination(std::vector<CabinetFile>& files, const std::string& folder)
{
    CabinetFile* manifest = Find(files, "package.manifest");
    std::string text(manifest->data.begin(), manifest->data.end());
    const std::string line = "file Tallynudge.exe \\Windows";
    text.replace(text.find(line), line.size(), "file Tallynudge.exe " + folder);
    manifest->data.assign(text.begin(), text.end());
}

std::string Bytes(const fs::path& path)
{
    return ReadFile(path);
}

void WriteBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Each case prepares its device, takes snapshots of it and of a folder beside it, runs the
// installer and expects status 1, the right message and both snapshots unchanged.
TEST_F(Installation, RefusesEachBadPackageAndChangesNothing)
{
    // Stands for a place the installer must not write to. It lies beside the device root and takes
    // its name from it, so it belongs to this test's device alone.
    const fs::path outside = device_.path().parent_path() / (device_.path().filename().string() + "-outside");
    fs::create_directories(outside);
    const BadPackage cases[] = {
        {"truncated",
         [](const fs::path& package, const fs::path&) {
             const std::string whole = Bytes(PACKAGE);
             WriteBytes(package, whole.substr(0, whole.size() / 2));
         },
         "not a sound cabinet"},
        {"corrupt",
         [](const fs::path& package, const fs::path&) {
             // Inverts 16 bytes in the middle and leaves the length alone, so the damage cannot be
             // seen from the file's size as it can in the truncated case.
             std::string whole = Bytes(PACKAGE);
             for (std::size_t i = whole.size() / 2; i < whole.size() / 2 + 16; ++i)
                 whole[i] = static_cast<char>(~whole[i]);
             WriteBytes(package, whole);
         },
         "not a sound cabinet"},
        {"not a cabinet", [](const fs::path& package, const fs::path&) { WriteBytes(package, "MSCF"); },
         "not a sound cabinet"},
        {"parent folder",
         [](const fs::path& package, const fs::path&) {
             // Climbs from \Windows to the root with the first ".." and above it with the second,
             // so the destination starts out looking like a device path but ends outside.
             Repacked(package, [](auto& files) { Destination(files, "\\Windows\\..\\..\\outside"); });
         },
         "outside the device"},
        {"host path",
         [&](const fs::path& package, const fs::path&) {
             Repacked(package, [&](auto& files) { Destination(files, outside.string()); });
         },
         "outside the device"},
        {"linked \\Windows",
         [&](const fs::path& package, const fs::path& device) {
             // The manifest is untouched here and names \Windows as usual; it is the device that
             // would lead the files outside.
             fs::create_directory_symlink(outside, device / "Windows");
             fs::copy_file(PACKAGE, package);
         },
         "link"},
        {"no setup library",
         [](const fs::path& package, const fs::path&) {
             // Only the cabinet entry goes, and the manifest text stays as it was.
             Repacked(package,
                      [](auto& files) { std::erase_if(files, [](auto& f) { return f.name == "setup.dll"; }); });
         },
         "lacks its setup library"},
        {"setup library without the removal",
         [](const fs::path& package, const fs::path&) {
             Repacked(package, [](auto& files) {
                 // A real library that lacks the two removal entry points, so it has to be refused
                 // before the install and not discovered at removal.
                 const std::string partial = Bytes(PARTIAL_SETUP);
                 Find(files, "setup.dll")->data.assign(partial.begin(), partial.end());
             });
         },
         "lacks the entry points Uninstall_Init, Uninstall_Exit"},
        {"copy fails half-way",
         [](const fs::path& package, const fs::path& device) {
             // The last file's place is taken by a folder, so the first ones
             // are copied before the copy fails.
             fs::create_directories(device / "Windows" / "Tallynudge.exe" / "inside");
             fs::copy_file(PACKAGE, package);
         },
         "nothing was installed"},
    };
    for (const BadPackage& bad : cases) {
        SCOPED_TRACE(bad.name);
        // A new device for each case, so what one case prepared cannot affect the next.
        testing_support::TempDeviceRoot device;
        fs::create_directories(device.path() / "Windows");
        // A bystander whose name begins like a packaged file's. It has to survive the refusal and
        // the undoing of a half-finished copy.
        WriteBytes(device.path() / "Windows" / "Tallyport.exe.keep", "another program's file");
        // Kept beside the device root, so writing the package does not show up in the device's
        // snapshot.
        const fs::path package = device.path().parent_path() / (device.path().filename().string() + ".cab");
        // The link can be made only where no Windows folder stands. The std::string makes this a
        // comparison of text and not of pointers.
        if (bad.name == std::string("linked \\Windows"))
            fs::remove_all(device.path() / "Windows");
        // Runs before the snapshots, because some cases change the device themselves and those
        // changes must not count against the installer.
        bad.make(package, device.path());
        const auto before = Snapshot(device.path());
        const auto outsideBefore = Snapshot(outside);

        const InstallerRun run = Installer(package.string());
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find(bad.says), std::string::npos) << run.output;
        EXPECT_EQ(Snapshot(device.path()), before);
        EXPECT_EQ(Snapshot(outside), outsideBefore);
        // Asked separately, since the snapshot leaves out the registry and would miss a key
        // written before the refusal.
        EXPECT_FALSE(KeyExists(kItemKey));
        // The package lies outside the device root, so it is removed by hand, as is the outside
        // folder after the loop.
        fs::remove(package);
    }
    fs::remove_all(outside);
}

} // namespace
