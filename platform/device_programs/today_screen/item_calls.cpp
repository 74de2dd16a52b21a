#include "item_calls.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "resources/module_base.h"
#include "windows/call_in.h"

namespace ce::today {

namespace {

// Whose code a call runs.
struct Identity {
    std::u16string item; // empty: every item of the library
    std::u16string library;
    HMODULE module = nullptr;
};

enum class FrameKind {
    Running, // item code runs
    Naming,  // names the item for the calls inside; the screen's own code runs
    Waiting, // the thread waits for a message
};

struct Frame {
    FrameKind kind;
    ItemCall call;
    UINT message;
    std::shared_ptr<const Identity> who;
    std::int64_t since;
    std::uint64_t serial;
};

struct Library {
    HMODULE module;
    std::shared_ptr<const Identity> whole;
};

struct ItemWindow {
    HWND window;
    std::shared_ptr<const Identity> who;
};

// Touched only on the screen's thread, except `frozen`.
struct Watcher {
    std::optional<MarkPage> page;
    std::thread::id thread;
    bool installed = false;
    std::atomic<bool> frozen{false};
    std::vector<Library> libraries;
    std::vector<ItemWindow> windows;
    std::vector<Frame> frames;
    std::uint64_t nextSerial = 1;
    // What the mark shows: the frame and its start, or 0 for nothing.
    std::uint64_t publishedSerial = 0;
    std::int64_t publishedSince = 0;
};

Watcher& State()
{
    static Watcher watcher;
    return watcher;
}

bool OnScreenThread(const Watcher& watcher)
{
    return watcher.installed && !watcher.frozen.load() && std::this_thread::get_id() == watcher.thread;
}

void Publish(Watcher& watcher)
{
    if (!watcher.page)
        return;
    const Frame* top = watcher.frames.empty() ? nullptr : &watcher.frames.back();
    if (top != nullptr && top->kind == FrameKind::Running) {
        if (top->serial == watcher.publishedSerial && top->since == watcher.publishedSince)
            return;
        watcher.page->Running(top->call, top->message, top->who->item.empty(), top->who->item, top->who->library,
                              top->since);
        watcher.publishedSerial = top->serial;
        watcher.publishedSince = top->since;
    } else if (watcher.publishedSerial != 0) {
        watcher.page->NotRunning();
        watcher.publishedSerial = 0;
    }
}

void Push(Watcher& watcher, FrameKind kind, ItemCall call, UINT message, std::shared_ptr<const Identity> who)
{
    watcher.frames.push_back(Frame{kind, call, message, std::move(who), SteadyMilliseconds(), watcher.nextSerial++});
    Publish(watcher);
}

void Pop(Watcher& watcher)
{
    if (watcher.frames.empty())
        return;
    watcher.frames.pop_back();
    Publish(watcher);
}

const Library* LibraryOf(const Watcher& watcher, HMODULE module)
{
    auto found = std::find_if(watcher.libraries.begin(), watcher.libraries.end(),
                              [module](const Library& library) { return library.module == module; });
    return found != watcher.libraries.end() ? &*found : nullptr;
}

// The item whose window, or a window inside it, the call is for.
std::shared_ptr<const Identity> WindowOwner(const Watcher& watcher, HMODULE module, HWND window)
{
    constexpr int kDeepest = 64;
    for (int depth = 0; window != nullptr && depth < kDeepest; ++depth, window = GetParent(window)) {
        for (const ItemWindow& item : watcher.windows)
            if (item.window == window && item.who->module == module)
                return item.who;
    }
    return nullptr;
}

std::intptr_t EnterProcedure(const void* code, HWND window, UINT message)
{
    Watcher& watcher = State();
    if (!OnScreenThread(watcher))
        return 0;
    const HMODULE module = ce::resources::ModuleOf(code);
    const Library* library = module != nullptr ? LibraryOf(watcher, module) : nullptr;
    if (library == nullptr)
        return 0;
    // A window of an item's is that item's; otherwise the screen's call that
    // this one runs inside names it (the start that makes the window, the
    // options dialog); otherwise the library as a whole.
    if (auto owner = WindowOwner(watcher, module, window)) {
        Push(watcher, FrameKind::Running, ItemCall::Message, message, std::move(owner));
        return 1;
    }
    auto inside = std::find_if(watcher.frames.rbegin(), watcher.frames.rend(),
                               [module](const Frame& frame) { return frame.who && frame.who->module == module; });
    if (inside != watcher.frames.rend()) {
        const ItemCall call = inside->call == ItemCall::Options ? ItemCall::Options : ItemCall::Message;
        Push(watcher, FrameKind::Running, call, message, inside->who);
        return 1;
    }
    Push(watcher, FrameKind::Running, ItemCall::Message, message, library->whole);
    return 1;
}

void LeaveProcedure(std::intptr_t entered)
{
    Watcher& watcher = State();
    if (entered != 0 && !watcher.frozen.load())
        Pop(watcher);
}

void WaitBegins()
{
    Watcher& watcher = State();
    if (OnScreenThread(watcher))
        Push(watcher, FrameKind::Waiting, ItemCall::None, 0, nullptr);
}

void WaitEnds()
{
    Watcher& watcher = State();
    if (!OnScreenThread(watcher) || watcher.frames.empty() || watcher.frames.back().kind != FrameKind::Waiting)
        return;
    watcher.frames.pop_back();
    // The time an item's code waited for messages was not its own.
    const std::int64_t now = SteadyMilliseconds();
    for (Frame& frame : watcher.frames)
        frame.since = now;
    Publish(watcher);
}

constexpr windows::CallInObserver kObserver{EnterProcedure, LeaveProcedure, WaitBegins, WaitEnds};

// Among the first handlers that exit() runs, since it is registered after
// the watcher is made. Called while item code runs, the screen ends at once
// with the item's status: its teardown would run under the item's frames.
// Otherwise the mark stays as exit() found it, and what the process does
// while it ends no longer moves it.
void Freeze(int status, void*)
{
    Watcher& watcher = State();
    watcher.frozen.store(true);
    if (!watcher.page || watcher.page->Mark().runningSince.load() == 0)
        return;
    watcher.page->Mark().exiting.store(1);
    std::fflush(nullptr);
    _exit(status);
}

} // namespace

void WatchItemCalls(std::optional<MarkPage> page)
{
    Watcher& watcher = State();
    if (watcher.installed || !page)
        return;
    watcher.page.emplace(std::move(*page));
    watcher.thread = std::this_thread::get_id();
    watcher.installed = true;
    on_exit(Freeze, nullptr);
    windows::SetCallInObserver(&kObserver);
}

void MarkClosing()
{
    Watcher& watcher = State();
    if (watcher.page)
        watcher.page->Mark().closing.store(1);
}

void WatchLibrary(HMODULE module, std::u16string_view path)
{
    Watcher& watcher = State();
    if (!OnScreenThread(watcher) || LibraryOf(watcher, module) != nullptr)
        return;
    watcher.libraries.push_back(Library{module, std::make_shared<const Identity>(u"", std::u16string(path), module)});
}

void ForgetLibrary(HMODULE module)
{
    Watcher& watcher = State();
    if (OnScreenThread(watcher))
        std::erase_if(watcher.libraries, [module](const Library& library) { return library.module == module; });
}

void WatchItemWindow(HWND window, HMODULE module, std::u16string_view item)
{
    Watcher& watcher = State();
    const Library* library = OnScreenThread(watcher) ? LibraryOf(watcher, module) : nullptr;
    if (library == nullptr)
        return;
    watcher.windows.push_back(
        ItemWindow{window, std::make_shared<const Identity>(std::u16string(item), library->whole->library, module)});
}

void ForgetItemWindow(HWND window)
{
    Watcher& watcher = State();
    if (OnScreenThread(watcher))
        std::erase_if(watcher.windows, [window](const ItemWindow& item) { return item.window == window; });
}

ItemCallScope::ItemCallScope(ItemCall call, std::u16string_view item, std::u16string_view library, HMODULE module,
                             bool running)
    : entered_(OnScreenThread(State()))
{
    if (entered_)
        Push(State(), running ? FrameKind::Running : FrameKind::Naming, call, 0,
             std::make_shared<const Identity>(std::u16string(item), std::u16string(library), module));
}

ItemCallScope::~ItemCallScope()
{
    if (entered_ && !State().frozen.load())
        Pop(State());
}

} // namespace ce::today
