/*
 * Keeps a queue for each thread and picks its next message by rank: sent work runs first, then
 * come posted messages, quit, painting and due timers. Next makes quit, paint and timer messages
 * on the spot from the queue's state, so they are not stored among the posted ones. One mutex
 * guards that state, and callbacks and sent work run with it released, so they may call back into
 * the queue. Post, Send and Wake rouse a waiting Next, which then goes through the ranks again
 * from the top.
 */
#include "windows/message_queue.h"

#include <algorithm>
#include <utility>

#include "base/clock.h"
#include "windows/painting.h"

namespace ce::windows {

DWORD MessageTime()
{
    // The count is cut to 32 bits and wraps after about 49.7 days, so two times are best compared
    // by unsigned subtraction.
    return static_cast<DWORD>(
        std::chrono::duration_cast<std::chrono::milliseconds>(ce::MonotonicNow().time_since_epoch()).count());
}

// The callback sends a waiting Next round again, where it works out its deadline afresh.
MessageQueue::MessageQueue() : clockWatch_([this] { Wake(); }) {}

std::shared_ptr<MessageQueue> MessageQueue::ForCurrentThread()
{
    // Made on the thread's first call. Windows and callers hold shared pointers to it, so it can
    // outlive the thread.
    thread_local std::shared_ptr<MessageQueue> queue = [] {
        auto made = std::make_shared<MessageQueue>();
        made->SetPaintSource(NextWindowToPaint);
        return made;
    }();
    return queue;
}

template <typename Change>
void MessageQueue::ChangeAndWake(Change&& change)
{
    // The display's wake is copied under the lock and called without it,
    // so that a wake which comes back to the queue finds it free.
    std::function<void()> externalWake;
    {
        std::lock_guard lock(mutex_);
        change();
        externalWake = externalWake_;
    }
    wake_.notify_all();
    if (externalWake)
        externalWake();
}

void MessageQueue::Post(const MSG& message)
{
    ChangeAndWake([&] { posted_.push_back(message); });
}

void MessageQueue::PostAheadOfInput(const MSG& message)
{
    auto isInput = [](const MSG& m) {
        return (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) ||
               (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST);
    };
    // With WM_USER and WM_KEYUP queued, the message lands between them; with no input queued,
    // find_if gives the end and it goes last, as with Post.
    ChangeAndWake([&] { posted_.insert(std::find_if(posted_.begin(), posted_.end(), isInput), message); });
}

MessageQueue::PenDown MessageQueue::ExchangePenDown(const PenDown& next)
{
    std::lock_guard lock(mutex_);
    // The old value is read and the new one stored under one lock, so two callers can't both get
    // the same earlier pen down.
    return std::exchange(lastPenDown_, next);
}

void MessageQueue::SetExternalWait(std::function<void(Clock::time_point)> wait, std::function<void()> wake,
                                   std::function<void()> pump)
{
    std::lock_guard lock(mutex_);
    externalWait_ = std::move(wait);
    externalWake_ = std::move(wake);
    externalPump_ = std::move(pump);
}

void MessageQueue::PostQuit(int exitCode)
{
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
        exitCode_ = exitCode;
    }
    wake_.notify_all();
}

void MessageQueue::Wake()
{
    ChangeAndWake([&] { woken_ = true; });
}

void MessageQueue::Send(std::function<void()> work)
{
    ChangeAndWake([&] { sent_.push_back(std::move(work)); });
}

void MessageQueue::RunSent()
{
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(mutex_);
        // Swapping the batch out lets the work run unlocked, in the order sent. Work sent
        // meanwhile collects in the emptied vector for a later call.
        batch.swap(sent_);
    }
    for (auto& work : batch)
        work();
}

// Counts posted messages, a quit and a window to paint; timers and sent work don't count.
bool MessageQueue::Pending()
{
    std::function<HWND()> source;
    {
        std::lock_guard lock(mutex_);
        if (quit_ || !posted_.empty())
            return true;
        source = paintSource_;
    }
    return source && source() != nullptr;
}

void MessageQueue::SetPaintSource(std::function<HWND()> source)
{
    std::lock_guard lock(mutex_);
    paintSource_ = std::move(source);
}

bool MessageQueue::Passes(const MSG& message, HWND window, UINT filterMin, UINT filterMax)
{
    // A null window lets all messages through, those without a window included. A given window
    // must match exactly, so its children's messages stay queued.
    if (window != nullptr && message.hwnd != window)
        return false;
    if (filterMin == 0 && filterMax == 0)
        return true;
    return message.message >= filterMin && message.message <= filterMax;
}

std::optional<MSG> MessageQueue::TakeDueTimer(Clock::time_point now, HWND window, UINT filterMin, UINT filterMax,
                                              bool remove)
{
    auto due = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
        MSG probe{it->window, WM_TIMER, it->id, 0, 0, {}};
        // Of the due timers that pass the filter the earliest is chosen; on a tie the strict
        // comparison keeps the one first in the list.
        if (it->due <= now && Passes(probe, window, filterMin, filterMax) &&
            (due == timers_.end() || it->due < due->due))
            due = it;
    }
    if (due == timers_.end())
        return std::nullopt;
    MSG message{due->window, WM_TIMER, due->id, reinterpret_cast<LPARAM>(due->procedure), MessageTime(), {}};
    // The next tick counts from now, so missed ones are not made up: with a period of 50, one due
    // at 100 and taken at 230 is next due at 280. A peek leaves it due.
    if (remove)
        due->due = now + std::chrono::milliseconds(due->period);
    return message;
}

