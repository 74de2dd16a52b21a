// The Today screen and the viewer in a real terminal emulator (tmux), driven
// with the terminal's own escape sequences and read from its captured pane:
// in a private network namespace whose sockets the test holds.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include "support/child_processes.h"
#include "support/device_root.h"
#include "viewer_harness.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

fs::path BinaryFolder()
{
    return fs::read_symlink("/proc/self/exe").parent_path();
}

// Runs a program with its arguments (no shell); its standard output. One
// that leaves a daemon behind (tmux's server) is run with `keep` false: the
// daemon would hold the pipe open.
std::string Output(const std::vector<std::string>& argv, int* status = nullptr, bool keep = true)
{
    int ends[2];
    if (pipe(ends) != 0)
        return {};
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(keep ? ends[1] : null, STDOUT_FILENO);
        dup2(null, STDIN_FILENO);
        dup2(null, STDERR_FILENO);
        close(ends[0]);
        close(ends[1]);
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(ends[1]);
    std::string text;
    char buffer[4096];
    ssize_t got;
    while ((got = read(ends[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(got));
    close(ends[0]);
    int result = 0;
    waitpid(pid, &result, 0);
    if (status)
        *status = result;
    return text;
}

// Polls the condition until it holds, within a bound generous enough for a
// loaded machine.
bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds bound = 40s)
{
    auto end = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(100ms);
    }
    return condition();
}

bool HasTmux()
{
    int status = 0;
    Output({"tmux", "-V"}, &status);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A tmux server of its own with one window. The server is the test's own
// child, not a daemon, so that it goes with the test however the test ends
// (and the window's programs with it, as their terminal hangs up); at the
// end the window's programs (the pane's session: the Today screen, the
// viewer it starts, a shell's jobs) are ended first, while the server still
// reaps them.
class Terminal {
public:
    explicit Terminal(const fs::path& folder) : socket_((folder / "tmux.sock").string()) {}
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;
    ~Terminal()
    {
        testing_support::EndSession(pane_, 10s);
        if (server_ > 0)
            Output({"tmux", "-S", socket_, "kill-server"});
        testing_support::EndChild(server_);
    }

    // `options` (tmux's own, as `set-option` takes them, each a list of
    // words) hold from the start, before the window's program runs.
    void Start(int cols, int rows, const std::string& command,
               const std::vector<std::vector<std::string>>& options = {})
    {
        StartServer();
        std::vector<std::string> argv{"tmux", "-S", socket_};
        for (const auto& option : options) {
            argv.push_back("set-option");
            argv.insert(argv.end(), option.begin(), option.end());
            argv.push_back(";");
        }
        argv.insert(argv.end(),
                    {"new-session", "-d", "-x", std::to_string(cols), "-y", std::to_string(rows), "-s", "t", command});
        Output(argv, nullptr, false);
        // The window keeps its size, whatever clients attach.
        Output({"tmux", "-S", socket_, "set-option", "-g", "window-size", "manual"});
        // The pane's first process leads the pane's session.
        const std::string pane = Output({"tmux", "-S", socket_, "display-message", "-p", "-t", "t", "#{pane_pid}"});
        pane_ = static_cast<pid_t>(std::atol(pane.c_str()));
    }
    std::string Pane() { return Output({"tmux", "-S", socket_, "capture-pane", "-p", "-t", "t"}); }
    std::vector<std::string> Lines()
    {
        std::vector<std::string> lines;
        std::istringstream in(Pane());
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    bool Shows(const std::string& text, std::chrono::milliseconds bound = 40s)
    {
        return Eventually([&] { return Pane().find(text) != std::string::npos; }, bound);
    }
    void Send(const std::string& bytes) { Output({"tmux", "-S", socket_, "send-keys", "-t", "t", "-l", bytes}); }
    // A key by tmux's name for it (C-Tab), as tmux sends it to the window.
    void Press(const std::string& key) { Output({"tmux", "-S", socket_, "send-keys", "-t", "t", key}); }
    void Type(const std::string& line)
    {
        Send(line);
        Output({"tmux", "-S", socket_, "send-keys", "-t", "t", "Enter"});
    }
    void Resize(int cols, int rows)
    {
        Output({"tmux", "-S", socket_, "resize-window", "-t", "t", "-x", std::to_string(cols), "-y",
                std::to_string(rows)});
    }
    // Where a text shows: its column and row, from 0.
    std::optional<std::pair<int, int>> Find(const std::string& text)
    {
        auto lines = Lines();
        for (std::size_t row = 0; row < lines.size(); ++row)
            if (auto at = lines[row].find(text); at != std::string::npos) {
                // Columns count characters: the blocks before take three bytes.
                int col = 0;
                for (std::size_t i = 0; i < at; ++i)
                    col += (static_cast<unsigned char>(lines[row][i]) & 0xC0) != 0x80;
                return std::pair{col, static_cast<int>(row)};
            }
        return std::nullopt;
    }
    void Click(int col, int row)
    {
        const std::string at = std::to_string(col + 1) + ";" + std::to_string(row + 1);
        Send("\x1b[<0;" + at + "M");
        Send("\x1b[<0;" + at + "m");
    }
    void WheelDown(int col, int row)
    {
        Send("\x1b[<65;" + std::to_string(col + 1) + ";" + std::to_string(row + 1) + "M");
    }

    // One of tmux's format variables for the pane: #{alternate_on}, ...
    std::string Flag(const std::string& name)
    {
        std::string value = Output({"tmux", "-S", socket_, "display-message", "-p", "-t", "t", "#{" + name + "}"});
        while (!value.empty() && value.back() == '\n')
            value.pop_back();
        return value;
    }
    // The terminal device of the pane, as its programs open it.
    std::string Tty() { return Flag("pane_tty"); }

    pid_t Server() const { return server_; }
    pid_t PaneSession() const { return pane_; }

private:
    // Waits (bounded) for the server's socket, so that no client starts a
    // daemon server of its own in the meantime.
    void StartServer()
    {
        const pid_t test = getpid();
        server_ = fork();
        if (server_ == 0) {
            testing_support::EndWithTest(test);
            int null = open("/dev/null", O_RDWR);
            dup2(null, STDIN_FILENO);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            execlp("tmux", "tmux", "-D", "-S", socket_.c_str(), "-f", "/dev/null", static_cast<char*>(nullptr));
            _exit(127);
        }
        bool ended = false;
        Eventually(
            [&] {
                ended = ended || waitpid(server_, nullptr, WNOHANG) == server_;
                return ended || fs::exists(socket_);
            },
            20s);
        if (ended)
            server_ = -1;
    }

    std::string socket_;
    pid_t server_ = -1;
    pid_t pane_ = -1;
};

// The pid of the device's program by name, as the inspector lists it.
pid_t ProgramPid(const std::string& name)
{
    std::istringstream in(Output({(BinaryFolder() / "ceinspect").string(), "list"}));
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        long pid = 0;
        std::string program;
        if (fields >> pid >> program && program == name)
            return static_cast<pid_t>(pid);
    }
    return 0;
}

// The TCP page's two counts on the strip's line: the numbers behind
// "Listen:" and "Connect:", whatever blocks or spaces stand between.
std::optional<std::pair<long, long>> StripCounts(const std::vector<std::string>& lines)
{
    auto numberAfter = [](const std::string& line, const std::string& caption) -> std::optional<long> {
        auto at = line.find(caption);
        if (at == std::string::npos)
            return std::nullopt;
        at += caption.size();
        // Skips what stands between the caption and its number: spaces and
        // the half blocks' UTF-8 bytes, but no digit.
        while (at < line.size() && !std::isdigit(static_cast<unsigned char>(line[at])) &&
               (line[at] == ' ' || (static_cast<unsigned char>(line[at]) & 0x80) != 0))
            ++at;
        std::size_t end = at;
        while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end])))
            ++end;
        if (end == at)
            return std::nullopt;
        return std::stol(line.substr(at, end - at));
    };
    for (const std::string& line : lines) {
        auto listen = numberAfter(line, "Listen:");
        auto connect = numberAfter(line, "Connect:");
        if (listen && connect)
            return std::pair{*listen, *connect};
    }
    return std::nullopt;
}

