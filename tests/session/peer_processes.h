#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <windows.h>

#include "support/device_root.h"

// Peer processes for session tests: each is a fork of the test that makes
// its windows, then runs a message loop until it is killed.
class PeerProcesses {
public:
    PeerProcesses() = default;
    ~PeerProcesses();
    PeerProcesses(const PeerProcesses&) = delete;
    PeerProcesses& operator=(const PeerProcesses&) = delete;

    // Starts a peer and waits (bounded) until it answers the session; 0 when
    // it never did.
    pid_t Start(std::function<void()> makeWindows);
    void Kill(pid_t pid);
    // Stops the peer (SIGSTOP) and returns once every thread of it has
    // stopped, so that nothing it had under way still answers; false when
    // it did not stop.
    bool Stop(pid_t pid);
    // Sends the signal and waits for the peer to end; its wait status.
    int End(pid_t pid, int signal);

private:
    std::vector<pid_t> pids_;
};

// A test with programs of its own, headless, on a device of its own; the
// programs are killed before the device goes.
class PeerProcessTest : public ::testing::Test {
protected:
    // A root whose path is at least `rootLength` bytes, when one is asked for.
    explicit PeerProcessTest(std::size_t rootLength = 0) : root(rootLength) {}
    void SetUp() override { setenv("CE_DISPLAY", "headless", 1); }

    testing_support::TempDeviceRoot root;
    PeerProcesses peers;
};

// A top-level window of the class every peer registers. Its procedure leaves
// a mark file in the device root's "marks" folder for what it sees, named
// "<pid>-<window text>-<what>", and answers the two messages below.
HWND MakePeerWindow(const char16_t* title, RECT place = {0, 26, 240, 320});

// Sent to every window (a broadcast): each peer window takes the title
// "Renamed", or is destroyed.
inline constexpr UINT kRenamePeerWindow = WM_USER + 70;
inline constexpr UINT kDestroyPeerWindow = WM_USER + 71;

std::filesystem::path MarkPath(pid_t pid, const std::string& title, const std::string& what);
void Mark(const std::string& title, const std::string& what);
