#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/text_convert.h"

#include "display/compose_cache.h"
#include "display/display.h"
#include "drawing/color.h"
#include "display/display_variables.h"
#include "display/lost_connection.h"
#include "display/shown_windows.h"
#include "display/program_icon.h"
#include "display/scaled_copy.h"
#include "display/screen_image.h"
#include "display/screen_placement.h"
#include "display/sdl_input.h"
#include "display/shown_frame.h"
#include "style/colors.h"
#include "style/metrics.h"
#include "windows/message_queue.h"
#include "windows/painting.h"
#include "windows/program_close.h"
#include "windows/window_manager.h"
#include "windows/window_queries.h"

namespace ce::display {

namespace {

using Clock = ce::windows::MessageQueue::Clock;

// The screen goes out at most this often, however fast it changes.
constexpr auto kFrame = std::chrono::microseconds(16667);
// What a window manager's frame may add to the window's height, kept free
// when the default scale is chosen.
constexpr int kFrameAllowance = 48;

struct SdlWindowDeleter {
    void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};

struct SdlSurfaceDeleter {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};

// The desktop's usable area (without its panels) on the display at `index`.
std::optional<SDL_Rect> UsableArea(int index)
{
    SDL_Rect usable;
    if (index < 0 || SDL_GetDisplayUsableBounds(index, &usable) != 0)
        return std::nullopt;
    return usable;
}

// CE_DISPLAY_SCALE's scale, else the largest whole multiple of the
// handheld's screen that fits the desktop's usable area. A value that names
// no scale is said once and left for the fitting scale: the window still
// shows, only at another size.
int ChooseScale()
{
    std::string warning;
    if (auto wanted = ReadScale(std::getenv("CE_DISPLAY_SCALE"), &warning))
        return *wanted;
    if (!warning.empty())
        std::fprintf(stderr, "%s\n", warning.c_str());
    auto usable = UsableArea(0);
    if (!usable)
        return 2;
    return LargestScaleWithin(usable->w, usable->h - kFrameAllowance);
}

// The text of the program's window in front: the foreground window, else
// the topmost one shown that takes activation.
std::u16string FrontTitle(const std::vector<Placed>& shown)
{
    HWND front = GetForegroundWindow();
    if (std::none_of(shown.begin(), shown.end(), [front](const Placed& p) { return p.window == front; })) {
        front = nullptr;
        for (const Placed& placed : shown) {
            if (!ce::windows::IsDestroyed(placed.window) && !(ce::windows::ExStyle(placed.window) & WS_EX_NOACTIVATE)) {
                front = placed.window;
                break;
            }
        }
    }
    char16_t text[256];
    int length = front ? GetWindowText(front, text, 256) : 0;
    return std::u16string(text, static_cast<std::size_t>(std::max(length, 0)));
}

// One native window for the whole program: the handheld's screen as the
// program's top-level windows compose it, at the largest whole scale that
// fits the window (which the desktop may resize and maximise), centred in a
// margin of the navigation bar's colour, drawn into the window's own
// framebuffer (a shared-memory image, no renderer and
// no GL). What was last sent is kept, so only the bands of rows that changed
// go out, and a pass that changed nothing sends nothing.
class SdlDisplay final : public Display {
public:
    SdlDisplay()
        : scale_(ChooseScale()), thread_(std::this_thread::get_id()),
          screen_(ce::style::kScreenWidth, ce::style::kScreenHeight)
    {
        wakeEvent_ = SDL_RegisterEvents(1);
        queue_ = ce::windows::MessageQueue::ForCurrentThread();
        queue_->SetExternalWait([this](auto deadline) { Wait(deadline); }, [this] { Wake(); }, [this] { Pump(); });
    }

    ~SdlDisplay() override
    {
        queue_->SetExternalWait(nullptr, nullptr, nullptr);
        window_.reset();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // Painting may happen on any thread; the native window is touched on
    // the display's thread only, in its message loop.
    void Present(HWND) override
    {
        presented_.store(true, std::memory_order_release);
        Wake();
    }

    const char* Name() const override { return "sdl"; }

private:
    // Another thread's news reaches the display's thread while it waits.
    void Wake()
    {
        if (std::this_thread::get_id() == thread_)
            return;
        SDL_Event event{};
        event.type = wakeEvent_;
        SDL_PushEvent(&event);
    }

    // Between messages. A thread that waits now and then shows its screen
    // in its waits, once its paints are all done; one whose messages never
    // run out (timers always due) gets input and the screen here, once a
    // frame.
    void Pump()
    {
        flushWanted_ = true; // a message may have changed what shows
        auto now = Clock::now();
        if (now - lastWait_ < kFrame || now < nextFrame_)
            return;
        SDL_Event event;
        while (SDL_PollEvent(&event))
            Handle(event);
        Flush();
    }

    // Nothing to do: show what changed (at most once a frame), then sleep
    // in SDL's wait until the deadline, an event, or the next frame when
    // the screen still has something to show.
    void Wait(Clock::time_point deadline)
    {
        bool wanted = flushWanted_ || presented_.load(std::memory_order_acquire);
        if (wanted && Clock::now() >= nextFrame_) {
            Flush();
            wanted = false;
        }
        auto until = wanted ? std::min(deadline, nextFrame_) : deadline;
        int timeout = -1;
        if (until != Clock::time_point::max()) {
            auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
            timeout = static_cast<int>(std::clamp<long long>(left, 0, 1 << 30));
        }
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, timeout) != 0) {
            Handle(event);
            while (SDL_PollEvent(&event))
                Handle(event);
        }
        lastWait_ = Clock::now();
    }

