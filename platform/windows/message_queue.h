#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "base/clock.h"
#include "winuser.h"

namespace ce::windows {

// One thread's messages: posted messages first, then the quit request, then
// paints, then timer ticks, which come only when nothing else waits. Timer
// ticks are coalesced: an overdue timer yields one WM_TIMER however late.
class MessageQueue {
public:
    // Timers fall due on the platform's clock (base/clock.h), which a test
    // may set; the deadline handed to an external wait is on the machine's
    // steady clock, and a set clock wakes the wait.
    using Clock = std::chrono::steady_clock;

    MessageQueue();

    // The queue of the calling thread, made on first use.
    static std::shared_ptr<MessageQueue> ForCurrentThread();

    void Post(const MSG& message);
    // Posts ahead of the pen and key messages that wait, as a character
    // made from a key comes before the key's release.
    void PostAheadOfInput(const MSG& message);
    void PostQuit(int exitCode);

    // Takes (or, without remove, looks at) the next message that passes the
    // filter. Waits only when asked to.
    bool Next(MSG& message, HWND window, UINT filterMin, UINT filterMax, bool remove, bool wait);

    UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC procedure);
    bool KillTimer(HWND window, UINT_PTR id);
    void KillTimers(HWND window);
    TIMERPROC TimerProcedure(HWND window, UINT_PTR id) const;

    // Asked for a window of this thread that waits for WM_PAINT.
    void SetPaintSource(std::function<HWND()> source);
    // A display that gathers its own events waits in place of the queue: it
    // is called without the lock, returns by the deadline or when woken, and
    // posts what it gathered. The wake is called from any thread. The pump
    // is called without the lock on every pass for a message, waiting or
    // not, so that the display shows what was painted and gathers input even
    // while messages never run out (timers that are always due); it keeps
    // its own pace.
    void SetExternalWait(std::function<void(Clock::time_point)> wait, std::function<void()> wake,
                         std::function<void()> pump = nullptr);
    // Wakes a waiting Next(), for example after an invalidation.
    void Wake();

    // Work sent from another thread (the desktop session's requests) runs on
    // this queue's thread inside Next(), as messages sent across threads do,
    // so a nested modal loop keeps serving it.
    void Send(std::function<void()> work);
    // Runs the work sent so far; for a thread that waits outside Next().
    void RunSent();
    // True when a posted message, the quit request or a paint waits.
    bool Pending();

    DWORD lastMessagePos = 0;
    LONG lastMessageTime = 0;

    // The last pen down posted to this queue, for telling a double tap.
    struct PenDown {
        HWND window = nullptr;
        POINT at{};
        DWORD time = 0;
    };
    PenDown ExchangePenDown(const PenDown& next);

private:
    struct Timer {
        HWND window;
        UINT_PTR id;
        UINT period;
        Clock::time_point due;
        TIMERPROC procedure;
    };

    // Makes a change under the lock, then wakes a waiting Next() and the
    // display's external wait.
    template <typename Change>
    void ChangeAndWake(Change&& change);
    static bool Passes(const MSG& message, HWND window, UINT filterMin, UINT filterMax);
    std::optional<MSG> TakeDueTimer(Clock::time_point now, HWND window, UINT filterMin, UINT filterMax, bool remove);

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<MSG> posted_;
    std::vector<std::function<void()>> sent_;
    std::vector<Timer> timers_;
    std::function<HWND()> paintSource_;
    std::function<void(Clock::time_point)> externalWait_;
    std::function<void()> externalWake_;
    std::function<void()> externalPump_;
    bool quit_ = false;
    int exitCode_ = 0;
    bool woken_ = false;
    UINT_PTR nextAnonymousTimer_ = 1;
    PenDown lastPenDown_;
    // Last, so it goes first: no wake reaches a queue being taken down.
    ce::ClockWatch clockWatch_;
};

DWORD MessageTime();

} // namespace ce::windows
