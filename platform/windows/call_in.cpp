#include "windows/call_in.h"

#include <atomic>

namespace ce::windows {

namespace {

// A plain pointer with no destructor: it stays valid while the process ends.
std::atomic<const CallInObserver*> installed{nullptr};

} // namespace

void SetCallInObserver(const CallInObserver* observer)
{
    installed.store(observer);
}

ObservedCall::ObservedCall(const void* code, HWND window, UINT message) : observer_(installed.load())
{
    if (observer_ != nullptr)
        entered_ = observer_->enter(code, window, message);
}

ObservedCall::~ObservedCall()
{
    if (observer_ != nullptr)
        observer_->leave(entered_);
}

ObservedWait::ObservedWait(bool waits) : observer_(waits ? installed.load() : nullptr)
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
