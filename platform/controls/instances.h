// The state objects of one control class, found by window handle. A control
// is attached at WM_CREATE and detached at WM_DESTROY.
#pragma once

#include <memory>
#include <mutex>
#include <unordered_map>

#include "windef.h"

namespace ce::controls {

template <typename Control>
class Instances {
public:
    Control* Attach(HWND window, std::unique_ptr<Control> control)
    {
        std::unique_ptr<Control> replaced;
        std::lock_guard lock(mutex_);
        auto& slot = controls_[window];
        replaced = std::exchange(slot, std::move(control));
        return slot.get();
    }

    Control* Find(HWND window) const
    {
        std::lock_guard lock(mutex_);
        auto it = controls_.find(window);
        return it == controls_.end() ? nullptr : it->second.get();
    }

    void Detach(HWND window)
    {
        std::unique_ptr<Control> gone;
        std::lock_guard lock(mutex_);
        if (auto node = controls_.extract(window))
            gone = std::move(node.mapped());
    }

private:
    mutable std::mutex mutex_;
    std::unordered_map<HWND, std::unique_ptr<Control>> controls_;
};

} // namespace ce::controls
