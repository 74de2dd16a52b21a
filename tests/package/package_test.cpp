// The Debian package that package_build packed from this build: its files,
// its checks, and the launcher run from its tree in a throwaway folder (the
// package's files unpacked, or installed there by dpkg with its own
// database), never in this machine's own root.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "device_programs/installer/cabinet.h"
#include "drawing/png_io.h"
#include "support/child_processes.h"
#include "support/read_file.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::ReadFile;

const std::string kAppId = "com.quorvik.Tallyport";
const std::string kVersion = TALLYPORT_VERSION;
const std::vector<int> kIconSizes = {16, 22, 24, 32, 48, 64, 128, 256};

// A private folder for the life of the object.
class Scratch {
public:
    Scratch()
    {
        std::string pattern = (fs::temp_directory_path() / "tallyport-package-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            path_ = pattern;
    }
    ~Scratch()
    {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

using Environment = std::vector<std::pair<std::string, std::string>>;

// A command started in a process group of its own, its standard input from
// /dev/null and its output in files beside it; the environment given over
// the test's own (an empty value unsets the variable). Ended with the test.
class Started {
public:
    Started(const std::vector<std::string>& command, const Environment& environment = {})
    {
        output_ = scratch_.path() / "output";
        errors_ = scratch_.path() / "errors";
        const pid_t test = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            testing_support::EndWithTest(test);
            setpgid(0, 0);
            int in = open("/dev/null", O_RDONLY);
            int out = open(output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int err = open(errors_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(in, STDIN_FILENO);
            dup2(out, STDOUT_FILENO);
            dup2(err, STDERR_FILENO);
            for (const auto& [name, value] : environment) {
                if (value.empty())
                    unsetenv(name.c_str());
                else
                    setenv(name.c_str(), value.c_str(), 1);
            }
            std::vector<char*> argv;
            for (const std::string& word : command)
                argv.push_back(const_cast<char*>(word.c_str()));
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
    }
    ~Started()
    {
        if (pid_ > 0 && !status_) {
            kill(-pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Started(const Started&) = delete;
    Started& operator=(const Started&) = delete;

    pid_t Pid() const { return pid_; }
    // The exit status once the command has ended within the bound, else
    // nothing (it goes on).
    std::optional<int> WaitEnd(std::chrono::milliseconds bound)
    {
        const auto until = std::chrono::steady_clock::now() + bound;
        while (!status_) {
            int status = 0;
            pid_t ended = waitpid(pid_, &status, WNOHANG);
            if (ended == pid_)
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            else if (ended < 0 || std::chrono::steady_clock::now() > until)
                break;
            else
                std::this_thread::sleep_for(20ms);
        }
        return status_;
    }
    std::string Output() const { return ReadFile(output_); }
    std::string Errors() const { return ReadFile(errors_); }

private:
    Scratch scratch_;
    fs::path output_, errors_;
    pid_t pid_ = -1;
    std::optional<int> status_;
};

struct Ran {
    std::optional<int> status;
    std::string output;
    std::string errors;
};

Ran RunCommand(const std::vector<std::string>& command, const Environment& environment = {},
               std::chrono::milliseconds bound = 120s)
{
    Started started(command, environment);
    Ran ran;
    ran.status = started.WaitEnd(bound);
    ran.output = started.Output();
    ran.errors = started.Errors();
    return ran;
}

// Whether the condition holds within the bound, asked again and again.
bool Within(std::chrono::milliseconds bound, const std::function<bool()>& condition)
{
    const auto until = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(100ms);
    }
    return true;
}

fs::path Deb()
{
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(TALLYPORT_DEB_FOLDER, error))
        if (std::regex_match(entry.path().filename().string(), std::regex("tallyport_.+_.+\\.deb")))
            return entry.path();
    return {};
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The package's tree under a root: its launcher, its private folder and the
// environment its programs need to be run by hand.
struct Tree {
    fs::path root;
    fs::path Launcher() const { return root / "usr/bin/tallyport"; }
    fs::path Private() const { return root / "usr/libexec/tallyport"; }
    Environment For(const fs::path& device) const
    {
        return {{"CE_DEVICE_ROOT", device.string()}, {"LD_LIBRARY_PATH", Private().string()}};
    }
    Ran Program(const std::string& name, std::vector<std::string> arguments, const fs::path& device) const
    {
        arguments.insert(arguments.begin(), (Private() / name).string());
        return RunCommand(arguments, For(device));
    }
    // The pid of the device's Today screen once it shows the Tallyport
    // strip, as ceinspect reports it; 0 when it does not within the bound.
    pid_t StripShown(const fs::path& device, std::chrono::milliseconds bound = 90s) const
    {
        pid_t today = 0;
        Within(bound, [&] {
            for (const std::string& line : Lines(Program("ceinspect", {"list"}, device).output)) {
                std::istringstream words(line);
                pid_t pid = 0;
                std::string program;
                if (words >> pid >> program && program == "today.exe") {
                    const Ran report = Program("ceinspect", {"report", std::to_string(pid)}, device);
                    if (std::regex_search(report.output, std::regex("\\n\\s*Tallyport 0x[0-9a-f]+ .* visible")))
                        today = pid;
                }
            }
            return today != 0;
        });
        return today;
    }
};

// The package, unpacked once for the test program.
class UnpackedPackage : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        scratch_ = std::make_unique<Scratch>();
        tree_.root = scratch_->path() / "root";
        if (!Deb().empty())
            unpacked_ = RunCommand({"dpkg-deb", "-x", Deb().string(), tree_.root.string()}).status == 0;
    }
    static void TearDownTestSuite() { scratch_.reset(); }
    void SetUp() override
    {
        ASSERT_FALSE(Deb().empty()) << "no package in " << TALLYPORT_DEB_FOLDER << "; package_build makes it";
        ASSERT_TRUE(unpacked_) << "dpkg-deb could not unpack " << Deb();
    }
    const Tree& Unpacked() const { return tree_; }

    static inline std::unique_ptr<Scratch> scratch_;
    static inline Tree tree_;
    static inline bool unpacked_ = false;
};

// --- What the package holds ---------------------------------------------

TEST_F(UnpackedPackage, HoldsTheLauncherThePrivateFolderAndTheDesktopsFilesAndNothingElse)
{
    std::set<std::string> expected = {
        "usr/bin/tallyport",
        "usr/libexec/tallyport/libceplat.so",
        "usr/libexec/tallyport/libceplat_sdl.so",
        "usr/libexec/tallyport/today.exe",
        "usr/libexec/tallyport/ceinstall",
        "usr/libexec/tallyport/ceinspect",
        "usr/libexec/tallyport/cereg",
        "usr/libexec/tallyport/Tallyport.cab",
        "usr/libexec/tallyport/png_digest.py",
        "usr/share/applications/" + kAppId + ".desktop",
        "usr/share/metainfo/" + kAppId + ".metainfo.xml",
        "usr/share/icons/hicolor/scalable/apps/" + kAppId + ".svg",
        "usr/share/man/man1/tallyport.1.gz",
        "usr/share/man/man1/ceinstall.1.gz",
        "usr/share/man/man1/ceinspect.1.gz",
        "usr/share/man/man1/cereg.1.gz",
        "usr/share/doc/tallyport/copyright",
        "usr/share/doc/tallyport/changelog.gz",
    };
    for (int size : kIconSizes)
        expected.insert("usr/share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) + "/apps/" +
                        kAppId + ".png");

    const Ran listing = RunCommand({"dpkg-deb", "--contents", Deb().string()});
    ASSERT_EQ(listing.status, std::optional<int>(0)) << listing.errors;
    std::set<std::string> files;
    std::set<std::string> executables;
    for (const std::string& line : Lines(listing.output)) {
        // drwxr-xr-x root/root 0 2027-01-03 01:59 ./usr/
        std::istringstream words(line);
        std::string mode, owner, size, day, time, path;
        words >> mode >> owner >> size >> day >> time >> path;
        EXPECT_EQ(owner, "root/root") << path;
        if (mode.starts_with("d"))
            continue;
        path = path.substr(2);
        files.insert(path);
        if (mode == "-rwxr-xr-x")
            executables.insert(path);
        else
            EXPECT_EQ(mode, "-rw-r--r--") << path;
    }
    EXPECT_EQ(files, expected);
    EXPECT_EQ(executables,
              (std::set<std::string>{"usr/bin/tallyport", "usr/libexec/tallyport/today.exe",
                                     "usr/libexec/tallyport/ceinstall", "usr/libexec/tallyport/ceinspect",
                                     "usr/libexec/tallyport/cereg", "usr/libexec/tallyport/png_digest.py"}));
}

// dpkg removes exactly the files it unpacked: with no maintainer scripts
// nothing else is made at installation or left at removal.
TEST_F(UnpackedPackage, NamesItsVersionAndTheLibrariesItsProgramsLinkAndRunsNoScripts)
{
    const Ran control = RunCommand({"dpkg-deb", "--field", Deb().string()});
    ASSERT_EQ(control.status, std::optional<int>(0)) << control.errors;
    const std::pair<const char*, const char*> fields[] = {
        {"Package", "tallyport"},
        {"Version", TALLYPORT_VERSION},
        {"Architecture", ".+"},
        {"Maintainer", ".+ <.+@.+>"},
        {"Section", "net"},
        // Worked out from the binaries: the platform's libraries and the
        // installer's.
        {"Depends", ".*libsdl2-[^,]+,.*"},
        {"Depends", ".*libsqlite3-0 [^,]+,.*"},
        {"Depends", ".*libgcab-1.0-0 [^,]+,.*"},
        {"Depends", ".*python3.*"},
    };
    for (const auto& [field, value] : fields)
        EXPECT_TRUE(
            std::regex_search(control.output, std::regex(std::string("(^|\\n)") + field + ": " + value + "(\\n|$)")))
            << field << " is not " << value << " in\n"
            << control.output;
    EXPECT_EQ(Deb().filename().string().rfind("tallyport_" + kVersion + "_", 0), 0u) << Deb();

    Scratch control_files;
    ASSERT_EQ(RunCommand({"dpkg-deb", "--control", Deb().string(), control_files.path().string()}).status,
              std::optional<int>(0));
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(control_files.path()))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"control", "md5sums"}));
}

// The cabinet the package carries holds the build's four files, without the
// run path that names the folder they were built in (where anyone who could
// make that folder on a user's machine could put libraries for them) and
// without their debugging sections.
TEST_F(UnpackedPackage, CarriesTheCabinetWithoutTheBuildsRunPath)
{
    const ce::installer::CabinetContents cabinet = ce::installer::ReadCabinet(Unpacked().Private() / "Tallyport.cab");
    ASSERT_EQ(cabinet.error, "");
    std::set<std::string> names;
    const std::string build = TALLYPORT_BUILD_FOLDER;
    for (const ce::installer::CabinetFile& file : cabinet.files) {
        names.insert(file.name);
        const std::string bytes(file.data.begin(), file.data.end());
        EXPECT_EQ(bytes.find(build), std::string::npos) << file.name << " names " << build;
        EXPECT_EQ(bytes.find(".debug_info"), std::string::npos) << file.name << " keeps its debugging sections";
    }
    for (const char* name : {"setup.dll", "Tallyport.exe", "Tallyport.dll", "Tallynudge.exe"})
        EXPECT_EQ(names.count(name), 1u) << name;
}

// --- The checks a distribution runs -------------------------------------

TEST_F(UnpackedPackage, LintianFindsNoError)
{
    const Ran lintian = RunCommand({"lintian", "--info", "--pedantic", "--fail-on", "error", Deb().string()}, {}, 280s);
    ASSERT_TRUE(lintian.status.has_value()) << "lintian did not end";
    EXPECT_EQ(*lintian.status, 0) << lintian.output << lintian.errors;
    for (const std::string& line : Lines(lintian.output))
        EXPECT_FALSE(line.starts_with("E: ")) << line;
    // What it says short of an error, for whoever reads the log.
    std::cout << lintian.output;
}

TEST_F(UnpackedPackage, DesktopEntryAndMetainfoValidateClean)
{
    const fs::path entry = Unpacked().root / ("usr/share/applications/" + kAppId + ".desktop");
    const Ran desktop = RunCommand({"desktop-file-validate", entry.string()});
    EXPECT_EQ(desktop.status, std::optional<int>(0)) << desktop.output << desktop.errors;
    EXPECT_EQ(desktop.output + desktop.errors, "");

    const fs::path metainfo = Unpacked().root / ("usr/share/metainfo/" + kAppId + ".metainfo.xml");
    const Ran appstream = RunCommand({"appstreamcli", "validate", "--no-net", "--no-color", metainfo.string()});
    EXPECT_EQ(appstream.status, std::optional<int>(0)) << appstream.output << appstream.errors;
    for (const std::string& line : Lines(appstream.output)) {
        EXPECT_FALSE(line.starts_with("E:")) << line;
        EXPECT_FALSE(line.starts_with("W:")) << line;
        EXPECT_FALSE(line.starts_with("I:")) << line;
    }

    // The entry starts the launcher on the PATH, with the icon the theme
    // holds, and the metainfo names the entry and the README's pictures.
    const std::string text = ReadFile(entry);
    EXPECT_NE(text.find("\nExec=tallyport\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nIcon=" + kAppId + "\n"), std::string::npos) << text;
    const std::string about = ReadFile(metainfo);
    EXPECT_NE(about.find("<launchable type=\"desktop-id\">" + kAppId + ".desktop</launchable>"), std::string::npos);
    for (const char* picture : {"desktop-viewer.png", "today-tcp.png", "tcp.png", "udp.png", "icmp.png"})
        EXPECT_NE(about.find(std::string("/docs/screens/") + picture + "</image>"), std::string::npos) << picture;
}

TEST_F(UnpackedPackage, ManualPagesFormatWithoutWarnings)
{
    for (const char* page : {"tallyport", "ceinstall", "ceinspect", "cereg"}) {
        SCOPED_TRACE(page);
        const fs::path file = Unpacked().root / "usr/share/man/man1" / (std::string(page) + ".1.gz");
        const Ran man =
            RunCommand({"man", "--warnings", "-l", "-Tascii", file.string()}, {{"MANWIDTH", "80"}, {"LC_ALL", "C"}});
        EXPECT_EQ(man.status, std::optional<int>(0)) << man.errors;
        EXPECT_EQ(man.errors, "");
        EXPECT_NE(std::regex_replace(man.output, std::regex(".\b"), "").find("NAME"), std::string::npos);
    }
    const Ran tallyport =
        RunCommand({"man", "-l", "-Tascii", (Unpacked().root / "usr/share/man/man1/tallyport.1.gz").string()},
                   {{"MANWIDTH", "200"}, {"LC_ALL", "C"}});
    // Bold and underlined text is written over itself; how to remove a
    // user's device is said, since removing the package leaves it.
    const std::string text = std::regex_replace(tallyport.output, std::regex(".\b"), "");
    EXPECT_NE(text.find("rm -r ~/.local/share/ce-device"), std::string::npos) << text;
}

// --- The icon -------------------------------------------------------------

std::optional<ce::gdi::DibImage> Picture(const fs::path& file)
{
    const std::string bytes = ReadFile(file);
    return ce::gdi::DecodePng(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::uint8_t Alpha(const ce::gdi::DibImage& image, int x, int y)
{
    return static_cast<std::uint8_t>(image.argb[static_cast<std::size_t>(y * image.width + x)] >> 24);
}

// Each size is the icon's shapes drawn at that size, not a smaller picture
// scaled up: the tile's edge rises from clear to solid within a pixel or two
// at every size (a 16-pixel picture made 256 pixels wide rises over sixteen,
// or in steps sixteen pixels long), and no larger size is the 16-pixel one
// with its pixels made bigger.
TEST_F(UnpackedPackage, EachIconSizeIsTheArtDrawnAtThatSize)
{
    const fs::path theme = Unpacked().root / "usr/share/icons/hicolor";
    auto small = Picture(theme / "16x16/apps" / (kAppId + ".png"));
    ASSERT_TRUE(small);
    for (int size : kIconSizes) {
        SCOPED_TRACE(size);
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        auto image = Picture(theme / folder / "apps" / (kAppId + ".png"));
        ASSERT_TRUE(image);
        ASSERT_EQ(image->width, size);
        ASSERT_EQ(image->height, size);
        ASSERT_TRUE(image->hasAlpha);

        // Along the middle row from the left: clear, at most two pixels of
        // the edge, then solid.
        const int middle = size / 2;
        int x = 0;
        while (x < size && Alpha(*image, x, middle) == 0)
            ++x;
        const int edge = x;
        while (x < size && Alpha(*image, x, middle) != 255)
            ++x;
        EXPECT_LE(x - edge, 2) << "the tile's edge is " << x - edge << " pixels wide";
        EXPECT_LT(x, size / 4) << "the tile is not solid near its edge";
        // The corners are rounded, so the corner pixel is clear.
        EXPECT_EQ(Alpha(*image, 0, 0), 0);

        if (size > 16) {
            int differing = 0;
            for (int y = 0; y < size; ++y)
                for (int column = 0; column < size; ++column)
                    if (image->argb[static_cast<std::size_t>(y * size + column)] !=
                        small->argb[static_cast<std::size_t>((y * 16 / size) * 16 + column * 16 / size)])
                        ++differing;
            EXPECT_GT(differing, size * size / 20) << "the 16-pixel picture, its pixels made bigger";
        }
    }
    const std::string scalable = ReadFile(theme / "scalable/apps" / (kAppId + ".svg"));
    EXPECT_NE(scalable.find("<svg "), std::string::npos);
    EXPECT_NE(scalable.find("viewBox=\"0 0 32 32\""), std::string::npos);
    for (const char* colour : {"#17408b", "#3cc43c", "#ff8c1a"})
        EXPECT_NE(scalable.find(colour), std::string::npos) << colour;
}

// --- The launcher ---------------------------------------------------------

TEST_F(UnpackedPackage, LauncherOptionsAndErrors)
{
    Scratch scratch;
    const fs::path device = scratch.path() / "device";
    const fs::path open = scratch.path() / "open";
    fs::create_directory(open);
    fs::permissions(open, fs::perms::all); // 0777, not sticky: anyone may swap what is in it
    const std::string usage = "Usage: tallyport [--terminal | --headless | --tour FOLDER] [--device FOLDER]\n";
    const std::string tryHelp = "Try 'tallyport --help'.\n";
    struct Case {
        std::vector<std::string> arguments;
        Environment environment;
        int status;
        std::string output; // the start of standard output
        std::string errors; // a pattern for the whole of standard error
    };
    const Case cases[] = {
        {{"--version"}, {}, 0, "tallyport " + kVersion + "\n", ""},
        {{"-V"}, {}, 0, "tallyport " + kVersion + "\n", ""},
        {{"--help"}, {}, 0, usage, ""},
        {{"-h"}, {}, 0, usage, ""},
        {{"--frobnicate"}, {}, 2, "", "tallyport: unknown option '--frobnicate'\n" + tryHelp},
        {{"-x"}, {}, 2, "", "tallyport: unknown option '-x'\n" + tryHelp},
        {{"now"}, {}, 2, "", "tallyport: unexpected argument 'now'\n" + tryHelp},
        {{"--device"}, {}, 2, "", "tallyport: --device needs a folder\n" + tryHelp},
        {{"--device="}, {}, 2, "", "tallyport: --device needs a folder\n" + tryHelp},
        {{"--tour"}, {}, 2, "", "tallyport: --tour needs a folder\n" + tryHelp},
        {{"--terminal", "--headless"},
         {},
         2,
         "",
         "tallyport: choose one of --terminal, --headless and --tour\n" + tryHelp},
        {{"--headless", "--tour", "pictures"},
         {},
         2,
         "",
         "tallyport: choose one of --terminal, --headless and --tour\n" + tryHelp},
        // Its standard input is no terminal here.
        {{"--terminal"},
         {},
         1,
         "",
         "tallyport: --terminal needs a terminal: standard input and output a terminal, TERM set and not dumb\n"},
        {{},
         {{"CE_DISPLAY", "x11"}},
         1,
         "",
         "tallyport: CE_DISPLAY=x11 names no display; use sdl, terminal or headless\n"},
        {{"--headless", "--device", (open / "device").string()},
         {},
         1,
         "",
         "tallyport: refusing the device root " + (open / "device").string() + ": .*" + open.string() + ".*\n"},
        {{"--headless"},
         {{"CE_DEVICE_ROOT", ""}, {"XDG_DATA_HOME", ""}, {"HOME", ""}},
         1,
         "",
         "tallyport: no device root: HOME is not set, nor CE_DEVICE_ROOT or XDG_DATA_HOME, and no --device is given\n"},
    };
    for (const Case& run : cases) {
        std::string shown;
        for (const std::string& word : run.arguments)
            shown += " " + word;
        SCOPED_TRACE("tallyport" + shown);
        std::vector<std::string> command = {Unpacked().Launcher().string()};
        command.insert(command.end(), run.arguments.begin(), run.arguments.end());
        Environment environment = {{"CE_DEVICE_ROOT", device.string()}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};
        environment.insert(environment.end(), run.environment.begin(), run.environment.end());
        const Ran ran = RunCommand(command, environment, 30s);
        EXPECT_EQ(ran.status, std::optional<int>(run.status)) << ran.output << ran.errors;
        EXPECT_EQ(ran.output.substr(0, run.output.size()), run.output);
        EXPECT_TRUE(std::regex_match(ran.errors, std::regex(run.errors))) << ran.errors;
        if (run.status != 0) {
            EXPECT_EQ(ran.output, "");
        }
        // Nothing is made by a start that fails, nor by a question.
        EXPECT_FALSE(fs::exists(device)) << "the device was made";
        EXPECT_TRUE(fs::is_empty(open)) << "something was made in a folder others may write";
    }
}

// Ends a launcher as Ctrl+C does, and waits for it and its programs.
void EndLauncher(Started& launcher, const Tree& tree, const fs::path& device)
{
    kill(-launcher.Pid(), SIGINT);
    EXPECT_TRUE(launcher.WaitEnd(30s).has_value()) << "the launcher did not end on Ctrl+C";
    EXPECT_TRUE(Within(30s, [&] { return tree.Program("ceinspect", {"list"}, device).output.empty(); }))
        << "a program of the device outlived the launcher";
}

TEST_F(UnpackedPackage, HeadlessMakesAPrivateDeviceInstallsThePackageAndShowsTheStrip)
{
    Scratch scratch;
    const fs::path device = scratch.path() / "data" / "ce-device";
    // Started by a link, as from a folder of the user's own on the PATH: the
    // private folder is found from where the launcher lies.
    const fs::path link = scratch.path() / "bin" / "tallyport";
    fs::create_directories(link.parent_path());
    fs::create_symlink(Unpacked().Launcher(), link);
    Started launcher({link.string(), "--headless"}, {{"XDG_DATA_HOME", (scratch.path() / "data").string()},
                                                     {"CE_DEVICE_ROOT", ""},
                                                     {"DISPLAY", ""},
                                                     {"WAYLAND_DISPLAY", ""},
                                                     {"LD_LIBRARY_PATH", ""}});
    const pid_t today = Unpacked().StripShown(device);
    ASSERT_NE(today, 0) << "the strip did not show; the launcher said:\n"
                        << launcher.Output() << launcher.Errors() << ReadFile(device / "programs.log");

    // The strip shows while the installer is still ending; the launcher
    // goes on once it has.
    EXPECT_TRUE(Within(90s, [&] { return launcher.Output().find("runs headless") != std::string::npos; }))
        << launcher.Output() << launcher.Errors();
    EXPECT_EQ(fs::status(device).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_TRUE(fs::exists(device / "Windows" / "Tallyport.exe"));
    EXPECT_EQ(Unpacked().Program("ceinstall", {"--list"}, device).output, "Tallyport\n");
    EXPECT_NE(launcher.Output().find("Installed Tallyport"), std::string::npos) << launcher.Output();
    EXPECT_EQ(Unpacked().Program("cereg", {"get", "HKLM", "Software\\Quorvik\\Tallyport", "Refresh"}, device).output,
              "1000\n");

    // A second start brings the running Today screen forward and ends.
    const Ran second = RunCommand({Unpacked().Launcher().string(), "--headless", "--device", device.string()});
    EXPECT_EQ(second.status, std::optional<int>(0)) << second.errors;
    EXPECT_NE(second.output.find("already runs (process " + std::to_string(today) + ")"), std::string::npos)
        << second.output;

    EndLauncher(launcher, Unpacked(), device);
}

// --- Installed by dpkg: upgrade and removal -------------------------------

// dpkg with a database of its own in a throwaway root: the package's files
// land there, and nowhere else.
class PackageInARoot : public UnpackedPackage {
protected:
    void SetUp() override
    {
        UnpackedPackage::SetUp();
        if (geteuid() != 0)
            GTEST_SKIP() << "dpkg installs files owned as the package says only for the superuser";
        for (const char* folder : {"var/lib/dpkg/info", "var/lib/dpkg/updates", "var/lib/dpkg/triggers"})
            fs::create_directories(installed.root / folder);
        std::ofstream(installed.root / "var/lib/dpkg/status");
        std::ofstream(installed.root / "var/lib/dpkg/available");
    }
    Ran Dpkg(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), {"dpkg", "--root=" + installed.root.string(), "--log=/dev/null",
                                             "--force-depends", "--force-script-chrootless"});
        return RunCommand(arguments);
    }
    // The package's files under the root, outside dpkg's own database.
    std::set<std::string> Files() const
    {
        std::set<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(installed.root))
            if (!entry.is_directory() && !entry.path().string().starts_with((installed.root / "var/lib/dpkg").string()))
                files.insert(fs::relative(entry.path(), installed.root).string());
        return files;
    }
    // The same package as an older build: version 0.9 in its control file
    // and its launcher.
    fs::path OlderBuild()
    {
        const fs::path tree = scratch.path() / "older";
        const fs::path deb = scratch.path() / "tallyport_0.9_older.deb";
        EXPECT_EQ(RunCommand({"dpkg-deb", "--raw-extract", Deb().string(), tree.string()}).status,
                  std::optional<int>(0));
        for (const fs::path& file : {tree / "DEBIAN/control", tree / "usr/bin/tallyport"}) {
            std::string text = ReadFile(file);
            text = std::regex_replace(text, std::regex("\nVersion: " + kVersion + "\n"), "\nVersion: 0.9\n");
            text = std::regex_replace(text, std::regex("\nversion='" + kVersion + "'\n"), "\nversion='0.9'\n");
            std::ofstream(file, std::ios::trunc) << text;
        }
        EXPECT_EQ(RunCommand({"dpkg-deb", "--root-owner-group", "--build", tree.string(), deb.string()}).status,
                  std::optional<int>(0));
        return deb;
    }
    // The installed launcher's start on the device until the strip shows;
    // then it is ended. What it said.
    std::string StartAndEnd(const fs::path& device)
    {
        Started launcher({installed.Launcher().string(), "--headless", "--device", device.string()},
                         {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"LD_LIBRARY_PATH", ""}});
        // It says so once the package is in the device as this build has it.
        EXPECT_TRUE(Within(90s, [&] { return launcher.Output().find("runs headless") != std::string::npos; }))
            << launcher.Output() << launcher.Errors();
        EXPECT_NE(installed.StripShown(device), 0)
            << "the strip did not show; the launcher said:\n"
            << launcher.Output() << launcher.Errors() << ReadFile(device / "programs.log");
        EndLauncher(launcher, installed, device);
        return launcher.Output();
    }

