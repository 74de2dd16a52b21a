/*
 * Brings the registered custom items onto the Today screen: it loads their libraries, has each one
 * make its window and stacks the windows from top to bottom. Reload runs the whole sequence, and
 * its order matters: old windows go first, then replaced libraries, then each enabled item starts,
 * and only after that are heights asked for and laid out. AskHeights lets the items refresh the
 * cyp in their records, which Layout then reads. Loading, starting and unloading run inside an
 * ItemCallScope, and libraries and windows are watched from when they appear until they are gone.
 */
#include "item_host.h"

#include <algorithm>
#include <cctype>

#include "item_calls.h"
#include "processes/device_file.h"
#include "processes/loaded_modules.h"
#include "registrations.h"
#include "resources/module_base.h"
#include "windows/class_registration.h"

namespace ce::today {

namespace {

// Makes the key of libraries_, so that registrations spelling one path as "\Windows\A.dll" and
// "\windows\a.DLL" share a single module. Characters from 128 up stay as they are, which also
// keeps tolower within its range.
std::u16string Folded(const std::u16string& path)
{
    std::u16string folded = path;
    for (auto& c : folded)
        if (c < 128)
            c = static_cast<char16_t>(std::tolower(c));
    return folded;
}

// Cuts a text that is too long and always ends it: with N = 4, "clock" becomes "clo" and a null.
template <std::size_t N>
void CopyText(WCHAR (&to)[N], const std::u16string& from)
{
    std::size_t length = std::min(from.size(), N - 1);
    std::copy_n(from.begin(), length, to);
    to[length] = 0;
}

} // namespace

ItemHost::~ItemHost()
{
    // The windows go before the libraries, because their procedures lie in the code unloaded next.
    Drop();
    for (auto& [folded, library] : libraries_)
        Unload(library);
}

HMODULE ItemHost::Library(const std::u16string& path, const std::u16string& item)
{
    auto folded = Folded(path);
    if (auto found = libraries_.find(folded); found != libraries_.end())
        return found->second.module;
    HMODULE module;
    DWORD error;
    {
        ItemCallScope loading(ItemCall::Load, item, path, nullptr);
        module = LoadLibrary(path.c_str());
        // Read before the scope ends, since its destructor may make calls that change the last
        // error.
        error = GetLastError();
    }
    if (module != nullptr) {
        // Only a successful load is kept, so a library that failed is tried again at the next
        // call.
        libraries_.emplace(folded, LoadedLibrary{path, module});
        WatchLibrary(module, path);
    }
    // Put back after the bookkeeping, for Start passes GetLastError on to LibraryFailure.
    SetLastError(error);
    return module;
}

void ItemHost::Unload(const LoadedLibrary& library)
{
    {
        ItemCallScope unloading(ItemCall::Unload, u"", library.path, library.module);
        FreeLibrary(library.module);
    }
    // Forgotten only after FreeLibrary returns, so the library still counts as an item's while its
    // destructors run.
    ForgetLibrary(library.module);
}

void ItemHost::ReleaseReplacedLibraries()
{
    using ce::processes::LoadedModules;
    // The header has no step: a kept library moves the iterator on itself, and an unloaded one
    // takes the iterator erase returns.
    for (auto at = libraries_.begin(); at != libraries_.end();) {
        const auto& [path, module] = at->second;
        // A library whose file is gone (its package was removed) or the same
        // stays as it is.
        const ce::processes::DeviceFile now =
            ce::processes::ResolveDeviceFile(path.c_str(), ce::processes::FileUse::Library);
        const auto current =
            now.error == ERROR_SUCCESS ? ce::processes::IdentityOfFile(now.opened.Get()) : std::nullopt;
        if (!current || current == LoadedModules::Process().IdentityOf(module)) {
            ++at;
            continue;
        }
        // Its classes' procedures go with it; a window of them still open
        // elsewhere keeps the old library.
        const HMODULE library = module;
        if (!ce::windows::UnregisterLibraryClasses(
                [library](const void* address) { return ce::resources::ModuleOf(address) == library; })) {
            ReportBadItem(path, "keeps its old library: a window of its classes is still open");
            ++at;
            continue;
        }
        Unload(at->second);
        at = libraries_.erase(at);
    }
}

std::unique_ptr<HostedItem> ItemHost::Start(const Registration& registration)
{
    HMODULE module = Library(registration.library, registration.name);
    if (module == nullptr) {
        ReportBadItem(registration.name, LibraryFailure(GetLastError()));
        return nullptr;
    }
    // An ordinal goes in place of the name pointer; GetProcAddress takes a value that fits in the
    // low word as an ordinal.
    auto initialize = reinterpret_cast<PFNCUSTOMINITIALIZEITEM>(
        GetProcAddress(module, reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(ORDINAL_INITIALIZEITEM))));
    if (initialize == nullptr) {
        ReportBadItem(registration.name, "has no export 240");
        return nullptr;
    }
    // Held on the heap so that the record's address stays the same when items_ grows: the item
    // gets this pointer now and again with each WM_TODAYCUSTOM_QUERYREFRESHCACHE.
    auto item = std::make_unique<HostedItem>();
    item->name = registration.name;
    CopyText(item->record.szName, registration.name);
    CopyText(item->record.szDLLPath, registration.library);
    item->record.tlit = tlitCustom;
    item->record.fEnabled = TRUE;
    item->record.fOptions = registration.options;
    item->record.hinstDLL = module;
    HWND window;
    {
        ItemCallScope starting(ItemCall::Start, registration.name, registration.library, module);
        window = initialize(&item->record, screen_);
    }
    // Only a living window that is a direct child of the screen will do, since Layout places it in
    // the screen's client coordinates.
    if (window == nullptr || !IsWindow(window) || GetParent(window) != screen_) {
        ReportBadItem(registration.name, "made no item window");
        return nullptr;
    }
    WatchItemWindow(window, module, registration.name);
    item->window = window;
    item->record.hwndCustom = window;
    return item;
}