class TerminalDevice : public viewer_test::ViewerTest {
protected:
    void SetUp() override
    {
        if (!HasTmux())
            GTEST_SKIP() << "no tmux (scripts/setup installs it)";
        viewer_test::ViewerTest::SetUp();
        if (IsSkipped())
            return;
        fs::path windows = root.path() / "Windows";
        fs::create_directories(windows);
        fs::copy_file(BinaryFolder() / "today.exe", windows / "today.exe");
        int status = 0;
        Output({(BinaryFolder() / "ceinstall").string(), (BinaryFolder() / "Tallyport.cab").string()}, &status);
        ASSERT_EQ(status, 0) << "the package did not install";
    }

    // The Today screen in the terminal, its output in a log; in a UTF-8
    // locale, whatever the test's own, unless told another.
    std::string TodayCommand(const std::string& locale = "C.UTF-8") const
    {
        return "env -u DISPLAY -u WAYLAND_DISPLAY CE_DISPLAY=terminal TERM=xterm-256color COLORTERM=truecolor LC_ALL=" +
               locale + " " + (root.path() / "Windows" / "today.exe").string() + " >>" +
               (root.path() / "today.log").string() + " 2>&1";
    }

    viewer_test::Endpoints endpoints;
    Terminal terminal{root.path()};
};

