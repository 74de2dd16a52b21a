// Call-in observers: a program that hosts libraries learns whose code its
// thread runs at every moment. The window manager brackets each call it makes
// into a window procedure (SendMessage, DispatchMessage, CallWindowProc and
// the broadcast), a dialog procedure or a timer procedure, and each wait for
// messages, during which no procedure runs. The observer decides by the
// procedure's address which of those calls it watches.
//
// The observer is a table of plain functions, installed for the life of the
// process: the calls may still come while the process ends, after objects
// with destructors are gone.
#pragma once

#include <atomic>
#include <cstdint>

#include "winuser.h"

namespace ce::windows {

struct CallInObserver {
    // Before the procedure at `code` runs for the window and message. The
    // answer goes back to leave() once the procedure returns; a procedure
    // that never returns gets no leave().
    std::intptr_t (*enter)(const void* code, HWND window, UINT message);
    void (*leave)(std::intptr_t entered);
    // Around the thread's wait for a message.
    void (*waitBegins)();
    void (*waitEnds)();
};

// Null removes it. Installed before the calls it should see.
void SetCallInObserver(const CallInObserver* observer);

namespace detail {
// The observer installed; read inline by every call, which usually finds none.
extern std::atomic<const CallInObserver*> installedObserver;
} // namespace detail

// Brackets one call into a procedure; a no-op while no observer is installed.
class ObservedCall {
public:
    ObservedCall(const void* code, HWND window, UINT message) : observer_(detail::installedObserver.load())
    {
        if (observer_ != nullptr)
            entered_ = observer_->enter(code, window, message);
    }
    ObservedCall(const ObservedCall&) = delete;
    // Whether an observer is installed, for a call that brackets nothing
    // while none is.
    static bool Watching() { return detail::installedObserver.load() != nullptr; }
    ObservedCall& operator=(const ObservedCall&) = delete;
    ~ObservedCall()
    {
        if (observer_ != nullptr)
            observer_->leave(entered_);
    }

private:
    const CallInObserver* observer_;
    std::intptr_t entered_ = 0;
};

// Brackets one wait for a message; a look that does not wait is none.
class ObservedWait {
public:
    explicit ObservedWait(bool waits);
    ObservedWait(const ObservedWait&) = delete;
    ObservedWait& operator=(const ObservedWait&) = delete;
    ~ObservedWait();

private:
    const CallInObserver* observer_;
};

// A procedure's address as the observer sees it.
template <typename Procedure>
const void* CodeOf(Procedure procedure)
{
    return reinterpret_cast<const void*>(procedure);
}

} // namespace ce::windows
