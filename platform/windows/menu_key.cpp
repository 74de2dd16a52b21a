/*
 * Decides, as keys are posted, whether a release ends a lone press of Alt or F10. KeyDown arms
 * such a key, other input disarms it, and KeyUp answers; the free functions share one MenuKey
 * under a lock.
 */
#include "windows/menu_key.h"

#include <mutex>

namespace ce::windows {

namespace {

bool IsMenuKey(UINT key)
{
    return key == VK_MENU || key == VK_F10;
}

struct SharedMenuKey {
    std::mutex lock;
    MenuKey keys;
};

SharedMenuKey& Shared()
{
    static SharedMenuKey shared;
    return shared;
}

} // namespace

void MenuKey::KeyDown(UINT key, bool wasDown)
{
    // Alt held long repeats; it is still the one press.
    if (key == armed_ && wasDown)
        return;
    // The key's own bit is left out, so a fresh press can arm even if its last release never came.
    std::bitset<256> others = down_;
    if (key < others.size())
        others.reset(key);
    // With Shift held, F10 finds others not empty and armed_ becomes 0.
    armed_ = IsMenuKey(key) && !wasDown && others.none() ? key : 0;
    if (key < down_.size())
        down_.set(key);
}

bool MenuKey::KeyUp(UINT key)
{
    bool menuKey = armed_ != 0 && key == armed_;
    armed_ = 0;
    if (key < down_.size())
        down_.reset(key);
    return menuKey;
}

void MenuKey::Interrupt()
{
    armed_ = 0;
}

void MenuKey::FocusChanged()
{
    armed_ = 0;
    // A key let go while the focus was elsewhere would otherwise stay in down_ and keep Alt from
    // arming.
    down_.reset();
}

bool NoteKeyPosted(UINT message, UINT key, bool wasDown)
{
    auto& shared = Shared();
    std::lock_guard guard(shared.lock);
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        shared.keys.KeyDown(key, wasDown);
        return false;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        return shared.keys.KeyUp(key);
    }
    return false;
}

void NoteInterruptionPosted(bool focusChanged)
{
    auto& shared = Shared();
    std::lock_guard guard(shared.lock);
    if (focusChanged)
        shared.keys.FocusChanged();
    else
        shared.keys.Interrupt();
}

void ResetMenuKey()
{
    auto& shared = Shared();
    std::lock_guard guard(shared.lock);
    shared.keys = MenuKey{};
}

} // namespace ce::windows