TEST_F(TerminalDevice, TheStripOpensTheViewerWhoseEndGivesTheTerminalBack)
{
    // One listener and, beyond it, more connections than the list shows.
    int listener = endpoints.Listen(7001);
    for (int i = 0; i < 24; ++i) {
        endpoints.Connect(7001, 7100 + i);
        endpoints.Accept(listener);
    }
    terminal.Start(80, 24, TodayCommand());
    ASSERT_TRUE(terminal.Shows("Tap here to set owner information")) << terminal.Pane();
    // The strip's counts: the listener, and both ends of each connection,
    // each read from the strip's own line behind its caption.
    ASSERT_TRUE(Eventually([&] { return StripCounts(terminal.Lines()) == std::pair{1L, 48L}; })) << terminal.Pane();
    auto strip = terminal.Find("Listen:");
    ASSERT_TRUE(strip);
    terminal.Click(strip->first, strip->second);
    ASSERT_TRUE(terminal.Shows("TCP/IP Status")) << terminal.Pane();
    // The viewer's rows, as ss lists them: the remote end and port of each
    // connection, its texts apart on one line.
    ASSERT_TRUE(Eventually([&] {
        for (const std::string& line : terminal.Lines())
            if (line.find("127.0.0.1 ") != std::string::npos && line.find(" 7100 ") != std::string::npos &&
                line.find(" localhost") != std::string::npos)
                return true;
        return false;
    })) << terminal.Pane();

    // The wheel over the list scrolls it: its first row changes.
    auto first = terminal.Find("127.0.0.1");
    ASSERT_TRUE(first);
    const std::string before = terminal.Lines()[static_cast<std::size_t>(first->second)];
    for (int turn = 0; turn < 4; ++turn)
        terminal.WheelDown(first->first, first->second);
    EXPECT_TRUE(Eventually([&] {
        auto lines = terminal.Lines();
        return lines.size() > static_cast<std::size_t>(first->second) &&
               lines[static_cast<std::size_t>(first->second)] != before;
    })) << terminal.Pane();

    pid_t viewer = ProgramPid("Tallyport.exe");
    ASSERT_GT(viewer, 0);
    kill(viewer, SIGTERM);
    EXPECT_TRUE(terminal.Shows("Tap here to set owner information")) << terminal.Pane();
    EXPECT_TRUE(Eventually([&] { return terminal.Pane().find("TCP/IP Status") == std::string::npos; }));

    // A resize draws the screen anew at the new size: 40 rows, the menu
    // bar near the bottom, the picture 60 columns wide.
    terminal.Resize(120, 40);
    EXPECT_TRUE(Eventually([&] {
        auto lines = terminal.Lines();
        if (lines.size() < 39)
            return false;
        bool bar = false;
        for (std::size_t row = lines.size() - 3; row < lines.size(); ++row)
            bar = bar || lines[row].find("Settings") != std::string::npos;
        // Columns count characters, not their UTF-8 bytes; a line's
        // trailing spaces are not captured.
        int widest = 0;
        for (const std::string& line : lines) {
            int cols = 0;
            for (char c : line)
                cols += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
            widest = std::max(widest, cols);
        }
        return bar && widest == 60;
    })) << terminal.Pane();
}

