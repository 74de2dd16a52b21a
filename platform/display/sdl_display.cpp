#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "base/text_convert.h"

#include "display/display.h"
#include "style/metrics.h"
#include "windows/input.h"
#include "windows/message_queue.h"
#include "windows/painting.h"
#include "windows/window_manager.h"

namespace ce::display {

namespace {

struct SdlWindowDeleter {
    void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};
struct SdlRendererDeleter {
    void operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
};
struct SdlTextureDeleter {
    void operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }
};

// One native window showing one top-level window's surface.
struct NativeWindow {
    std::unique_ptr<SDL_Window, SdlWindowDeleter> window;
    std::unique_ptr<SDL_Renderer, SdlRendererDeleter> renderer;
    std::unique_ptr<SDL_Texture, SdlTextureDeleter> texture;
    int textureWidth = 0;
    int textureHeight = 0;
    bool dirty = true;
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
    SdlDisplay() : scale_(ChooseScale())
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

    void Present(HWND topLevel) override
    {
        auto& native = windows_[topLevel];
        native.dirty = true;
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
            timeout = static_cast<int>(
                std::clamp<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1, 0, 1 << 30));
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
                if (event.window.event == SDL_WINDOWEVENT_MINIMIZED)
                    PostMessage(top, WM_SIZE, SIZE_MINIMIZED, 0);
                else if (event.window.event == SDL_WINDOWEVENT_CLOSE)
                    PostMessage(top, WM_CLOSE, 0, 0);
                else if (event.window.event == SDL_WINDOWEVENT_EXPOSED)
                    windows_[top].dirty = true;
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

    // Brings every native window in line with its top-level window.
    void Flush()
    {
        for (auto it = windows_.begin(); it != windows_.end();) {
            HWND handle = it->first;
            NativeWindow& native = it->second;
            if (!IsWindow(handle)) {
                it = windows_.erase(it);
                continue;
            }
            RECT rect{};
            GetWindowRect(handle, &rect);
            int width = std::max<int>(rect.right - rect.left, 1);
            int height = std::max<int>(rect.bottom - rect.top, 1);
            bool visible = IsWindowVisible(handle);
            if (!native.window && visible) {
                native.window.reset(SDL_CreateWindow("", 60 + rect.left * scale_, 60 + rect.top * scale_,
                                                     width * scale_, height * scale_, SDL_WINDOW_SHOWN));
                if (native.window)
                    native.renderer.reset(SDL_CreateRenderer(native.window.get(), -1, 0));
                native.dirty = true;
            }
            if (native.window) {
                if (!visible) {
                    SDL_HideWindow(native.window.get());
                } else {
                    SDL_ShowWindow(native.window.get());
                    char16_t title[128];
                    int length = GetWindowText(handle, title, 128);
                    SDL_SetWindowTitle(native.window.get(),
                                       ce::ToUtf8(std::u16string_view(title, static_cast<std::size_t>(length))).c_str());
                    SDL_SetWindowSize(native.window.get(), width * scale_, height * scale_);
                    if (native.dirty)
                        Draw(handle, native, width, height);
                }
            }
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

    void Draw(HWND handle, NativeWindow& native, int width, int height)
    {
        auto surface = ce::windows::SurfaceOf(handle);
        if (!surface || !native.renderer)
            return;
        if (!native.texture || native.textureWidth != width || native.textureHeight != height) {
            native.texture.reset(SDL_CreateTexture(native.renderer.get(), SDL_PIXELFORMAT_RGB888,
                                                   SDL_TEXTUREACCESS_STREAMING, width, height));
            native.textureWidth = width;
            native.textureHeight = height;
        }
        if (!native.texture)
            return;
        SDL_UpdateTexture(native.texture.get(), nullptr, surface->Pixels().data(),
                          static_cast<int>(surface->Width() * sizeof(std::uint32_t)));
        SDL_RenderClear(native.renderer.get());
        SDL_RenderCopy(native.renderer.get(), native.texture.get(), nullptr, nullptr);
        SDL_RenderPresent(native.renderer.get());
        native.dirty = false;
    }

    int scale_;
    Uint32 wakeEvent_;
    std::shared_ptr<ce::windows::MessageQueue> queue_;
    std::map<HWND, NativeWindow> windows_;
    HWND raised_ = nullptr;
};

} // namespace

std::unique_ptr<Display> MakeSdlDisplay()
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return nullptr;
    return std::make_unique<SdlDisplay>();
}

} // namespace ce::display
