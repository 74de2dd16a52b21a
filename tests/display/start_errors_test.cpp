// What a program says when it cannot show itself as asked, run as a user
// runs it: each row is the environment it starts with and the one line it
// must print on standard error. A program without a usable font or with a
// display that CE_DISPLAY does not name ends with status 1 before it joins
// the desktop session; a bad CE_DISPLAY_SCALE is a warning, and the program
// shows itself at the scale that fits.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/device_root.h"
#include "support/running_program.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::Environment;

fs::path BinaryFolder()
{
    return fs::read_symlink("/proc/self/exe").parent_path();
}

// "@" in a row stands for the test's own folder.
std::string InFolder(std::string text, const fs::path& folder)
{
    for (auto at = text.find('@'); at != std::string::npos; at = text.find('@', at + folder.native().size()))
        text.replace(at, 1, folder.native());
    return text;
}

// fontconfig configurations: none with no fonts at all, and two that find
// the installed fonts but hand out a file that is not there or no font.
void WriteFontConfigurations(const fs::path& folder)
{
    std::ofstream(folder / "empty.conf") << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
    for (const char* file : {"missing.ttf", "notafont.ttf"}) {
        std::ofstream(folder / (std::string(file) + ".conf"))
            << "<?xml version=\"1.0\"?>\n<fontconfig>\n"
            << "  <include ignore_missing=\"no\">/etc/fonts/fonts.conf</include>\n"
            << "  <match target=\"font\"><edit name=\"file\" mode=\"assign\"><string>" << (folder / file).native()
            << "</string></edit></match>\n</fontconfig>\n";
    }
    std::ofstream(folder / "notafont.ttf") << "these are not the bytes of a font\n";
}

enum class Outcome { Ends, RunsOn };

struct StartError {
    const char* what;
    const char* program; // in the build's binary folder
    Environment environment;
    const char* line;
    Outcome outcome;
};

const Environment kSdlInMemory{{"CE_DISPLAY", "sdl"}, {"SDL_VIDEODRIVER", "dummy"}};

Environment With(Environment environment, const char* name, const char* value)
{
    environment.emplace_back(name, value);
    return environment;
}

const StartError kStartErrors[] = {
    {"no font at all",
     "Tallyport.exe",
     {{"FONTCONFIG_FILE", "@/empty.conf"}},
     "fonts: no usable font: fontconfig finds no font (FONTCONFIG_FILE=@/empty.conf); the program cannot draw text",
     Outcome::Ends},
    {"no font at all, the Today screen",
     "today.exe",
     {{"FONTCONFIG_FILE", "@/empty.conf"}},
     "fonts: no usable font: fontconfig finds no font (FONTCONFIG_FILE=@/empty.conf); the program cannot draw text",
     Outcome::Ends},
    {"a face that is not there",
     "today.exe",
     {{"FONTCONFIG_FILE", "@/missing.ttf.conf"}},
     "fonts: no usable font: the face @/missing.ttf cannot be loaded: No such file or directory; the program cannot "
     "draw text",
     Outcome::Ends},
    {"a face that is no font",
     "Tallyport.exe",
     {{"FONTCONFIG_FILE", "@/notafont.ttf.conf"}},
     "fonts: no usable font: the face @/notafont.ttf cannot be loaded: unknown file format; the program cannot draw "
     "text",
     Outcome::Ends},
    {"a display misspelt",
     "today.exe",
     {{"CE_DISPLAY", "sld"}},
     "display: CE_DISPLAY=sld names no display; use sdl, terminal or headless",
     Outcome::Ends},
    {"a display in capitals",
     "Tallyport.exe",
     {{"CE_DISPLAY", "Headless"}},
     "display: CE_DISPLAY=Headless names no display; use sdl, terminal or headless",
     Outcome::Ends},
    {"a bad display before a missing font",
     "Tallyport.exe",
     {{"CE_DISPLAY", "x11"}, {"FONTCONFIG_FILE", "@/empty.conf"}},
     "display: CE_DISPLAY=x11 names no display; use sdl, terminal or headless",
     Outcome::Ends},
    {"scale zero", "Tallyport.exe", With(kSdlInMemory, "CE_DISPLAY_SCALE", "0"),
     "display: CE_DISPLAY_SCALE=0 is not a whole number from 1 to 8; the scale that fits the desktop is used",
     Outcome::RunsOn},
    {"scale past the largest", "today.exe", With(kSdlInMemory, "CE_DISPLAY_SCALE", "9"),
     "display: CE_DISPLAY_SCALE=9 is not a whole number from 1 to 8; the scale that fits the desktop is used",
     Outcome::RunsOn},
    {"scale with a unit", "Tallyport.exe", With(kSdlInMemory, "CE_DISPLAY_SCALE", "2x"),
     "display: CE_DISPLAY_SCALE=2x is not a whole number from 1 to 8; the scale that fits the desktop is used",
     Outcome::RunsOn},
    {"scale not a number", "Tallyport.exe", With(kSdlInMemory, "CE_DISPLAY_SCALE", "large"),
     "display: CE_DISPLAY_SCALE=large is not a whole number from 1 to 8; the scale that fits the desktop is used",
     Outcome::RunsOn},
};

