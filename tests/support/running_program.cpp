/*
 * Runs a program as a forked child, its output in temporary files, and drives it by pid through
 * the inspector. Construction forks and execs, AwaitAnswer() polls until the inspector gets an
 * answer, taps, keys, text and wheel turns then wait for the program to be idle, and the
 * destructor ends the child and removes its files. A child can be reaped only once, so its status
 * is kept in ended_, which is checked before another reap or a signal. RunToEnd() shares the
 * starting and reaping code but uses no inspector.
 */
#include "support/running_program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "drawing/png_io.h"
#include "support/child_processes.h"
#include "support/read_file.h"

namespace testing_support {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Only makes up a name, such as program-out-4711-0, and creates nothing. The pid keeps test
// processes running side by side apart, the counter the calls within one process.
fs::path TempPath(const char* what)
{
    static std::atomic<int> next{0};
    return fs::temp_directory_path() /
           (std::string("program-") + what + "-" + std::to_string(getpid()) + "-" + std::to_string(next++));
}

// Starts the program headless, unless the environment says otherwise, its
// standard output in `output` (or as `into` says) and, when one is named, its
// standard error in `errors`.
pid_t Start(const fs::path& program, const std::vector<std::string>& arguments, const fs::path& output,
            const fs::path& errors, const Environment& environment = {},
            RunningProgram::Streams into = RunningProgram::Streams::Files)
{
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // Taken before the fork: in the child, getppid() would name another process if the test had
    // already died.
    const pid_t test = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        // A test that dies (a crash, a failed assertion's abort) takes its
        // program along, so that nothing is left holding the run's files.
        EndWithTest(test);
        int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, STDOUT_FILENO);
        if (!errors.empty()) {
            int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(err, STDERR_FILENO);
        }
        if (into == RunningProgram::Streams::OutputToClosedPipe) {
            int ends[2];
            if (pipe(ends) != 0)
                _exit(127);
            // With the read end closed too, no reader is left, so a write to standard output
            // raises SIGPIPE or fails with EPIPE. The output file was still created above and
            // stays empty.
            dup2(ends[1], STDOUT_FILENO);
            close(ends[0]);
            close(ends[1]);
        }
        // Set before the caller's variables, so that a CE_DISPLAY among them wins.
        setenv("CE_DISPLAY", "headless", 1);
        for (const auto& [name, value] : environment)
            setenv(name.c_str(), value.c_str(), 1);
        // Comes after the redirections, so it undoes them as well; the next descriptors the
        // program opens then take the numbers 0 to 2.
        if (into == RunningProgram::Streams::Closed) {
            for (int standard : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
                close(standard);
        }
        execv(program.c_str(), argv.data());
        // Reached only when the exec failed, which the test sees as status 127. Unlike exit(),
        // _exit() neither runs the test's exit handlers nor flushes its copied stdio buffers in
        // the child.
        _exit(127);
    }
    return pid;
}

// Polls every 20 ms. An exit with 3 gives 3, a death by SIGKILL (9) gives 128 + 9 = 137. Nothing
// is returned when the bound passes or when waitpid fails, as it does for a child reaped before,
// so callers must keep the status they get.
std::optional<int> Reap(pid_t pid, std::chrono::milliseconds bound)
{
    auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        int status = 0;
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (done < 0 || std::chrono::steady_clock::now() > deadline)
            return std::nullopt;
        std::this_thread::sleep_for(20ms);
    }
}

} // namespace

RunningProgram::RunningProgram(const fs::path& program, StandardError errors, const std::vector<std::string>& arguments,
                               const Environment& environment, Streams streams)
    : RunningProgram(Unawaited{}, program, errors, arguments, environment, streams)
{
    AwaitAnswer();
}

// An empty errors_ path stands for standard error shared with the test; the destructor and
// Errors() test for it.
RunningProgram::RunningProgram(Unawaited, const fs::path& program, StandardError errors,
                               const std::vector<std::string>& arguments, const Environment& environment,
                               Streams streams)
    : output_(TempPath("out")), errors_(errors == StandardError::Kept ? TempPath("err") : fs::path())
{
    pid_ = Start(program, arguments, output_, errors_, environment, streams);
}

bool RunningProgram::AwaitAnswer(std::chrono::milliseconds bound)
{
    if (pid_ < 0)
        return false;
    // One that ended never answers.
    auto deadline = std::chrono::steady_clock::now() + bound;
    while (!(answers_ = static_cast<bool>(inspector_.WaitIdle(pid_))) && std::chrono::steady_clock::now() < deadline) {
        // Looking for an end here avoids waiting out the bound for a program that crashed at its
        // start. The status is stored for WaitExit(), which could not reap it again.
        if (ended_ || (ended_ = Reap(pid_, 0ms)))
            break;
        std::this_thread::sleep_for(50ms);
    }
    return answers_;
}

