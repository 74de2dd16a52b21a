#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/expected.h"
#include "session/window_report.h"

namespace ce::session {

struct ProcessInfo {
    pid_t pid = 0;
    std::string program;
    std::uint32_t topLevelWindows = 0;
};

// A program of the session that did not answer: its name as it published
// it (empty when it published none), and why.
struct UnreachedProcess {
    pid_t pid = 0;
    std::string program;
    std::string error;
};

// Every program of the session: those that answered, and those that did not.
struct SessionSurvey {
    std::vector<ProcessInfo> reached;
    std::vector<UnreachedProcess> unreached;
    bool Complete() const { return unreached.empty(); }
};

// Sees and drives the device's processes from outside, through the desktop
// session of the device root in effect.
class Inspector {
public:
    explicit Inspector(std::chrono::milliseconds bound = std::chrono::seconds(10)) : bound_(bound) {}

    // Asks every program of the session; what dead programs left is cleared
    // on the way, and a program that does not answer is named as such.
    SessionSurvey Survey() const;
    // The programs that answered (the reached part of the survey).
    std::vector<ProcessInfo> Processes() const;

    // Each request comes to done, or to why not.
    Expected<WindowReport> Report(pid_t pid) const;
    // A pen tap (down, then up once the down is handled) at screen pixels.
    Expected<void> Tap(pid_t pid, int x, int y) const;
    // A key press and release, to the focus or the foreground window, with
    // the modifier keys (KeyModifier bits) held around it.
    Expected<void> Key(pid_t pid, unsigned virtualKey, std::uint32_t modifiers = 0) const;
    // A turn of the wheel at screen pixels, in WHEEL_DELTA units.
    Expected<void> Wheel(pid_t pid, int x, int y, int turn) const;
    // Typed text, one WM_CHAR a UTF-16 unit.
    Expected<void> Type(pid_t pid, std::u16string_view text) const;
    // Closes the program as its frame's close button (the handheld's X) does.
    Expected<void> Close(pid_t pid) const;
    // Answers once the process's window thread has no message or paint waiting.
    Expected<void> WaitIdle(pid_t pid) const;
    // The whole composed screen, or one top-level window (a handle from the report).
    Expected<void> WriteScreenPng(pid_t pid, const std::filesystem::path& path) const;
    Expected<void> WriteWindowPng(pid_t pid, std::uint32_t window, const std::filesystem::path& path) const;

private:
    std::chrono::milliseconds bound_;
};

} // namespace ce::session
