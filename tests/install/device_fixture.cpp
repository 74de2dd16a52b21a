/*
 * Puts built programs into a test's device folder, runs them there, and watches them from outside
 * through the desktop session, their log and the folder's contents. Programs are copied in before
 * they are started, and waiting is done by polling up to a deadline. The package helpers work on a
 * list of cabinet files that the caller holds: it is read from the built package, changed in
 * memory together with its manifest, and written out as a new package for the installer to run on.
 * The device root must already be set when these are called.
 */
#include "device_fixture.h"

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "base/device_root.h"
#include "session/inspector.h"

namespace install_tests {

namespace fs = std::filesystem;

void PutIntoDevice(const fs::path& built, const std::string& hostRelative)
{
    // The path must be relative: joining an absolute one would drop the device root from the
    // target.
    const fs::path target = ce::DeviceRoot() / hostRelative;
    fs::create_directories(target.parent_path());
    fs::copy_file(built, target, fs::copy_options::overwrite_existing);
}

// A device path that cannot be mapped is passed on as an empty path instead of throwing here.
RunningProgram::RunningProgram(const char16_t* devicePath, std::vector<std::string> arguments)
    : testing_support::RunningProgram(ce::MapDevicePath(devicePath).value_or(fs::path()),
                                      testing_support::RunningProgram::StandardError::Kept, arguments)
{}

bool RunningProgram::Ended(int timeoutMs)
{
    return WaitExit(std::chrono::milliseconds(timeoutMs)).has_value();
}

bool AnswersSession(const RunningProgram& program)
{
    return program.Answers();
}

// The comma expression copies the program into the device before its path is handed to program_,
// which starts it. The copy could not wait for the constructor's body, which runs after the
// members are built.
BroadcastRecorder::BroadcastRecorder()
    : program_(
          (PutIntoDevice(BROADCAST_RECORDER, "Windows/BroadcastRecorder.exe"), u"\\Windows\\BroadcastRecorder.exe"))
{
    ready_ = AnswersSession(program_);
}

// The screen itself, without the supervisor today.exe otherwise starts it
// under: its pid is the one that maps the item library.
TodayScreen::TodayScreen()
    : program_((PutIntoDevice(TODAY_SCREEN, "Windows/today.exe"), u"\\Windows\\today.exe"), {"--screen"})
{
    ready_ = AnswersSession(program_);
}

// Looks first and checks the time afterwards, so even a timeout of 0 gets one look. A hidden
// window of the class counts as not shown.
bool TodayScreen::WaitForItem(const char16_t* className, bool shown, int timeoutMs) const
{
    ce::session::Inspector inspector(std::chrono::seconds(2));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Without a report nothing is decided, so a program that does not answer is not taken for
        // one whose item has gone.
        if (const auto report = inspector.Report(static_cast<pid_t>(program_.Pid()))) {
            bool found = false;
            for (const auto& window : report->windows)
                found = found || (window.className == className && window.visible);
            if (found == shown)
                return true;
        }
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// Reads the whole log again on each call. A line "1500 26 0" gives atMs 1500, wParam 26 and lParam
// 0; a line without three numbers is left out.
std::vector<BroadcastRecorder::Broadcast> BroadcastRecorder::Received() const
{
    std::vector<Broadcast> received;
    for (const std::string& line : LinesOf(ce::DeviceRoot() / "broadcasts.log")) {
        std::istringstream fields(line);
        Broadcast broadcast{};
        if (fields >> broadcast.atMs >> broadcast.wParam >> broadcast.lParam)
            received.push_back(broadcast);
    }
    return received;
}

// Counts everything in the log, not only what comes after the call. To wait for one more
// broadcast, pass the number already received plus one.
bool BroadcastRecorder::WaitFor(std::size_t count, int timeoutMs) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Received().size() < count) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::vector<std::string> LinesOf(const fs::path& file)
{
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Both strings go to the shell as they are, so the caller must quote anything the shell would
// split or expand.
InstallerRun Installer(const std::string& arguments, const std::string& environment)
{
    InstallerRun run;
    // exec: the status is ceinstall's own, or the signal that ended it.
    const std::string command = environment + " exec " + std::string(CEINSTALL) + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    char buffer[512];
    // A line longer than the buffer arrives in pieces and is joined again. Reading to the end
    // before pclose keeps the installer from blocking on a full pipe.
    while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr)
        run.output += buffer;
    const int status = pclose(pipe);
    // An exit with 3 gives 3; an end by signal 9 gives 128 + 9 = 137, which is kKilled. The -1 is
    // left for a status that is neither.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
    return run;
}

void WriteBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Only opens the key and never creates it, so asking does not change the registry. Any failure to
// open counts as absent.
bool KeyExists(const char16_t* path)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, path, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// Entries are keyed by their path below the folder, so snapshots taken before and after a step can
// be compared with ==. Times and permissions are not part of them. A folder that cannot be opened
// gives an empty map.
std::map<std::string, std::string> Snapshot(const fs::path& folder)
{
    std::map<std::string, std::string> entries;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); it != fs::recursive_directory_iterator();
         it.increment(error)) {
        const std::string name = it->path().lexically_relative(folder).string();
        // The first two match the start of the relative path, so they apply at the top of the
        // folder and to everything below such a name; the log ending applies at any depth.
        if (name.starts_with("registry.db") || name.starts_with("run") || name.ends_with(".log"))
            continue;
        // Links must be tested first, because is_directory follows them and would report a link to
        // a folder as a folder.
        if (it->is_symlink())
            entries[name] = "link to " + fs::read_symlink(it->path()).string();
        else if (it->is_directory())
            entries[name] = "folder";
        else {
            const std::string bytes = ReadFile(it->path());
            // std::hash is only sure to repeat within one run of the program, so these texts are
            // for comparing, not for storing.
            entries[name] =
                std::to_string(bytes.size()) + " bytes, hash " + std::to_string(std::hash<std::string>{}(bytes));
        }
    }
    return entries;
}

