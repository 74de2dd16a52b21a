#include "processes/child_lifetime.h"

#include <atomic>

namespace ce::processes {

namespace {

std::atomic<bool> childrenEndWithThisProcess{false};

} // namespace

void SetChildrenEndWithThisProcess(bool end)
{
    childrenEndWithThisProcess.store(end);
}

bool ChildrenEndWithThisProcess()
{
    return childrenEndWithThisProcess.load();
}

} // namespace ce::processes
