// The custom items on the Today screen: their libraries, their windows, the
// heights they ask for and where they stand.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>
#include <todaycmn.h>

namespace ce::today {

struct HostedItem {
    std::u16string name; // the registration's, whole
    TODAYLISTITEM record{};
    HWND window = nullptr;
    int height = 0;              // the height it asked for at the last layout
    bool reportedHeight = false; // its excess height is on standard error
};

class ItemHost {
public:
    // Items stand one under another from `top` of the Today window.
    ItemHost(HWND screen, int top) : screen_(screen), top_(top) {}
    ItemHost(const ItemHost&) = delete;
    ItemHost& operator=(const ItemHost&) = delete;
    ~ItemHost();

    // Drops every item window and makes one for each enabled custom item.
    void Reload();
    void Drop();
    // Asks each item whether its cached data changed; true when a height
    // moved or an item went away, so that the items need laying out again.
    bool AskHeights();
    void Layout();
    // Tells every item that the screen is repainted as a whole.
    void ClearCaches();

    // The library at a device path, loaded on first use (for the item
    // named) and kept while the screen runs: a window class an item
    // registers outlives its windows. Without it, GetLastError says why.
    HMODULE Library(const std::u16string& path, const std::u16string& item);

    const std::vector<std::unique_ptr<HostedItem>>& Items() const { return items_; }

private:
    struct LoadedLibrary {
        std::u16string path; // as the registration gives it
        HMODULE module = nullptr;
    };

    std::unique_ptr<HostedItem> Start(const struct Registration& registration);
    void Unload(const LoadedLibrary& library);
    // With no item window left: lets go of each library whose file was
    // replaced since it was loaded, so that the next start loads the new one.
    void ReleaseReplacedLibraries();

    HWND screen_;
    int top_;
    std::map<std::u16string, LoadedLibrary> libraries_; // by folded path
    std::vector<std::unique_ptr<HostedItem>> items_;
};

} // namespace ce::today
