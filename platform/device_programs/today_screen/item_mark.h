// The mark the Today screen keeps for its supervisor: whether the screen runs
// an item's code at this moment, whose, in which call and since when. It
// lies in a page the supervisor maps before it starts the screen and hands
// down on descriptor 3, with a wake-up (an eventfd) on descriptor 4 that the
// screen signals when item code starts while the supervisor sleeps. What the
// supervisor reads while the screen runs is one atomic word; the rest it
// reads once the screen has ended.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <windows.h>

#include "base/unique_fd.h"

namespace ce::today {

// Which of the screen's calls into an item runs.
enum class ItemCall : std::uint32_t {
    None,
    Load,    // loading its library (its constructors)
    Start,   // export 240
    Message, // a message to one of its windows
    Options, // its options dialog, export 241
    Unload,  // unloading its library (its destructors)
};

struct ItemMark {
    // Milliseconds on the platform's monotonic clock (base/clock.h) since
    // the item's code began (or went on after a wait for messages); 0 while
    // no item code runs.
    std::atomic<std::int64_t> runningSince;
    std::atomic<std::uint32_t> supervisorAsleep;
    std::atomic<std::uint32_t> closing; // the screen's message loop has ended
    std::atomic<std::uint32_t> exiting; // exit() was called while item code ran
    // The call that runs, written before runningSince.
    ItemCall call;
    std::uint32_t message;
    std::uint32_t wholeLibrary; // no one item: every item of the library
    char16_t item[MAX_PATH];
    char16_t library[MAX_PATH];
};
static_assert(std::atomic<std::int64_t>::is_always_lock_free && std::atomic<std::uint32_t>::is_always_lock_free,
              "the mark is shared between processes");

// The descriptors the screen finds its mark on.
inline constexpr int kMarkPageFd = 3;
inline constexpr int kMarkWakeFd = 4;

// Now on the platform's monotonic clock, in milliseconds.
std::int64_t SteadyMilliseconds();

// The mark's mapping, with the wake-up.
class MarkPage {
public:
    // The supervisor's: a fresh page and wake-up, both close-on-exec and at
    // descriptors above those the screen takes them on.
    static std::optional<MarkPage> Create();
    // The screen's: the page its supervisor handed down, when there is one.
    static std::optional<MarkPage> Inherited();

    MarkPage(MarkPage&& other) noexcept;
    MarkPage& operator=(MarkPage&&) = delete;
    MarkPage(const MarkPage&) = delete;
    ~MarkPage();

    ItemMark& Mark() const { return *mark_; }
    int PageFd() const { return page_.Get(); }
    int WakeFd() const { return wake_.Get(); }

    // The screen's side: item code of this call runs from `since` on.
    void Running(ItemCall call, UINT message, bool wholeLibrary, std::u16string_view item, std::u16string_view library,
                 std::int64_t since);
    void NotRunning();

    // The supervisor's side: clears the mark for a new screen; sleeps
    // (until Wake()) only while no item code runs.
    void Clear();
    bool Sleep();
    void Awake();

private:
    MarkPage(UniqueFd page, UniqueFd wake, ItemMark* mark) : page_(std::move(page)), wake_(std::move(wake)), mark_(mark)
    {}
    static std::optional<MarkPage> Map(UniqueFd page, UniqueFd wake);

    UniqueFd page_;
    UniqueFd wake_;
    ItemMark* mark_;
};

} // namespace ce::today