void ItemHost::Reload()
{
    Drop();
    // Must stand between Drop and the starts: an open window would keep its class registered, and
    // Library would hand the old module to the new items.
    ReleaseReplacedLibraries();
    for (const auto& registration : ReadRegistrations()) {
        if (registration.type != tlitCustom || !registration.enabled)
            continue;
        // Switched on again by other means than the settings page.
        if (!registration.fault.empty())
            ForgetFault(registration.name);
        if (auto item = Start(registration))
            items_.push_back(std::move(item));
    }
    // The result does not matter here, as the layout follows in any case; the call is for the
    // fresh cyp values.
    AskHeights();
    Layout();
    InvalidateRect(screen_, nullptr, TRUE);
}

void ItemHost::Drop()
{
    for (auto& item : items_) {
        if (IsWindow(item->window))
            DestroyWindow(item->window);
        // After DestroyWindow, so that the messages sent while the window goes still count as the
        // item's.
        ForgetItemWindow(item->window);
    }
    items_.clear();
}

// Items whose windows are gone leave the list first, so that the messages go to those that remain.
bool ItemHost::AskHeights()
{
    bool changed = false;
    std::erase_if(items_, [&](const std::unique_ptr<HostedItem>& item) {
        if (IsWindow(item->window))
            return false;
        ForgetItemWindow(item->window);
        ReportBadItem(item->name, "lost its window");
        changed = true;
        return true;
    });
    for (auto& item : items_) {
        if (SendMessage(item->window, WM_TODAYCUSTOM_QUERYREFRESHCACHE, reinterpret_cast<WPARAM>(&item->record), 0))
            changed = true;
        // Capped as in Layout, so a steady request compares equal: a cyp of 0xFFFFFFFF is 0x7FFF
        // on both sides and does not ask for a new layout each time.
        if (static_cast<int>(std::min<DWORD>(item->record.cyp, 0x7FFF)) != item->height)
            changed = true;
    }
    return changed;
}

void ItemHost::Layout()
{
    RECT client;
    GetClientRect(screen_, &client);
    int y = top_;
    for (auto& item : items_) {
        // An item cannot take more than what is left of the screen.
        int room = std::max<int>(0, client.bottom - y);
        // With a client bottom of 320 and y at 300, an item asking for 40 gets 20; the items after
        // it have no room and get height 0.
        int height = static_cast<int>(std::min<DWORD>(item->record.cyp, static_cast<DWORD>(room)));
        // Reported once for each HostedItem; a Reload makes new ones, which may report again.
        if (item->record.cyp > static_cast<DWORD>(room) && !item->reportedHeight) {
            ReportBadItem(item->name, "asks for more height than the screen has");
            item->reportedHeight = true;
        }
        MoveWindow(item->window, 0, y, client.right - client.left, height, TRUE);
        // The height asked for, not the one given: storing the 20 of a cut-off 40 would make
        // AskHeights see a change at every call.
        item->height = static_cast<int>(std::min<DWORD>(item->record.cyp, 0x7FFF));
        y += height;
    }
}

void ItemHost::ClearCaches()
{
    for (auto& item : items_)
        if (IsWindow(item->window))
            SendMessage(item->window, WM_TODAYCUSTOM_CLEARCACHE, 0, 0);
}

} // namespace ce::today
