// The process's menus: a tree of items per menu, reached through handles
// that carry a generation, so a destroyed or stale handle is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "windef.h"

namespace ce::menus {

struct MenuItem {
    std::u16string text;
    UINT id = 0;
    UINT flags = 0;          // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_SEPARATOR, MF_POPUP
    HMENU submenu = nullptr; // held by this menu and destroyed with it

    bool IsSeparator() const;
    bool IsEnabled() const;
};

// A menu's fields belong to the thread that uses it, as windows' do.
struct Menu {
    std::vector<MenuItem> items;
    HMENU holder = nullptr; // the menu that holds this one as a pop-up
};

class MenuTable {
public:
    static MenuTable& Instance();

    HMENU Add(std::shared_ptr<Menu> menu);
    std::shared_ptr<Menu> Find(HMENU handle) const;
    // Releases the menu and every pop-up it holds, each once.
    void Remove(HMENU handle);
    std::size_t LiveCount() const;

private:
    MenuTable() = default;
    void RemoveLocked(HMENU handle);

    struct Slot {
        std::shared_ptr<Menu> menu;
        std::uint32_t generation = 0;
    };
    mutable std::mutex mutex_;
    std::vector<Slot> slots_;
    std::deque<std::size_t> free_; // oldest freed first, so generations wrap late
    std::size_t live_ = 0;
};

std::shared_ptr<Menu> FindMenu(HMENU handle); // sets ERROR_INVALID_MENU_HANDLE when refused

// Menus alive now; for tests.
std::size_t LiveMenuCount();

// Owns one menu handle and destroys it once.
class OwnedMenu {
public:
    OwnedMenu() = default;
    explicit OwnedMenu(HMENU menu) : menu_(menu) {}
    OwnedMenu(const OwnedMenu&) = delete;
    OwnedMenu& operator=(const OwnedMenu&) = delete;
    OwnedMenu(OwnedMenu&& other) noexcept;
    OwnedMenu& operator=(OwnedMenu&& other) noexcept;
    ~OwnedMenu();

    HMENU Get() const { return menu_; }
    explicit operator bool() const { return menu_ != nullptr; }
    HMENU Release();

private:
    HMENU menu_ = nullptr;
};

} // namespace ce::menus