TEST(StartErrors, EachCauseIsOneLineAndTheProgramEndsOrRunsOnAsItShould)
{
    testing_support::TempDeviceRoot root;
    const fs::path folder = root.path() / "fonts";
    fs::create_directories(folder);
    WriteFontConfigurations(folder);
    for (const StartError& row : kStartErrors) {
        SCOPED_TRACE(row.what);
        Environment environment;
        for (const auto& [name, value] : row.environment)
            environment.emplace_back(name, InFolder(value, folder));
        const std::string line = InFolder(row.line, folder) + "\n";
        const fs::path program = BinaryFolder() / row.program;
        if (row.outcome == Outcome::Ends) {
            auto run = testing_support::RunToEnd(program, 20s, environment);
            EXPECT_EQ(run.status, std::optional<int>(1));
            EXPECT_EQ(run.errors, line);
        } else {
            testing_support::RunningProgram running(program, testing_support::RunningProgram::StandardError::Kept, {},
                                                    environment);
            EXPECT_TRUE(running.Answers()) << "the program did not run on: " << running.Errors();
            EXPECT_EQ(running.Errors(), line);
        }
    }
}

// Without any of these, the same programs start and say nothing.
TEST(StartErrors, GoodValuesSayNothing)
{
    testing_support::TempDeviceRoot root;
    const Environment environments[] = {
        {{"CE_DISPLAY", "headless"}},
        {{"CE_DISPLAY", ""}},
        With(kSdlInMemory, "CE_DISPLAY_SCALE", "1"),
        With(kSdlInMemory, "CE_DISPLAY_SCALE", "8"),
    };
    for (const Environment& environment : environments) {
        SCOPED_TRACE(environment.back().first + "=" + environment.back().second);
        testing_support::RunningProgram running(BinaryFolder() / "Tallyport.exe",
                                                testing_support::RunningProgram::StandardError::Kept, {}, environment);
        EXPECT_TRUE(running.Answers());
        EXPECT_EQ(running.Errors(), "");
    }
}

// The run command says it too, before it makes or starts anything.
TEST(StartErrors, TheRunCommandRefusesADisplayThatIsNoneBeforeItStartsAnything)
{
    testing_support::TempDeviceRoot root;
    auto run = testing_support::RunToEnd(fs::path(TALLYPORT_SOURCE_DIR) / "scripts" / "run-device", 20s,
                                         {{"CE_DISPLAY", "sld"}, {"BUILD_DIR", BinaryFolder().parent_path()}});
    EXPECT_EQ(run.status, std::optional<int>(1));
    EXPECT_EQ(run.errors, "tallyport: CE_DISPLAY=sld names no display; use sdl, terminal or headless\n");
    EXPECT_FALSE(fs::exists(root.path() / "Windows")) << "the device was made regardless";
}

} // namespace
