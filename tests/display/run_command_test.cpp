// The run command on a desktop, as a user meets it: the programs' output
// goes to a log in the device, a second run brings the running Today screen
// forward, and Ctrl+C, or the desktop going away, ends every program the
// Today screen started.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "desktop.h"
#include "session/inspector.h"
#include "support/device_root.h"
#include "support/read_file.h"

namespace {

namespace fs = std::filesystem;
using display_test::Eventually;
using namespace std::chrono_literals;

using testing_support::ReadFile;

// Whether the process lives (a zombie no longer counts).
bool Running(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return false;
    auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

// scripts/run-device on this build, in a process group of its own as a
// terminal starts a command, its output in a file.
class RunCommand : public display_test::ChildProcess {
public:
    RunCommand(const std::string& display, const fs::path& output)
        : ChildProcess(
              [&] {
                  fs::path build = fs::read_symlink("/proc/self/exe").parent_path().parent_path();
                  int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                  dup2(out, STDOUT_FILENO);
                  dup2(out, STDERR_FILENO);
                  signal(SIGINT, SIG_DFL);
                  signal(SIGTERM, SIG_DFL);
                  setenv("DISPLAY", display.c_str(), 1);
                  setenv("BUILD_DIR", build.c_str(), 1);
                  setenv("CE_DISPLAY_SCALE", "2", 1);
                  unsetenv("CE_DISPLAY");
                  std::string script = std::string(TALLYPORT_SOURCE_DIR) + "/scripts/run-device";
                  execl("/bin/bash", "bash", script.c_str(), static_cast<char*>(nullptr));
              },
              true)
    {}
    std::optional<int> WaitEnd(std::chrono::milliseconds bound = 20s) { return ChildProcess::WaitEnd(bound); }
};

// The command started on a desktop of its own, the viewer opened from the
// strip; its output in a file beside the device.
class RunCommandOnADesktop : public testing::Test {
protected:
    void SetUp() override
    {
        if (desktop.Failure())
            GTEST_SKIP() << "no virtual desktop: " << *desktop.Failure();
        run = std::make_unique<RunCommand>(desktop.Display(), output);
        ASSERT_NO_FATAL_FAILURE(OpenTheViewer());
    }

    // Waits for the Today screen to show the item, taps it, and waits for
    // the viewer it starts.
    void OpenTheViewer()
    {
        ASSERT_TRUE(Eventually(
            [&] {
                for (const auto& process : inspector.Processes())
                    if (process.program == "today.exe")
                        today = process.pid;
                auto report = today ? inspector.Report(today)
                                    : ce::Expected<ce::session::WindowReport>(ce::Failure("no Today screen yet"));
                if (!report)
                    return false;
                for (const auto& window : report->windows)
                    if (window.className == u"Tallyport") {
                        const int x = (window.left + window.right) / 2;
                        const int y = (window.top + window.bottom) / 2;
                        return inspector.Tap(today, x, y).has_value();
                    }
                return false;
            },
            60s))
            << "the Today screen never showed the item; the command said:\n"
            << ReadFile(output);
        ASSERT_TRUE(Eventually([&] {
            for (const auto& process : inspector.Processes())
                if (process.program == "Tallyport.exe")
                    viewer = process.pid;
            return viewer != 0;
        })) << "the tap on the strip started no viewer";
    }

    void TearDown() override
    {
        run.reset();
        std::error_code ignored;
        fs::remove(output, ignored);
    }

    display_test::VirtualDesktop desktop;
    testing_support::TempDeviceRoot device;
    ce::session::Inspector inspector;
    fs::path output = device.path().parent_path() / (device.path().filename().string() + "-run.txt");
    std::unique_ptr<RunCommand> run;
    pid_t today = 0;
    pid_t viewer = 0;
};

TEST_F(RunCommandOnADesktop, LogsTheProgramsBringsItsTodayScreenForwardAndEndsEveryProgramOnCtrlC)
{
    fs::path log = device.path() / "programs.log";
    EXPECT_NE(ReadFile(output).find(log.string()), std::string::npos) << "the command did not say where the log is";
    EXPECT_TRUE(Eventually([&] { return ReadFile(log).find("TCP TABLE") != std::string::npos; }))
        << "the programs' output did not reach the log";

    // A second run brings the running Today screen forward and says so.
    fs::path secondOutput = output.string() + ".second";
    {
        RunCommand second(desktop.Display(), secondOutput);
        auto status = second.WaitEnd();
        ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << ReadFile(secondOutput);
        EXPECT_NE(ReadFile(secondOutput).find("already runs"), std::string::npos) << ReadFile(secondOutput);
    }
    std::error_code ignored;
    fs::remove(secondOutput, ignored);
    EXPECT_TRUE(Running(today)) << "the second run ended the first one's Today screen";

    // Ctrl+C in the terminal: SIGINT to the command's process group.
    kill(-run->Pid(), SIGINT);
    ASSERT_TRUE(run->WaitEnd().has_value()) << "the command did not end on Ctrl+C";
    EXPECT_TRUE(Eventually([&] { return !Running(today) && !Running(viewer); }))
        << "a program of the device outlived the command";
    EXPECT_TRUE(inspector.Processes().empty());
}

// Xlib's answer to a lost server is exit(), which crashed the Today screen in
// its destructors; the screen then started again with nothing to show on and
// kept the command waiting.
TEST_F(RunCommandOnADesktop, EndsEveryProgramWhenTheDesktopGoesAway)
{
    desktop.End();
    ASSERT_TRUE(run->WaitEnd().has_value()) << "the command outlived its desktop; it said:\n" << ReadFile(output);
    EXPECT_TRUE(Eventually([&] { return !Running(today) && !Running(viewer); }))
        << "a program of the device outlived its desktop";
    EXPECT_TRUE(inspector.Processes().empty()) << "a program ended without leaving the session";
    const std::string said = ReadFile(output);
    EXPECT_EQ(said.find("crashed"), std::string::npos) << said;
    EXPECT_NE(said.find("the desktop's display went away"), std::string::npos) << said;
}

} // namespace
