#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/text_convert.h"

#include "display/display.h"
#include "display/shown_frame.h"
#include "style/metrics.h"
#include "windows/input.h"
#include "windows/message_queue.h"
#include "windows/painting.h"
#include "windows/program_close.h"
#include "windows/window_manager.h"

namespace ce::display {

namespace {

struct SdlWindowDeleter {
    void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};

// One native window showing one top-level window's surface through the
// window's own framebuffer (no renderer, no GL). What was last sent to the
// native window is kept, so that a pass that changed nothing sends nothing.
struct NativeWindow {
    std::unique_ptr<SDL_Window, SdlWindowDeleter> window;
    bool shown = false;
    std::u16string title;
    int width = 0;
    int height = 0;
    ShownFrame frame;
    SDL_Surface* target = nullptr; // SDL's, valid while the window's size holds
};

int ChooseScale()
{
    if (const char* wanted = std::getenv("CE_DISPLAY_SCALE"))
        return std::clamp(std::atoi(wanted), 1, 8);
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0)
        return 2;
    return std::clamp(mode.h * 3 / 4 / ce::style::kScreenHeight, 1, 4);
}

class SdlDisplay final : public Display {
public:
    SdlDisplay() : scale_(ChooseScale()), thread_(std::this_thread::get_id())
    {
        wakeEvent_ = SDL_RegisterEvents(1);
        queue_ = ce::windows::MessageQueue::ForCurrentThread();
        queue_->SetExternalWait([this](auto deadline) { Wait(deadline); }, [this] { Wake(); });
    }

    ~SdlDisplay() override
    {
        queue_->SetExternalWait(nullptr, nullptr);
        windows_.clear();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // Painting may happen on any thread; the native windows are touched on
    // the display's thread only, at its next wait.
    void Present(HWND topLevel) override
    {
        {
            std::lock_guard lock(presentedMutex_);
            presented_.insert(topLevel);
        }
        if (std::this_thread::get_id() != thread_)
            Wake();
    }

    const char* Name() const override { return "sdl"; }

private:
    using Clock = ce::windows::MessageQueue::Clock;

    void Wake()
    {
        SDL_Event event{};
        event.type = wakeEvent_;
        SDL_PushEvent(&event);
    }

    void Wait(Clock::time_point deadline)
    {
        Flush();
        auto now = Clock::now();
        int timeout = -1;
        if (deadline != Clock::time_point::max())
            timeout = static_cast<int>(std::clamp<long long>(
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1, 0, 1 << 30));
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, timeout) == 0)
            return;
        Handle(event);
        while (SDL_PollEvent(&event))
            Handle(event);
    }

    HWND TopLevelOf(Uint32 windowId) const
    {
        for (const auto& [handle, native] : windows_)
            if (native.window && SDL_GetWindowID(native.window.get()) == windowId)
                return handle;
        return nullptr;
    }

    POINT ToScreen(HWND topLevel, int x, int y) const
    {
        RECT rect{};
        GetWindowRect(topLevel, &rect);
        return POINT{rect.left + x / scale_, rect.top + y / scale_};
    }

