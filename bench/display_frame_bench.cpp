// A frame of the SDL display at scale 2: the handheld's screen composed from
// a program's top-level windows (a navigation bar, a full-screen window and a
// menu bar, as the viewer has), the changed bands found, scaled into the
// native window's framebuffer and sent (SDL waits for the X server to take
// them). Once with every pixel of the program's window changed, once with a
// list row's height of it. Needs a display (bench/sdl_viewer.sh runs it
// under Xvfb).
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdlib>
#include <vector>

#include "display/scaled_copy.h"
#include "display/screen_image.h"
#include "display/shown_frame.h"
#include "support/filled_window.h"
#include "windows/painting.h"

namespace {

constexpr int kScale = 2;
constexpr int kRowHeight = 14;

void ComposeAndSend(benchmark::State& state, int firstRow, int changedRows)
{
    setenv("CE_DISPLAY", "headless", 1); // the program's windows stay in memory
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError("no SDL video device (run under Xvfb)");
        return;
    }
    SDL_Window* native = SDL_CreateWindow("frame", 0, 0, 240 * kScale, 320 * kScale, SDL_WINDOW_SHOWN);
    SDL_Surface* target = native ? SDL_GetWindowSurface(native) : nullptr;
    if (!target) {
        state.SkipWithError("no native window");
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return;
    }
    HWND bars[] = {MakeFilledWindow({0, 0, 240, 26}, RGB(0, 0, 128)),
                   MakeFilledWindow({0, 294, 240, 320}, RGB(192, 192, 192))};
    HWND program = MakeFilledWindow({0, 26, 240, 294}, RGB(255, 255, 255));
    PumpUntilIdle();
    auto pixels = ce::windows::SurfaceOf(program);
    ce::gdi::Surface screen(240, 320);
    ce::display::ShownFrame frame;
    std::vector<std::uint32_t> row;
    std::vector<SDL_Rect> sent;
    ce::display::ComposeScreenInto(screen);
    frame.Take(screen);
    std::uint32_t colour = 0;
    for (auto _ : state) {
        ++colour;
        for (int y = firstRow; y < firstRow + changedRows && y < pixels->Height(); ++y)
            for (auto& pixel : pixels->Row(y))
                pixel = colour;
        ce::display::ComposeScreenInto(screen);
        sent.clear();
        for (const RECT& band : frame.Take(screen))
            if (auto rect =
                    ce::display::CopyScaled(screen, band, ce::display::ScreenPlacement{kScale, 0, 0}, target, row))
                sent.push_back(*rect);
        SDL_UpdateWindowSurfaceRects(native, sent.data(), static_cast<int>(sent.size()));
    }
    for (HWND window : bars)
        DestroyWindow(window);
    DestroyWindow(program);
    SDL_DestroyWindow(native);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void BM_FrameWholeWindowChanged(benchmark::State& state)
{
    ComposeAndSend(state, 0, 268);
}
BENCHMARK(BM_FrameWholeWindowChanged)->Unit(benchmark::kMicrosecond);

void BM_FrameOneRowChanged(benchmark::State& state)
{
    ComposeAndSend(state, 100, kRowHeight);
}
BENCHMARK(BM_FrameOneRowChanged)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
