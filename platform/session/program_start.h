// A program's start: from the WinMain start-up until its first top-level
// window is published in the session. A single-instance program asks
// FindWindow for its own window while it starts; two copies started in quick
// succession would both find none. So while this process starts, FindWindow
// that finds nothing waits for the copies of the same program (by its
// executable's name) that began their start before it and are still
// starting, and looks again as each gets its window or ends; within a bound,
// so a copy that hangs before its first window keeps no other from starting.
//
// Only copies that began earlier are waited for, so two that start together
// never wait for each other; and never the copies that started this one (a
// supervisor that runs its program as its child, which waits on the child).
// A process past its start, and any other program, never waits.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace ce::session {

// A program's first window comes well within it, also on a loaded machine.
inline constexpr std::chrono::milliseconds kStartWaitBound{3000};

// The bound in force: kStartWaitBound unless a test set another.
std::chrono::milliseconds StartWaitBound();
// Sets the bound for every later wait of the process, until set again.
void SetStartWaitBoundForTesting(std::chrono::milliseconds bound);

// The start begins: the process takes its slot in its program's start file
// (start_slot.h). Called by the WinMain start-up before WinMain; without a
// usable run folder the process starts alone, as before.
void BeginProgramStart();
// The start is over: the slot goes and the waiting copies look again. Called
// once the first top-level window is published; later calls do nothing.
void EndProgramStart();
bool ProgramStarting();

// Calls `look` until it answers true. While this process starts, and a copy
// that began before it is still starting, `look` is called again each time
// one of those copies lets its slot go or ends, until none is left or the
// bound has passed on the platform's clock, when it looks a last time.
// Otherwise `look` runs once.
void LookWhileEarlierCopiesStart(const std::function<bool()>& look);

// The name copies of a program share: its executable's file name.
std::string ExecutableName();

} // namespace ce::session