    // Input goes to the windows; what it asks of the display is done here.
    void Handle(const SDL_Event& event)
    {
        const DisplayRequest request =
            input_.Translate(event, window_ ? SDL_GetWindowID(window_.get()) : 0, placement_);
        switch (request.kind) {
        case DisplayRequest::Kind::None:
            break;
        case DisplayRequest::Kind::Close:
            // The frame's close button does what the handheld's X does, on
            // the windows' own terms: as work sent to the thread.
            queue_->Send([] { ce::windows::CloseProgram(); });
            break;
        case DisplayRequest::Kind::Redraw:
            // The native window lost its pixels, or took another size: all go
            // again, and the pointer maps through the new placement at once.
            if (window_) {
                int width = 0, height = 0;
                SDL_GetWindowSize(window_.get(), &width, &height);
                placement_ = PlaceScreen(width, height);
            }
            lost_ = true;
            flushWanted_ = true;
            break;
        case DisplayRequest::Kind::Rescale:
            ChangeScale(request.step);
            break;
        }
    }

    // The window becomes the screen at one scale more or less than it shows
    // now, up to the largest whose window, frame included, fits the usable
    // area of the desktop it is on, and stays inside that area.
    void ChangeScale(int step)
    {
        if (!window_) {
            scale_ = std::clamp(scale_ + step, kSmallestScale, kLargestScale);
            return;
        }
        int top = 0, left = 0, bottom = 0, right = 0;
        if (SDL_GetWindowBordersSize(window_.get(), &top, &left, &bottom, &right) != 0) {
            top = kFrameAllowance; // the frame is not known: a title bar's room
            left = bottom = right = 0;
        }
        auto usable = UsableArea(SDL_GetWindowDisplayIndex(window_.get()));
        int largest = usable ? LargestScaleWithin(usable->w - left - right, usable->h - top - bottom) : kLargestScale;
        int scale = std::max(kSmallestScale, placement_.scale + step);
        if (step > 0 && scale > largest)
            return; // no larger than the desktop holds, and never smaller for Ctrl+plus
        int width = ce::style::kScreenWidth * scale;
        int height = ce::style::kScreenHeight * scale;
        int shownWidth = 0, shownHeight = 0;
        SDL_GetWindowSize(window_.get(), &shownWidth, &shownHeight);
        if (scale == placement_.scale && width == shownWidth && height == shownHeight)
            return;
        scale_ = scale;
        if (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_MAXIMIZED)
            SDL_RestoreWindow(window_.get());
        SDL_SetWindowSize(window_.get(), width, height);
        if (usable) {
            int x = 0, y = 0;
            SDL_GetWindowPosition(window_.get(), &x, &y);
            int keptX =
                std::clamp(x, usable->x + left, std::max(usable->x + left, usable->x + usable->w - right - width));
            int keptY =
                std::clamp(y, usable->y + top, std::max(usable->y + top, usable->y + usable->h - bottom - height));
            if (keptX != x || keptY != y)
                SDL_SetWindowPosition(window_.get(), keptX, keptY);
        }
        placement_ = PlaceScreen(width, height);
        lost_ = true;
        flushWanted_ = true;
    }

    bool Create(const std::u16string& title)
    {
        window_.reset(SDL_CreateWindow(ce::ToUtf8(title).c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       ce::style::kScreenWidth * scale_, ce::style::kScreenHeight * scale_,
                                       SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE));
        if (!window_)
            return false;
        // Smaller than the screen at scale 1, the window would cut it.
        SDL_SetWindowMinimumSize(window_.get(), ce::style::kScreenWidth, ce::style::kScreenHeight);
        placement_ = PlaceScreen(ce::style::kScreenWidth * scale_, ce::style::kScreenHeight * scale_);
        title_ = title;
        if (auto icon = ProgramIcon()) {
            std::unique_ptr<SDL_Surface, SdlSurfaceDeleter> image(SDL_CreateRGBSurfaceWithFormatFrom(
                icon->argb.data(), icon->width, icon->height, 32, icon->width * 4, SDL_PIXELFORMAT_ARGB8888));
            if (image)
                SDL_SetWindowIcon(window_.get(), image.get());
        }
        // A new window comes to the front by itself.
        raised_ = ce::windows::WindowManager::Instance().foregroundRequests.load(std::memory_order_relaxed);
        return true;
    }

