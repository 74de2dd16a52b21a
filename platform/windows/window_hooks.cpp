/*
 * Keeps process-wide slots for the installed callbacks and the foreign-window interface, each in a
 * function-local static built on first use. Setters replace a slot's content; the other functions
 * read it and do nothing, or answer null or false, when it is empty. No lock guards the slots, so
 * installation has to be over before other threads read them.
 */
#include "windows/window_hooks.h"

namespace ce::windows {

namespace {

// Installed once at start-up, before any window exists; read without a lock.
std::unique_ptr<ForeignWindows>& Foreign()
{
    static std::unique_ptr<ForeignWindows> foreign;
    return foreign;
}

ActivationHooks& Activation()
{
    static ActivationHooks hooks;
    return hooks;
}

std::function<bool(HWND)>& KeyboardMenu()
{
    static std::function<bool(HWND)> open;
    return open;
}

} // namespace

void SetForeignWindows(std::unique_ptr<ForeignWindows> foreign)
{
    // The slot owns the object, so replacing it destroys the previous one and leaves pointers
    // handed out earlier dangling.
    Foreign() = std::move(foreign);
}

ForeignWindows* ForeignOwnerOf(HWND window)
{
    ForeignWindows* foreign = Foreign().get();
    return foreign != nullptr && foreign->Owns(window) ? foreign : nullptr;
}

ForeignWindows* InstalledForeignWindows()
{
    return Foreign().get();
}

void SetActivationHooks(ActivationHooks hooks)
{
    Activation() = std::move(hooks);
}

void TopLevelCreated()
{
    if (Activation().topLevelCreated)
        Activation().topLevelCreated();
}

void TopLevelShown()
{
    if (Activation().topLevelShown)
        Activation().topLevelShown();
}

void SetKeyboardMenu(std::function<bool(HWND)> open)
{
    KeyboardMenu() = std::move(open);
}

bool OpenKeyboardMenu(HWND topLevel)
{
    // Calling an empty std::function throws, hence the test first.
    return KeyboardMenu() && KeyboardMenu()(topLevel);
}

} // namespace ce::windows