// The viewer, opened from the strip of the Today screen in the terminal.
void OpenViewer(Terminal& terminal)
{
    ASSERT_TRUE(terminal.Shows("Tap here to set owner information")) << terminal.Pane();
    std::optional<std::pair<int, int>> strip;
    ASSERT_TRUE(Eventually([&] { return (strip = terminal.Find("Listen:")).has_value(); })) << terminal.Pane();
    terminal.Click(strip->first, strip->second);
    ASSERT_TRUE(terminal.Shows("TCP/IP Status")) << terminal.Pane();
}

TEST_F(TerminalDevice, TheTodayScreenDrawsNothingIntoTheViewerItHandsTheTerminalTo)
{
    int listener = endpoints.Listen(7001);
    endpoints.Connect(7001, 7100);
    endpoints.Accept(listener);
    terminal.Start(80, 24, TodayCommand());
    // Taps and back again, while the strip keeps turning its pages: each
    // time, the viewer's screen holds none of the strip's texts, and the
    // Today screen given the terminal back shows its whole screen again
    // (OpenViewer waits for its texts). The viewer ends by SIGTERM, and in
    // every other round by its own close box, at the navigation bar's right.
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        OpenViewer(terminal);
        // Once the list shows its row, the viewer has drawn past its first
        // frame; whatever the strip left would still be there.
        ASSERT_TRUE(terminal.Shows("7100")) << terminal.Pane();
        const std::string pane = terminal.Pane();
        for (const char* strip : {"Listen:", "Connect:", "Tap here"})
            EXPECT_EQ(pane.find(strip), std::string::npos) << strip << "\n" << pane;
        pid_t viewer = ProgramPid("Tallyport.exe");
        ASSERT_GT(viewer, 0);
        if (round % 2 == 0) {
            kill(viewer, SIGTERM);
        } else {
            // Columns count characters: the close box's blocks take three bytes each.
            const std::string bar = terminal.Lines().front();
            int cols = 0;
            for (char c : bar)
                cols += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
            terminal.Click(cols - 3, 0);
        }
        ASSERT_TRUE(Eventually([&] { return ProgramPid("Tallyport.exe") == 0; })) << terminal.Pane();
    }
    EXPECT_TRUE(terminal.Shows("Tap here to set owner information")) << terminal.Pane();
}