    void Handle(const SDL_Event& event)
    {
        switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT)
                if (HWND top = TopLevelOf(event.button.windowID))
                    ce::windows::PostPointerMessage(event.type == SDL_MOUSEBUTTONDOWN ? WM_LBUTTONDOWN : WM_LBUTTONUP,
                                                    ToScreen(top, event.button.x, event.button.y));
            break;
        case SDL_MOUSEMOTION:
            if (event.motion.state & SDL_BUTTON_LMASK)
                if (HWND top = TopLevelOf(event.motion.windowID))
                    ce::windows::PostPointerMessage(WM_MOUSEMOVE, ToScreen(top, event.motion.x, event.motion.y));
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            UINT key = KeyOf(event.key.keysym.sym);
            if (key != 0)
                ce::windows::PostKeyMessage(event.type == SDL_KEYDOWN ? WM_KEYDOWN : WM_KEYUP, key);
            break;
        }
        case SDL_TEXTINPUT:
            // Typed characters arrive as text, so key-downs of printable keys
            // are not translated a second time.
            for (const char* p = event.text.text; *p; ++p)
                if (static_cast<unsigned char>(*p) < 0x80 && *p >= 0x20)
                    ce::windows::PostKeyMessage(WM_CHAR, static_cast<unsigned char>(*p));
            break;
        case SDL_WINDOWEVENT:
            if (HWND top = TopLevelOf(event.window.windowID)) {
                // The desktop's close button, like its minimise button, does
                // what the handheld's X button does: it minimises the window
                // (and a program that ends on minimising ends). It runs as
                // work sent to the thread, as the session's ShowWindow does.
                if (event.window.event == SDL_WINDOWEVENT_MINIMIZED)
                    queue_->Send([top] { ShowWindow(top, SW_MINIMIZE); });
                else if (event.window.event == SDL_WINDOWEVENT_CLOSE)
                    queue_->Send([] { ce::windows::CloseProgram(); });
                else if (event.window.event == SDL_WINDOWEVENT_EXPOSED)
                    Lost(top);
            }
            break;
        }
    }

    static UINT KeyOf(SDL_Keycode key)
    {
        switch (key) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return VK_RETURN;
        case SDLK_ESCAPE:
            return VK_ESCAPE;
        case SDLK_TAB:
            return VK_TAB;
        case SDLK_BACKSPACE:
            return VK_BACK;
        case SDLK_DELETE:
            return VK_DELETE;
        case SDLK_LEFT:
            return VK_LEFT;
        case SDLK_RIGHT:
            return VK_RIGHT;
        case SDLK_UP:
            return VK_UP;
        case SDLK_DOWN:
            return VK_DOWN;
        case SDLK_HOME:
            return VK_HOME;
        case SDLK_END:
            return VK_END;
        }
        return 0;
    }

    // The native window lost its pixels (it was uncovered, or its surface
    // was made anew): all of it goes again at the next flush.
    void Lost(HWND top)
    {
        auto found = windows_.find(top);
        if (found != windows_.end())
            found->second.frame.Forget();
        std::lock_guard lock(presentedMutex_);
        presented_.insert(top);
    }

    // Brings every native window in line with its top-level window, touching
    // only what changed since the last flush.
    void Flush()
    {
        std::set<HWND> presented;
        {
            std::lock_guard lock(presentedMutex_);
            presented.swap(presented_);
        }
        for (HWND handle : presented)
            if (IsWindow(handle))
                windows_.try_emplace(handle);
        for (auto it = windows_.begin(); it != windows_.end();) {
            HWND handle = it->first;
            NativeWindow& native = it->second;
            if (!IsWindow(handle)) {
                it = windows_.erase(it);
                continue;
            }
            Follow(handle, native, presented.contains(handle));
            ++it;
        }
        // A window brought to the front here is raised on the desktop too,
        // so that a second start shows the running program.
        HWND foreground = GetForegroundWindow();
        if (foreground != raised_) {
            auto found = windows_.find(foreground);
            if (found != windows_.end() && found->second.window)
                SDL_RaiseWindow(found->second.window.get());
            raised_ = foreground;
        }
    }

    void Follow(HWND handle, NativeWindow& native, bool presented)
    {
        RECT rect{};
        GetWindowRect(handle, &rect);
        int width = std::max<int>(rect.right - rect.left, 1);
        int height = std::max<int>(rect.bottom - rect.top, 1);
        // A minimised window leaves the desktop as it leaves the handheld's
        // screen, until it is shown again.
        auto object = ce::windows::FindWindowObject(handle);
        bool visible = IsWindowVisible(handle) && object && !object->minimized;
        char16_t text[128];
        int length = GetWindowText(handle, text, 128);
        std::u16string_view title(text, static_cast<std::size_t>(std::max(length, 0)));

        if (!native.window) {
            if (!visible)
                return;
            native.window.reset(SDL_CreateWindow(ce::ToUtf8(title).c_str(), 60 + rect.left * scale_,
                                                 60 + rect.top * scale_, width * scale_, height * scale_,
                                                 SDL_WINDOW_SHOWN));
            if (!native.window)
                return;
            native.shown = true;
            native.title = title;
            native.width = width;
            native.height = height;
            native.frame.Forget();
            presented = true;
        }
        SDL_Window* window = native.window.get();
        if (visible != native.shown) {
            if (visible)
                SDL_ShowWindow(window);
            else
                SDL_HideWindow(window);
            native.shown = visible;
            native.frame.Forget();
            presented = true;
        }
        if (!visible)
            return;
        if (title != native.title) {
            SDL_SetWindowTitle(window, ce::ToUtf8(title).c_str());
            native.title = title;
        }
        if (width != native.width || height != native.height) {
            SDL_SetWindowSize(window, width * scale_, height * scale_);
            native.width = width;
            native.height = height;
            native.frame.Forget();
            presented = true;
        }
        if (presented)
            Draw(handle, native);
    }

    // Sends the rows of the top-level window's surface that changed since
    // they were last sent, scaled, through the native window's framebuffer.
    void Draw(HWND handle, NativeWindow& native)
    {
        auto surface = ce::windows::SurfaceOf(handle);
        if (!surface)
            return;
        SDL_Surface* target = SDL_GetWindowSurface(native.window.get());
        if (!target)
            return;
        if (target != native.target) {
            native.frame.Forget();
            native.target = target;
        }
        std::vector<RECT> bands = native.frame.Take(*surface);
        if (bands.empty())
            return;
        std::vector<SDL_Rect> sent;
        sent.reserve(bands.size());
        if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0)
            return;
        for (const RECT& band : bands)
            if (auto rect = ScaleInto(*surface, band, target))
                sent.push_back(*rect);
        if (SDL_MUSTLOCK(target))
            SDL_UnlockSurface(target);
        if (!sent.empty())
            SDL_UpdateWindowSurfaceRects(native.window.get(), sent.data(), static_cast<int>(sent.size()));
    }

    // Copies one band of the surface, each pixel a scale-by-scale block,
    // into the framebuffer; the part of the framebuffer written, if any.
    std::optional<SDL_Rect> ScaleInto(const ce::gdi::Surface& from, const RECT& band, SDL_Surface* to)
    {
        int left = static_cast<int>(band.left) * scale_;
        int top = static_cast<int>(band.top) * scale_;
        int right = std::min(static_cast<int>(band.right) * scale_, to->w);
        int bottom = std::min(static_cast<int>(band.bottom) * scale_, to->h);
        if (left >= right || top >= bottom)
            return std::nullopt;
        int width = right - left;
        row_.resize(static_cast<std::size_t>(width));
        bool direct = to->format->format == SDL_PIXELFORMAT_RGB888 || to->format->format == SDL_PIXELFORMAT_ARGB8888;
        for (int y = top; y < bottom; ++y) {
            auto source = from.Row(y / scale_);
            for (int x = 0; x < width; ++x)
                row_[static_cast<std::size_t>(x)] = source[static_cast<std::size_t>((left + x) / scale_)];
            auto* line = static_cast<std::uint8_t*>(to->pixels) + static_cast<std::size_t>(y) * to->pitch;
            if (direct)
                std::memcpy(line + static_cast<std::size_t>(left) * 4, row_.data(), row_.size() * 4);
            else
                SDL_ConvertPixels(width, 1, SDL_PIXELFORMAT_RGB888, row_.data(), width * 4, to->format->format,
                                  line + static_cast<std::size_t>(left) * to->format->BytesPerPixel, to->pitch);
        }
        return SDL_Rect{left, top, width, bottom - top};
    }

    int scale_;
    Uint32 wakeEvent_;
    std::shared_ptr<ce::windows::MessageQueue> queue_;
    std::thread::id thread_;
    std::map<HWND, NativeWindow> windows_;
    HWND raised_ = nullptr;
    std::mutex presentedMutex_;
    std::set<HWND> presented_;
    std::vector<std::uint32_t> row_;
};

} // namespace

std::unique_ptr<Display> MakeSdlDisplay()
{
    // The process's own handlers decide what SIGINT and SIGTERM do; SDL would
    // turn them into a quit event nobody asked for.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Window surfaces stay plain shared memory images: a texture behind them
    // would load the GL stack for a 240-by-320 picture.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // A status window is no reason to keep the desktop's screen saver away
    // (and holding it off would poke the display server twice a minute).
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return nullptr;
    return std::make_unique<SdlDisplay>();
}

} // namespace ce::display
