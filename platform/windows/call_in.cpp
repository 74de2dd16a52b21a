#include "windows/call_in.h"

#include <atomic>

namespace ce::windows {

// A plain pointer with no destructor: it stays valid while the process ends.
std::atomic<const CallInObserver*> detail::installedObserver{nullptr};

void SetCallInObserver(const CallInObserver* observer)
{
    detail::installedObserver.store(observer);
}

ObservedWait::ObservedWait(bool waits) : observer_(waits ? detail::installedObserver.load() : nullptr)
{
    if (observer_ != nullptr)
        observer_->waitBegins();
}

ObservedWait::~ObservedWait()
{
    if (observer_ != nullptr)
        observer_->waitEnds();
}

} // namespace ce::windows