std::vector<CabinetFile> PackageFiles()
{
    auto contents = ce::installer::ReadCabinet(PACKAGE);
    EXPECT_EQ(contents.error, "");
    return contents.files;
}

// The pointer leads into the vector, so adding a file may leave it dangling.
CabinetFile* Find(std::vector<CabinetFile>& files, const std::string& name)
{
    for (CabinetFile& file : files)
        if (file.name == name)
            return &file;
    return nullptr;
}

std::string ManifestOf(std::vector<CabinetFile>& files)
{
    const CabinetFile* manifest = Find(files, "package.manifest");
    return manifest != nullptr ? std::string(manifest->data.begin(), manifest->data.end()) : std::string();
}

void SetManifest(std::vector<CabinetFile>& files, const std::string& text)
{
    if (CabinetFile* manifest = Find(files, "package.manifest"))
        manifest->data.assign(text.begin(), text.end());
}

void AddFile(std::vector<CabinetFile>& files, const std::string& name, const std::string& data,
             const std::string& folder)
{
    files.push_back({name, std::vector<std::uint8_t>(data.begin(), data.end())});
    // The new line is put straight after the old text, so the manifest has to end with a line
    // break already.
    SetManifest(files, ManifestOf(files) + "file " + name + " " + folder + "\n");
}

namespace {

// The manifest's line for a file, as "file NAME FOLDER".
void EditFileLine(std::vector<CabinetFile>& files, const std::string& name,
                  const std::function<std::string(const std::string& folder)>& line)
{
    std::string text = ManifestOf(files);
    // The space at the end keeps "a.dll" from matching a line for "a.dll.bak". For "file a.dll X",
    // start is 11 characters long and the folder passed to line is "X".
    const std::string start = "file " + name + " ";
    const auto at = text.find(start);
    // A failed assertion leaves only this function; the caller goes on, with the manifest
    // unchanged.
    ASSERT_NE(at, std::string::npos) << name;
    const auto end = text.find('\n', at);
    const std::string folder = text.substr(at + start.size(), end - at - start.size());
    text.replace(at, end - at, line(folder));
    SetManifest(files, text);
}

} // namespace

void MoveFile(std::vector<CabinetFile>& files, const std::string& name, const std::string& folder)
{
    EditFileLine(files, name, [&](const std::string&) { return "file " + name + " " + folder; });
}

void RenameFile(std::vector<CabinetFile>& files, const std::string& name, const std::string& newName)
{
    // The manifest line and the cabinet entry must carry the same name, so both are changed, and
    // the folder is kept.
    EditFileLine(files, name, [&](const std::string& folder) { return "file " + newName + " " + folder; });
    if (CabinetFile* file = Find(files, name))
        file->name = newName;
}

void UseSetupLibrary(std::vector<CabinetFile>& files, const fs::path& built)
{
    const std::string bytes = ReadFile(built);
    // Only the contents change: the entry stays setup.dll whatever the built library is called.
    if (CabinetFile* setup = Find(files, "setup.dll"))
        setup->data.assign(bytes.begin(), bytes.end());
}

void Write(const fs::path& package, const std::vector<CabinetFile>& files)
{
    const ce::Expected<void> done = ce::installer::WriteCabinet(package, files);
    ASSERT_TRUE(done) << done.Why();
}

// A steady clock does not jump when the wall time is set, so only the difference between two
// readings has a meaning.
long long MonotonicMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace install_tests