    // Brings the native window in line with the program's screen, touching
    // only what changed since the last flush.
    void Flush()
    {
        nextFrame_ = Clock::now() + kFrame;
        flushWanted_ = false;
        bool presented = presented_.exchange(false, std::memory_order_acq_rel);
        std::vector<Placed> shown = ShownWindows();
        if (shown.empty()) {
            // Nothing of the program shows: neither does its native window.
            if (window_ && visible_)
                SDL_HideWindow(window_.get());
            visible_ = false;
            placed_.clear();
            return;
        }
        std::u16string title = FrontTitle(shown);
        if (!window_ && !Create(title))
            return;
        if (title != title_) {
            SDL_SetWindowTitle(window_.get(), ce::ToUtf8(title).c_str());
            title_ = title;
        }
        if (!visible_) {
            SDL_ShowWindow(window_.get());
            visible_ = true;
            lost_ = true;
        }
        bool composed = presented || shown != placed_;
        if (composed) {
            ComposeScreenInto(screen_);
            placed_ = std::move(shown);
        }
        if ((composed || lost_) && !(SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_MINIMIZED))
            Draw();
        Raise();
    }

    // SetForegroundWindow on one of the program's windows, from here or from
    // another process, brings the native window forward and gives it the keys.
    void Raise()
    {
        auto requests = ce::windows::WindowManager::Instance().foregroundRequests.load(std::memory_order_relaxed);
        if (requests == raised_)
            return;
        raised_ = requests;
        Uint32 flags = SDL_GetWindowFlags(window_.get());
        if (flags & SDL_WINDOW_MINIMIZED)
            SDL_RestoreWindow(window_.get());
        else if (flags & SDL_WINDOW_INPUT_FOCUS)
            return;
        SDL_RaiseWindow(window_.get());
    }

    // Sends the rows of the screen that changed since they were last sent,
    // scaled, through the native window's framebuffer; after a loss or a new
    // size, the whole window with its margin.
    void Draw()
    {
        SDL_Surface* target = SDL_GetWindowSurface(window_.get());
        if (!target)
            return;
        const ScreenPlacement placement = PlaceScreen(target->w, target->h);
        bool whole = target != target_ || lost_ || placement != placement_;
        if (whole) {
            frame_.Forget();
            target_ = target;
            placement_ = placement;
            lost_ = false;
        }
        std::vector<RECT> bands = frame_.Take(screen_);
        if (bands.empty())
            return;
        if (whole)
            FillMargin(placement_, gdi::ToPixel(GetSysColor(ce::style::CaptionFace())) & 0xFFFFFF, target);
        std::vector<SDL_Rect> sent;
        sent.reserve(bands.size());
        if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0)
            return;
        for (const RECT& band : bands)
            if (auto rect = CopyScaled(screen_, band, placement_, target, row_))
                sent.push_back(*rect);
        if (SDL_MUSTLOCK(target))
            SDL_UnlockSurface(target);
        if (whole)
            SDL_UpdateWindowSurface(window_.get());
        else if (!sent.empty())
            SDL_UpdateWindowSurfaceRects(window_.get(), sent.data(), static_cast<int>(sent.size()));
    }

    int scale_;                 // of the window as made or last asked for
    ScreenPlacement placement_; // of the screen in the window as it is
    Uint32 wakeEvent_ = 0;
    std::shared_ptr<ce::windows::MessageQueue> queue_;
    std::thread::id thread_;

    std::unique_ptr<SDL_Window, SdlWindowDeleter> window_;
    bool visible_ = false;
    bool lost_ = false;
    SdlInput input_;
    std::u16string title_;
    std::uint64_t raised_ = 0;
    SDL_Surface* target_ = nullptr; // SDL's, valid while the window's size holds

    ce::gdi::Surface screen_;    // the composed screen
    std::vector<Placed> placed_; // the windows it was composed from
    ShownFrame frame_;           // what the native window shows
    std::vector<std::uint32_t> row_;

    std::atomic<bool> presented_{false};
    bool flushWanted_ = false;
    Clock::time_point nextFrame_{};
    Clock::time_point lastWait_{}; // when the thread last came out of a wait
};

} // namespace

} // namespace ce::display

// The one name looked up in this library, which a program loads only when
// it asks for the SDL display (sdl_library.cpp): null when SDL cannot open a
// video device, with SDL's reason in why.
extern "C" ce::display::Display* CeplatMakeSdlDisplay(std::string* why)
{
    using namespace ce::display;
    // The process's own handlers decide what SIGINT and SIGTERM do; SDL would
    // turn them into a quit event nobody asked for.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Window surfaces stay plain shared memory images: a texture behind them
    // would load the GL stack for a 240-by-320 picture.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // A status window is no reason to keep the desktop's screen saver away
    // (and holding it off would poke the display server twice a minute).
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // The click that brings the window forward also acts, as a tap does.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    UseComposeCache();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (why)
            *why = SDL_GetError();
        return nullptr;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && std::strcmp(driver, "x11") == 0)
        EndOnLostConnection();
    return std::make_unique<SdlDisplay>().release();
}
