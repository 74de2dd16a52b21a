// A program run headless as a child of the test, its standard output (and,
// when asked, its standard error) in files of its own, seen and driven
// through the inspector.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "drawing/surface.h"
#include "session/inspector.h"

namespace testing_support {

// Variables set for a started program over the test's own (and over the
// headless display, when it names CE_DISPLAY).
using Environment = std::vector<std::pair<std::string, std::string>>;

class RunningProgram {
public:
    enum class StandardError { Shown, Kept }; // the test's own, or a file of the program's
    // Where standard output goes: a file of the program's; a pipe whose
    // reader is gone (`program | head` once head has ended); or nowhere, with
    // standard input, output and error all closed (errors then too).
    enum class Streams { Files, OutputToClosedPipe, Closed };
    // Starts the program and waits (bounded) until it answers the inspector.
    // A test that dies takes the program along.
    explicit RunningProgram(const std::filesystem::path& program, StandardError errors = StandardError::Kept,
                            const std::vector<std::string>& arguments = {}, const Environment& environment = {},
                            Streams streams = Streams::Files);
    // Starts the program and returns at once, so that several start
    // together; AwaitAnswer() waits for it.
    struct Unawaited {};
    RunningProgram(Unawaited, const std::filesystem::path& program, StandardError errors = StandardError::Kept,
                   const std::vector<std::string>& arguments = {}, const Environment& environment = {},
                   Streams streams = Streams::Files);
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;
    // Ends the program (SIGTERM, then SIGKILL after 10 s) unless it has
    // ended already.
    ~RunningProgram();

    pid_t Pid() const { return pid_; }
    // Waits until the program answers the inspector, within the bound (a
    // loaded machine may take a while to start a program); false when it
    // ended first or did not answer in time.
    bool AwaitAnswer(std::chrono::milliseconds bound = std::chrono::seconds(20));
    // Whether it answered the inspector when awaited.
    bool Answers() const { return answers_; }
    const ce::session::Inspector& Inspector() const { return inspector_; }

    // The report once the program is idle.
    ce::session::WindowReport Report() const;
    // Reports until one satisfies the condition, within the bound; the last
    // report either way.
    ce::session::WindowReport WaitFor(const std::function<bool(const ce::session::WindowReport&)>& condition,
                                      std::chrono::milliseconds bound = std::chrono::seconds(10)) const;

    // Input, each handled before it returns. Keys carry the modifier keys
    // (ce::session::KeyModifier bits) held. A failure says why.
    ::testing::AssertionResult Tap(int x, int y) const;
    ::testing::AssertionResult Key(unsigned key, std::uint32_t modifiers = 0) const;
    ::testing::AssertionResult Type(std::u16string_view text) const;
    ::testing::AssertionResult Wheel(int x, int y, int turn) const;
    // Closes the program as its frame's close button (the handheld's X)
    // does; the answer comes before the program ends.
    ::testing::AssertionResult Close() const;
    // The screen as the program shows it; one pixel when it cannot be had.
    ce::gdi::Surface Screen() const;

    std::string Output() const;
    std::string Errors() const;
    // The exit status (128 + the signal for a killed one) once the program
    // has ended within the bound.
    std::optional<int> WaitExit(std::chrono::milliseconds bound = std::chrono::seconds(10));

private:
    ce::session::Inspector inspector_;
    std::filesystem::path output_, errors_;
    pid_t pid_ = -1;
    bool answers_ = false;
    std::optional<int> ended_; // the exit status, once reaped
};

// An inspector's answer as a test's: a failure names the program and why.
::testing::AssertionResult Succeeded(const ce::Expected<void>& outcome, const char* what, pid_t pid);

// A program started and waited for until it ends, within the bound (killed
// after it): its exit status, its standard output and, when it ran with an
// environment of its own, its standard error (else that is the test's).
struct FinishedRun {
    std::optional<int> status;
    std::string output;
    std::string errors;
};
FinishedRun RunToEnd(const std::filesystem::path& program, std::chrono::milliseconds bound);
FinishedRun RunToEnd(const std::filesystem::path& program, std::chrono::milliseconds bound,
                     const Environment& environment);

} // namespace testing_support
