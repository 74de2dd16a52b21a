/*
 * Shares one page and one eventfd between the Today screen and its supervisor. The supervisor
 * makes both with Create, and the screen finds them with Inherited on fixed descriptors. Running
 * and NotRunning write the mark on the screen's side; Clear, Sleep and Awake serve the supervisor.
 * No lock is used: runningSince says whether the other fields describe running code, and together
 * with supervisorAsleep it makes sure that a start of item code is not missed.
 */
#include "item_mark.h"

#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <new>
#include <utility>

#include "base/clock.h"

namespace ce::today {

namespace {

constexpr char kPageName[] = "today-mark";
// Above the descriptors the screen takes them on, so that moving one into
// place never closes the other.
constexpr int kFirstHeldFd = 10;

// Rounds up to whole pages: with pages of 4096, a mark of 4096 bytes takes 4096 and one of 4097
// takes 8192. Both sides count on the same result, since Inherited compares the page's size with
// it.
std::size_t PageSize()
{
    const long page = sysconf(_SC_PAGESIZE);
    const std::size_t size = page > 0 ? static_cast<std::size_t>(page) : 4096;
    return (sizeof(ItemMark) + size - 1) / size * size;
}

UniqueFd Above(UniqueFd fd)
{
    if (!fd)
        return fd;
    // The copy gets the lowest free number from kFirstHeldFd up, and the original closes when the
    // parameter goes. A failed copy is caught by the check in Map.
    return UniqueFd(fcntl(fd.Get(), F_DUPFD_CLOEXEC, kFirstHeldFd));
}

template <std::size_t N>
void CopyText(char16_t (&to)[N], std::u16string_view from)
{
    const std::size_t length = std::min(from.size(), N - 1);
    std::copy_n(from.begin(), length, to);
    // The rest is filled with nulls, so nothing of a longer earlier name stays behind a shorter
    // one.
    std::fill(to + length, to + N, u'\0');
}

// What a descriptor's /proc link names.
std::string LinkOf(int fd)
{
    std::array<char, 128> name{};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    // readlink writes no terminating null, so the string is built from the length. A failure gives
    // an empty text, which matches neither name Inherited looks for.
    const ssize_t length = readlink(link.c_str(), name.data(), name.size() - 1);
    return length > 0 ? std::string(name.data(), static_cast<std::size_t>(length)) : std::string();
}

} // namespace

std::int64_t SteadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(ce::MonotonicNow().time_since_epoch()).count();
}

// Owns both descriptors from the call on, so a failure closes them.
std::optional<MarkPage> MarkPage::Map(UniqueFd page, UniqueFd wake)
{
    if (!page || !wake)
        return std::nullopt;
    void* address = mmap(nullptr, PageSize(), PROT_READ | PROT_WRITE, MAP_SHARED, page.Get(), 0);
    if (address == MAP_FAILED)
        return std::nullopt;
    return MarkPage(std::move(page), std::move(wake), std::launder(static_cast<ItemMark*>(address)));
}

std::optional<MarkPage> MarkPage::Create()
{
    UniqueFd page(memfd_create(kPageName, MFD_CLOEXEC));
    if (!page || ftruncate(page.Get(), static_cast<off_t>(PageSize())) != 0)
        return std::nullopt;
    // Nonblocking, so that Awake returns at once when no wake-up is pending.
    UniqueFd wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    auto mapped = Map(Above(std::move(page)), Above(std::move(wake)));
    // Only the maker constructs the mark; the screen maps the same page and must not reset it.
    if (mapped)
        new (mapped->mark_) ItemMark{};
    return mapped;
}

std::optional<MarkPage> MarkPage::Inherited()
{
    // Only what a supervisor hands down: its page, of the size it makes,
    // and an eventfd.
    struct stat status {};
    // Checked before a UniqueFd takes either descriptor, so on refusal both stay open and
    // unchanged for whoever uses them. The page's name is compared only at its start, because
    // Linux adds " (deleted)" to a memfd's link.
    if (fstat(kMarkPageFd, &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<std::size_t>(status.st_size) != PageSize() ||
        !LinkOf(kMarkPageFd).starts_with(std::string("/memfd:") + kPageName) ||
        LinkOf(kMarkWakeFd) != "anon_inode:[eventfd]")
        return std::nullopt;
    // The programs the screen starts get neither.
    fcntl(kMarkPageFd, F_SETFD, FD_CLOEXEC);
    fcntl(kMarkWakeFd, F_SETFD, FD_CLOEXEC);
    return Map(UniqueFd(kMarkPageFd), UniqueFd(kMarkWakeFd));
}

MarkPage::MarkPage(MarkPage&& other) noexcept
    : page_(std::move(other.page_)), wake_(std::move(other.wake_)), mark_(std::exchange(other.mark_, nullptr))
{}

MarkPage::~MarkPage()
{
    if (mark_ != nullptr)
        munmap(mark_, PageSize());
}

void MarkPage::Running(ItemCall call, UINT message, bool wholeLibrary, std::u16string_view item,
                       std::u16string_view library, std::int64_t since)
{
    // Never read as running while half written.
    mark_->runningSince.store(0);
    mark_->call = call;
    mark_->message = message;
    mark_->wholeLibrary = wholeLibrary ? 1 : 0;
    CopyText(mark_->item, item);
    CopyText(mark_->library, library);
    // At least 1, because 0 means that nothing runs.
    mark_->runningSince.store(std::max<std::int64_t>(since, 1));
    // Read after runningSince is stored, the reverse of the order in Sleep. The exchange takes the
    // flag down, so one sleep costs one write and later calls skip it.
    if (mark_->supervisorAsleep.exchange(0) != 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] ssize_t written = write(wake_.Get(), &one, sizeof one);
    }
}

void MarkPage::NotRunning()
{
    // The call and the names stay in place; only the time says that they no longer run.
    mark_->runningSince.store(0);
}

void MarkPage::Clear()
{
    mark_->runningSince.store(0);
    mark_->supervisorAsleep.store(0);
    mark_->closing.store(0);
    mark_->exiting.store(0);
    mark_->call = ItemCall::None;
    mark_->message = 0;
    mark_->wholeLibrary = 0;
    CopyText(mark_->item, u"");
    CopyText(mark_->library, u"");
    // Takes away a wake-up left from the screen before, which would end the next sleep at once.
    Awake();
}

// Does not block itself: true means the caller may wait on WakeFd. The flag is stored before
// runningSince is read, and with both accesses sequentially consistent the two sides cannot miss
// each other.
bool MarkPage::Sleep()
{
    // Either the screen sees the flag and wakes us, or we see its mark.
    mark_->supervisorAsleep.store(1);
    if (mark_->runningSince.load() == 0)
        return true;
    mark_->supervisorAsleep.store(0);
    return false;
}

void MarkPage::Awake()
{
    mark_->supervisorAsleep.store(0);
    std::uint64_t count = 0;
    // One read sets the eventfd's count back to 0, however many wake-ups it holds. Only an
    // interrupted read is repeated; an empty count ends the loop.
    while (read(wake_.Get(), &count, sizeof count) < 0 && errno == EINTR) {
    }
}

} // namespace ce::today