    Scratch scratch;
    Tree installed{scratch.path() / "root"};
};

TEST_F(PackageInARoot, AnUpgradeUpgradesTheDeviceAndKeepsItsSettingsARemovalLeavesTheDevice)
{
    const fs::path device = scratch.path() / "home" / "ce-device";
    const std::string key = "Software\\Quorvik\\Tallyport";
    const fs::path older = OlderBuild();

    ASSERT_EQ(Dpkg({"--install", older.string()}).status, std::optional<int>(0));
    const std::string first = StartAndEnd(device);
    EXPECT_NE(first.find("Installed Tallyport"), std::string::npos) << first;
    ASSERT_EQ(installed.Program("cereg", {"set", "HKLM", key, "Refresh", "dword", "5000"}, device).status,
              std::optional<int>(0));

    // The newer build replaces the older one; the next start upgrades the
    // device with the device's installer.
    const Ran upgrade = Dpkg({"--install", Deb().string()});
    ASSERT_EQ(upgrade.status, std::optional<int>(0)) << upgrade.output << upgrade.errors;
    EXPECT_NE(upgrade.output.find("over (0.9)"), std::string::npos) << upgrade.output;
    EXPECT_EQ(RunCommand({installed.Launcher().string(), "--version"}).output, "tallyport " + kVersion + "\n");
    const std::string second = StartAndEnd(device);
    EXPECT_NE(second.find("Upgraded Tallyport"), std::string::npos) << second;
    EXPECT_EQ(installed.Program("cereg", {"get", "HKLM", key, "Refresh"}, device).output, "5000\n");
    EXPECT_EQ(ReadFile(device / "tallyport.package").rfind(kVersion + " ", 0), 0u);

    // The same build again installs nothing.
    const std::string third = StartAndEnd(device);
    EXPECT_EQ(third.find("Tallyport:"), std::string::npos) << third;

    // Removal takes every file the package installed, and only those.
    const std::set<std::string> deviceFiles = [&] {
        std::set<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(device))
            files.insert(entry.path().string());
        return files;
    }();
    ASSERT_EQ(Dpkg({"--remove", "tallyport"}).status, std::optional<int>(0));
    const std::set<std::string> left = Files();
    EXPECT_TRUE(left.empty()) << "left behind: " << *left.begin();
    EXPECT_FALSE(fs::exists(installed.root / "usr"));
    std::set<std::string> stillThere;
    for (const auto& entry : fs::recursive_directory_iterator(device))
        stillThere.insert(entry.path().string());
    EXPECT_EQ(stillThere.size(), deviceFiles.size()) << "the removal changed the user's device";
}

} // namespace