// A program that drew in the terminal while the Today screen was stopped,
// and ended before it went on: the Today screen never saw it, yet the
// picture it drew is gone, and the Today screen draws the whole screen again.
TEST_F(TerminalDevice, TheTodayScreenRedrawsWholeAfterAProgramItNeverSaw)
{
    terminal.Start(80, 24, TodayCommand());
    ASSERT_TRUE(terminal.Shows("Tap here to set owner information")) << terminal.Pane();
    const pid_t today = ProgramPid("today.exe");
    ASSERT_GT(today, 0);
    kill(today, SIGSTOP);
    ASSERT_TRUE(Eventually([&] { return testing_support::Stopped(today); }));

    // The viewer in the same terminal, by its name, from outside the pane.
    const std::string tty = terminal.Tty();
    const fs::path viewerProgram = root.path() / "Windows" / "Tallyport.exe";
    const std::string log = (root.path() / "viewer.log").string();
    const pid_t test = getpid();
    const pid_t viewer = fork();
    ASSERT_GE(viewer, 0);
    if (viewer == 0) {
        testing_support::EndWithTest(test);
        setsid();
        int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
        setenv("CE_DISPLAY", "terminal", 1);
        setenv("CE_TERMINAL", tty.c_str(), 1);
        setenv("TERM", "xterm-256color", 1);
        setenv("COLORTERM", "truecolor", 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        execl(viewerProgram.c_str(), viewerProgram.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    EXPECT_TRUE(terminal.Shows("TCP/IP Status")) << terminal.Pane();
    EXPECT_TRUE(testing_support::EndChild(viewer));
    ASSERT_TRUE(Eventually([&] { return terminal.Pane().find("TCP/IP Status") == std::string::npos; }))
        << terminal.Pane();

    kill(today, SIGCONT);
    EXPECT_TRUE(terminal.Shows("Tap here to set owner information")) << terminal.Pane();
    EXPECT_NE(terminal.Lines().front().find("Today"), std::string::npos) << terminal.Pane();
}

TEST_F(TerminalDevice, ATerminalTooSmallForTheTextsSaysWhatSizeItNeeds)
{
    terminal.Start(40, 12, TodayCommand());
    ASSERT_TRUE(terminal.Shows("This screen needs at least")) << terminal.Pane();
    const std::string pane = terminal.Pane();
    EXPECT_NE(pane.find("(now 40\u00d712)"), std::string::npos) << pane;
    EXPECT_EQ(pane.find("Tap here"), std::string::npos) << pane;
    terminal.Resize(80, 24);
    EXPECT_TRUE(terminal.Shows("Tap here to set owner information")) << terminal.Pane();
    EXPECT_EQ(terminal.Pane().find("needs at least"), std::string::npos) << terminal.Pane();
}

TEST_F(TerminalDevice, CtrlTabStepsTheViewersPagesWithExtendedKeys)
{
    // tmux forwards keys with modifiers in xterm's extended forms to a
    // program that asks for them.
    terminal.Start(80, 24, TodayCommand(), {{"-s", "extended-keys", "on"}});
    OpenViewer(terminal);
    terminal.Press("C-Tab");
    EXPECT_TRUE(terminal.Shows("UDP Status")) << terminal.Pane();
    terminal.Press("C-S-Tab");
    EXPECT_TRUE(terminal.Shows("TCP/IP Status")) << terminal.Pane();
    // The same keys as other terminals send them: CSI u and modifyOtherKeys.
    terminal.Send("\x1b[9;6u");
    EXPECT_TRUE(terminal.Shows("ICMP Status")) << terminal.Pane();
    terminal.Send("\x1b[27;5;9~");
    EXPECT_TRUE(terminal.Shows("TCP/IP Status")) << terminal.Pane();
}

TEST_F(TerminalDevice, WhatAProgramStartedFromTheShellPrintsStaysOutOfItsPicture)
{
    int listener = endpoints.Listen(7001);
    endpoints.Connect(7001, 7100);
    endpoints.Accept(listener);
    // Standard output and error the terminal itself, as a shell leaves them.
    std::string command = TodayCommand();
    command.erase(command.find(" >>"));
    terminal.Start(80, 24, command);
    OpenViewer(terminal);
    // The list is filled (and its table printed) once it shows a row.
    ASSERT_TRUE(terminal.Shows("7100")) << terminal.Pane();
    const std::string pane = terminal.Pane();
    EXPECT_EQ(pane.find("TCP TABLE"), std::string::npos) << pane;
    EXPECT_NE(terminal.Lines().front().find("Quorvik Tallyport"), std::string::npos) << pane;
}

TEST_F(TerminalDevice, AHighlightedRowAndTheHeaderCopyWithSpaces)
{
    int listener = endpoints.Listen(7001);
    endpoints.Connect(7001, 7100);
    endpoints.Accept(listener);
    terminal.Start(80, 24, TodayCommand());
    OpenViewer(terminal);
    ASSERT_TRUE(terminal.Shows("7100")) << terminal.Pane();
    auto row = terminal.Find("7100");
    ASSERT_TRUE(row);
    // A tap selects the row and opens its menu, which Escape closes; the
    // row stays highlighted.
    terminal.Click(row->first, row->second);
    ASSERT_TRUE(terminal.Shows("Disconnect")) << terminal.Pane();
    terminal.Send("\x1b");
    ASSERT_TRUE(Eventually([&] { return terminal.Pane().find("Disconnect") == std::string::npos; })) << terminal.Pane();
    // What stands between two texts of a line (the highlighted row, the
    // list's header) copies as spaces.
    auto between = [&](const std::string& from, const std::string& to) {
        for (const std::string& line : terminal.Lines()) {
            auto left = line.find(from);
            auto right = left == std::string::npos ? left : line.find(to, left + from.size());
            if (right != std::string::npos)
                return line.substr(left + from.size(), right - left - from.size());
        }
        return std::string("(not found)");
    };
    EXPECT_TRUE(Eventually([&] {
        const std::string gap = between("127.0.0.1", "7100");
        return !gap.empty() && gap.find_first_not_of(' ') == std::string::npos;
    })) << terminal.Pane();
    const std::string header = between("Rem Address", "Rem Port");
    EXPECT_TRUE(!header.empty() && header.find_first_not_of(' ') == std::string::npos) << terminal.Pane();
}

TEST_F(TerminalDevice, AClickInTheOldMouseFormsIsATap)
{
    struct Form {
        const char* name;
        std::string (*click)(int col, int row);
    } forms[] = {
        {"X10",
         [](int col, int row) {
             const std::string at{static_cast<char>(32 + col + 1), static_cast<char>(32 + row + 1)};
             return "\x1b[M " + at + "\x1b[M#" + at;
         }},
        {"urxvt",
         [](int col, int row) {
             const std::string at = ";" + std::to_string(col + 1) + ";" + std::to_string(row + 1) + "M";
             return "\x1b[32" + at + "\x1b[35" + at;
         }},
    };
    terminal.Start(80, 24, TodayCommand());
    ASSERT_TRUE(terminal.Shows("Tap here to set owner information")) << terminal.Pane();
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        std::optional<std::pair<int, int>> strip;
        ASSERT_TRUE(Eventually([&] { return (strip = terminal.Find("Listen:")).has_value(); })) << terminal.Pane();
        terminal.Send(form.click(strip->first, strip->second));
        ASSERT_TRUE(terminal.Shows("TCP/IP Status")) << terminal.Pane();
        pid_t viewer = ProgramPid("Tallyport.exe");
        ASSERT_GT(viewer, 0);
        kill(viewer, SIGTERM);
        ASSERT_TRUE(Eventually([&] { return terminal.Pane().find("TCP/IP Status") == std::string::npos; }));
    }
}

TEST_F(TerminalDevice, TheCLocaleGetsAnAsciiPicture)
{
    terminal.Start(80, 24, TodayCommand("C"));
    ASSERT_TRUE(terminal.Shows("Tap here to set owner information")) << terminal.Pane();
    ASSERT_TRUE(terminal.Shows("Listen:")) << terminal.Pane();
    const std::string pane = terminal.Pane();
    for (char c : pane)
        ASSERT_EQ(static_cast<unsigned char>(c) & 0x80, 0) << pane;
}

TEST_F(TerminalDevice, CheckBoxesShowTheirStateAsText)
{
    terminal.Start(80, 24, TodayCommand());
    ASSERT_TRUE(terminal.Shows("Tap here to set owner information")) << terminal.Pane();
    terminal.Send("\x1b[21~");
    ASSERT_TRUE(terminal.Shows("Select items to display")) << terminal.Pane();
    // The item's check box at 80 by 24, ticked and then not: a tap on it
    // turns it off.
    ASSERT_TRUE(terminal.Shows("[x] Tallyport")) << terminal.Pane();
    auto box = terminal.Find("[x]");
    ASSERT_TRUE(box);
    terminal.Click(box->first + 1, box->second);
    EXPECT_TRUE(terminal.Shows("[ ] Tallyport")) << terminal.Pane();
    EXPECT_EQ(terminal.Pane().find("[x]"), std::string::npos) << terminal.Pane();
}

// The stored refresh period of the options, when there is one.
std::optional<DWORD> StoredRefresh()
{
    HKEY key;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Software\\Quorvik\\Tallyport", 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD value = 0, size = sizeof value, type = 0;
    LONG status = RegQueryValueEx(key, u"Refresh", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_DWORD)
        return std::nullopt;
    return value;
}

TEST_F(TerminalDevice, TheOptionsAreFilledFromTheKeyboardAlone)
{
    terminal.Start(80, 24, TodayCommand());
    ASSERT_TRUE(terminal.Shows("Tap here to set owner information")) << terminal.Pane();
    // F10 presses the menu bar's Settings; Tab reaches Options..., which
    // Space presses.
    terminal.Send("\x1b[21~");
    ASSERT_TRUE(terminal.Shows("Select items to display")) << terminal.Pane();
    terminal.Send("\t");
    terminal.Send(" ");
    ASSERT_TRUE(terminal.Shows("Refresh Rate (ms)")) << terminal.Pane();
    // Tab goes round the dialog's fields; digits show only once the refresh
    // field has the focus, and replace what it held.
    bool typed = false;
    for (int field = 0; field < 8 && !typed; ++field) {
        terminal.Send("\t");
        terminal.Send("2500");
        typed = terminal.Shows("2500", 3s);
    }
    ASSERT_TRUE(typed) << terminal.Pane();
    terminal.Send("\r");
    EXPECT_TRUE(Eventually([] { return StoredRefresh() == DWORD{2500}; })) << terminal.Pane();
    EXPECT_TRUE(terminal.Shows("Select items to display")) << terminal.Pane();
}

// The terminal as the shell had it: its settings and its screen. Without an
// alternate screen (tmux's alternate-screen off, as GNU screen is by
// default) what the shell showed before is gone, and so is the picture.
void EndsWithTheTerminalAsItWas(Terminal& terminal, const fs::path& folder, const std::string& today, int signal,
                                bool alternate = true)
{
    std::vector<std::vector<std::string>> options;
    if (!alternate)
        options.push_back({"-wg", "alternate-screen", "off"});
    terminal.Start(80, 24, "env PS1='$ ' bash --norc --noprofile", options);
    const std::string before = (folder / "before").string(), after = (folder / "after").string();
    terminal.Type("stty -a >" + before + "; echo MARK-$((6 * 7))");
    ASSERT_TRUE(terminal.Shows("MARK-42")) << terminal.Pane();
    terminal.Type(today + "; stty -a >" + after + "; echo ENDED-$((6 * 7))");
    ASSERT_TRUE(terminal.Shows("Tap here to set owner information")) << terminal.Pane();
    pid_t program = 0;
    ASSERT_TRUE(Eventually([&] { return (program = ProgramPid("today.exe")) > 0; }));
    kill(program, signal);
    ASSERT_TRUE(terminal.Shows("ENDED-42")) << terminal.Pane();
    auto read = [](const std::string& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_FALSE(read(before).empty());
    EXPECT_EQ(read(before), read(after));
    // The shell's screen is back, with what it showed before.
    const std::string pane = terminal.Pane();
    if (alternate) {
        EXPECT_NE(pane.find("MARK-42"), std::string::npos) << pane;
    }
    EXPECT_EQ(pane.find("Tap here"), std::string::npos) << pane;
    EXPECT_EQ(pane.find("\u2580"), std::string::npos) << pane;
}

// The run command in a shell, as a user starts it: the Today screen and the
// viewer in a session of their own, which hears of the terminal's resize
// from the command. Killed with SIGKILL, the command can give nothing back:
// its programs do, and end, and the shell has its terminal again.
TEST_F(TerminalDevice, TheRunCommandKilledLeavesTheTerminalToTheShell)
{
    int listener = endpoints.Listen(7001);
    endpoints.Connect(7001, 7100);
    endpoints.Accept(listener);
    terminal.Start(80, 24, "env PS1='$ ' bash --norc --noprofile");
    const std::string before = (root.path() / "before").string(), after = (root.path() / "after").string();
    const std::string pidFile = (root.path() / "run-command.pid").string();
    terminal.Type("stty -a >" + before + "; echo MARK-$((6 * 7))");
    ASSERT_TRUE(terminal.Shows("MARK-42")) << terminal.Pane();
    const std::string build = BinaryFolder().parent_path().string();
    const std::string script = std::string(TALLYPORT_SOURCE_DIR) + "/scripts/run-device";
    terminal.Type("env -u DISPLAY -u WAYLAND_DISPLAY BUILD_DIR=" + build +
                  " CE_DISPLAY=terminal TERM=xterm-256color COLORTERM=truecolor LC_ALL=C.UTF-8 bash -c 'echo $$ >" +
                  pidFile + "; exec " + script + "'; stty -a >" + after + "; echo ENDED-$((6 * 7))");
    // The command installs the package again: its refresh tool makes the
    // Today screen make its item anew, and a tap before that would reach
    // the item that goes.
    const fs::path windows = root.path() / "Windows";
    const fs::path log = root.path() / "programs.log";
    ASSERT_TRUE(Eventually([&] {
        std::ifstream file(log);
        const std::string text(std::istreambuf_iterator<char>(file), {});
        return text.find("Tallyport: 3 files") != std::string::npos &&
               testing_support::ProcessesRunning(windows / "Tallynudge.exe").empty();
    })) << "the run command did not install the package";
    ASSERT_NO_FATAL_FAILURE(OpenViewer(terminal));
    ASSERT_TRUE(terminal.Shows("7100")) << terminal.Pane();

    // The terminal's resize reaches the viewer through the run command: the
    // screen drawn anew at 40 rows, the viewer's menu bar near the bottom.
    terminal.Resize(100, 40);
    EXPECT_TRUE(Eventually([&] {
        auto lines = terminal.Lines();
        if (lines.size() < 39)
            return false;
        for (std::size_t row = lines.size() - 3; row < lines.size(); ++row)
            if (lines[row].find("Help") != std::string::npos)
                return true;
        return false;
    })) << terminal.Pane();

    std::ifstream in(pidFile);
    pid_t command = 0;
    ASSERT_TRUE(in >> command) << "the run command wrote no pid";
    ASSERT_EQ(kill(command, SIGKILL), 0);
    ASSERT_TRUE(terminal.Shows("ENDED-42")) << terminal.Pane();
    // The shell reads what is typed now, and no program of the device runs.
    terminal.Type("echo TYPED-$((6 * 7))");
    EXPECT_TRUE(terminal.Shows("TYPED-42")) << terminal.Pane();
    EXPECT_TRUE(Eventually([&] {
        return testing_support::ProcessesRunning(windows / "today.exe").empty() &&
               testing_support::ProcessesRunning(windows / "Tallyport.exe").empty();
    })) << "a program of the device outlived its run command";
    // As on a normal end: the shell's screen, the settings it had, no mouse
    // reports, the cursor shown.
    EXPECT_EQ(terminal.Flag("alternate_on"), "0");
    EXPECT_EQ(terminal.Flag("mouse_any_flag"), "0");
    EXPECT_EQ(terminal.Flag("mouse_sgr_flag"), "0");
    EXPECT_EQ(terminal.Flag("cursor_flag"), "1");
    // The settings, past the first line's size, which the resize changed.
    auto read = [](const std::string& path) {
        std::ifstream file(path);
        std::string text(std::istreambuf_iterator<char>(file), {});
        return text.substr(std::min(text.size(), text.find('\n') + 1));
    };
    EXPECT_FALSE(read(before).empty());
    EXPECT_EQ(read(before), read(after));
    const std::string pane = terminal.Pane();
    EXPECT_NE(pane.find("MARK-42"), std::string::npos) << pane;
    EXPECT_EQ(pane.find("TCP/IP Status"), std::string::npos) << pane;
}

TEST_F(TerminalDevice, SigtermLeavesTheTerminalAsItWas)
{
    EndsWithTheTerminalAsItWas(terminal, root.path(), TodayCommand(), SIGTERM);
}

TEST_F(TerminalDevice, SighupLeavesTheTerminalAsItWas)
{
    EndsWithTheTerminalAsItWas(terminal, root.path(), TodayCommand(), SIGHUP);
}

TEST_F(TerminalDevice, WithoutAnAlternateScreenThePictureIsClearedAtTheEnd)
{
    EndsWithTheTerminalAsItWas(terminal, root.path(), TodayCommand(), SIGTERM, false);
}

// A test that dies takes its terminal along: the tmux server, and with it
// the Today screen in the window, so that nothing it started runs on.
TEST_F(TerminalDevice, TheTerminalAndItsProgramsEndWhenTheirTestDies)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const pid_t test = fork();
    ASSERT_GE(test, 0);
    if (test == 0) {
        close(ends[0]);
        fs::create_directories(root.path() / "dying");
        auto* dying = new Terminal(root.path() / "dying"); // never destroyed: the test is killed
        dying->Start(80, 24, TodayCommand());
        const pid_t started[2] = {dying->Server(), dying->PaneSession()};
        if (!dying->Shows("Tap here to set owner information") ||
            write(ends[1], started, sizeof started) != sizeof started)
            _exit(1);
        raise(SIGKILL);
    }
    close(ends[1]);
    pid_t started[2] = {-1, -1};
    const bool told = read(ends[0], started, sizeof started) == sizeof started;
    close(ends[0]);
    waitpid(test, nullptr, 0);
    ASSERT_TRUE(told) << "the Today screen did not show in the dying test's terminal";
    const auto [server, pane] = started;

    const bool serverEnded = Eventually([&] { return !testing_support::Running(server); }, 10s);
    const bool programsEnded = Eventually([&] { return testing_support::SessionMembers(pane).empty(); }, 10s);
    // Whatever outlived its test is ended here, so that a failure leaves nothing either.
    testing_support::EndSession(pane);
    if (testing_support::Running(server))
        kill(server, SIGKILL);
    EXPECT_TRUE(serverEnded) << "the tmux server outlived its test";
    EXPECT_TRUE(programsEnded) << "the window's programs outlived their test";
}

} // namespace