// A failed fork leaves pid_ at -1, which kill() would take as every process it may signal, and the
// pid of a reaped child may already belong to another; neither gets as far as EndChild().
RunningProgram::~RunningProgram()
{
    // A program that does not end on SIGTERM is killed.
    if (pid_ > 0 && !ended_)
        EndChild(pid_, 10s);
    fs::remove(output_);
    if (!errors_.empty())
        fs::remove(errors_);
}

ce::session::WindowReport RunningProgram::Report() const
{
    inspector_.WaitIdle(pid_);
    // Without a report the caller gets an empty one, so a condition given to WaitFor() should not
    // hold for a default WindowReport.
    return inspector_.Report(pid_).value_or(ce::session::WindowReport{});
}

ce::session::WindowReport
RunningProgram::WaitFor(const std::function<bool(const ce::session::WindowReport&)>& condition,
                        std::chrono::milliseconds bound) const
{
    auto deadline = std::chrono::steady_clock::now() + bound;
    ce::session::WindowReport report = Report();
    // The condition is tried before the clock, so at least one report is judged even with a bound
    // of zero. The bound is checked only between reports.
    while (!condition(report) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(50ms);
        report = Report();
    }
    return report;
}

::testing::AssertionResult Succeeded(const ce::Expected<void>& outcome, const char* what, pid_t pid)
{
    if (outcome)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << what << " to process " << pid << " failed: " << outcome.error().message;
}

// Input is handled before the call returns; a program that the input ended
// is not waited for.
::testing::AssertionResult RunningProgram::Tap(int x, int y) const
{
    auto tapped = Succeeded(inspector_.Tap(pid_, x, y), "a tap", pid_);
    inspector_.WaitIdle(pid_);
    return tapped << " (at " << x << "," << y << ")";
}

::testing::AssertionResult RunningProgram::Key(unsigned key, std::uint32_t modifiers) const
{
    auto sent = Succeeded(inspector_.Key(pid_, key, modifiers), "a key", pid_);
    inspector_.WaitIdle(pid_);
    return sent << " (key " << key << ", modifiers " << modifiers << ")";
}

::testing::AssertionResult RunningProgram::Type(std::u16string_view text) const
{
    auto typed = Succeeded(inspector_.Type(pid_, text), "typed text", pid_);
    inspector_.WaitIdle(pid_);
    return typed;
}

::testing::AssertionResult RunningProgram::Wheel(int x, int y, int turn) const
{
    auto turned = Succeeded(inspector_.Wheel(pid_, x, y, turn), "a wheel turn", pid_);
    inspector_.WaitIdle(pid_);
    return turned << " (at " << x << "," << y << ")";
}

::testing::AssertionResult RunningProgram::Close() const
{
    return Succeeded(inspector_.Close(pid_), "a close", pid_);
}

// The result of writing needs no check: the name is fresh, so no older picture can be read
// instead, and a failed read yields the one-pixel surface.
ce::gdi::Surface RunningProgram::Screen() const
{
    fs::path picture = TempPath("screen");
    picture += ".png";
    inspector_.WaitIdle(pid_);
    inspector_.WriteScreenPng(pid_, picture);
    auto surface = ce::gdi::ReadPng(picture);
    fs::remove(picture);
    return surface.value_or(ce::gdi::Surface(1, 1));
}

// May be read while the program runs, but text still in the program's own stdio buffers is not in
// the file yet.
std::string RunningProgram::Output() const
{
    return ReadFile(output_);
}

std::string RunningProgram::Errors() const
{
    return errors_.empty() ? std::string() : ReadFile(errors_);
}

std::optional<int> RunningProgram::WaitExit(std::chrono::milliseconds bound)
{
    // A timeout leaves ended_ empty, so the call can be repeated; once a status is known, it is
    // returned at once each time.
    if (!ended_ && pid_ > 0)
        ended_ = Reap(pid_, bound);
    return ended_;
}

namespace {

FinishedRun RunAndWait(const fs::path& program, std::chrono::milliseconds bound, const fs::path& errors,
                       const Environment& environment)
{
    const fs::path output = TempPath("out");
    const pid_t pid = Start(program, {}, output, errors, environment);
    FinishedRun run;
    run.status = Reap(pid, bound);
    // The status stays empty for a run killed here, which tells a timeout from a program that died
    // of SIGKILL by itself (137).
    if (!run.status) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    run.output = ReadFile(output);
    fs::remove(output);
    if (!errors.empty()) {
        run.errors = ReadFile(errors);
        fs::remove(errors);
    }
    return run;
}

} // namespace

FinishedRun RunToEnd(const fs::path& program, std::chrono::milliseconds bound)
{
    return RunAndWait(program, bound, fs::path(), {});
}

// Even an empty environment selects this overload, and with it the capture of standard error.
FinishedRun RunToEnd(const fs::path& program, std::chrono::milliseconds bound, const Environment& environment)
{
    return RunAndWait(program, bound, TempPath("err"), environment);
}

} // namespace testing_support