bool MessageQueue::Next(MSG& message, HWND window, UINT filterMin, UINT filterMax, bool remove, bool wait)
{
    std::unique_lock lock(mutex_);
    for (;;) {
        if (externalPump_) {
            // The copy keeps the callback alive while it runs unlocked, even if SetExternalWait
            // replaces it meanwhile.
            auto pump = externalPump_;
            lock.unlock();
            pump();
            lock.lock();
        }
        // Sent work runs first, one batch per pass, so work that sends itself
        // again lets the posted messages through before it runs again.
        if (!sent_.empty()) {
            lock.unlock();
            RunSent();
            lock.lock();
        }
        // Found and erased under one hold of the lock, so the iterator stays valid. Earlier
        // messages that don't pass keep their places.
        auto posted = std::find_if(posted_.begin(), posted_.end(),
                                   [&](const MSG& m) { return Passes(m, window, filterMin, filterMax); });
        if (posted != posted_.end()) {
            message = *posted;
            if (remove)
                posted_.erase(posted);
            return true;
        }
        // Quit comes after the posted messages that pass the filter, but is itself given whatever
        // the filter says.
        if (quit_) {
            message = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(exitCode_), 0, MessageTime(), {}};
            // One removal uses the quit up, so a nested loop that takes it must post it again for
            // the loop outside.
            if (remove)
                quit_ = false;
            return true;
        }
        if (paintSource_) {
            // The source is asked afresh on each pass, and remove has no effect on a paint
            // message: the same window comes back until the source stops naming it.
            auto source = paintSource_;
            lock.unlock();
            HWND painted = source();
            lock.lock();
            MSG paint{painted, WM_PAINT, 0, 0, MessageTime(), {}};
            if (painted != nullptr && Passes(paint, window, filterMin, filterMax)) {
                message = paint;
                return true;
            }
        }
        auto now = ce::MonotonicNow();
        if (auto timer = TakeDueTimer(now, window, filterMin, filterMax, remove)) {
            message = *timer;
            return true;
        }
        if (!wait)
            return false;
        woken_ = false;
        auto next = Clock::time_point::max();
        for (const Timer& timer : timers_)
            next = std::min(next, timer.due);
        auto ready = [&] { return woken_ || quit_ || !posted_.empty() || !sent_.empty(); };
        if (externalWait_) {
            auto wait = externalWait_;
            lock.unlock();
            // This wait has no condition to test and may return early; the loop then checks
            // everything again.
            wait(ce::RealDeadline(next));
            lock.lock();
        } else if (next == Clock::time_point::max())
            wake_.wait(lock, ready);
        else
            wake_.wait_until(lock, ce::RealDeadline(next), ready);
    }
}

UINT_PTR MessageQueue::SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC procedure)
{
    std::lock_guard lock(mutex_);
    // A shorter elapse, zero included, is raised to the minimum.
    UINT period = std::max<UINT>(elapse, USER_TIMER_MINIMUM);
    if (window == nullptr) {
        // A timer without a window takes an identifier of its own, or keeps
        // the one it is given back.
        if (id == 0 || std::none_of(timers_.begin(), timers_.end(),
                                    [&](const Timer& t) { return t.window == nullptr && t.id == id; }))
            id = nextAnonymousTimer_++;
    }
    auto due = ce::MonotonicNow() + std::chrono::milliseconds(period);
    // Setting a timer that exists restarts it with the new period and procedure, so a window has
    // at most one timer for each id.
    for (Timer& timer : timers_) {
        if (timer.window == window && timer.id == id) {
            timer.period = period;
            timer.due = due;
            timer.procedure = procedure;
            wake_.notify_all();
            // A window's timer gives 1 for success, not its id, which may be 0 and would look like
            // failure. A timer without a window gives the id that KillTimer needs.
            return window == nullptr ? id : 1;
        }
    }
    timers_.push_back({window, id, period, due, procedure});
    wake_.notify_all();
    return window == nullptr ? id : 1;
}

bool MessageQueue::KillTimer(HWND window, UINT_PTR id)
{
    std::lock_guard lock(mutex_);
    // Ticks are made in TakeDueTimer and not queued, so once the entry is gone none is left to
    // arrive.
    return std::erase_if(timers_, [&](const Timer& t) { return t.window == window && t.id == id; }) > 0;
}

void MessageQueue::KillTimers(HWND window)
{
    std::lock_guard lock(mutex_);
    std::erase_if(timers_, [&](const Timer& t) { return t.window == window; });
}

TIMERPROC MessageQueue::TimerProcedure(HWND window, UINT_PTR id) const
{
    std::lock_guard lock(mutex_);
    for (const Timer& timer : timers_)
        if (timer.window == window && timer.id == id)
            return timer.procedure;
    return nullptr;
}

} // namespace ce::windows
