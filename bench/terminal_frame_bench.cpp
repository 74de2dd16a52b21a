// A frame of the terminal display: the screen composed from a program's
// windows (bars and a window of list-like rows of text), its texts taken
// out, the cells painted for the terminal and the changed ones written as
// escape sequences. Bytes written per frame go in the "bytes" counter; the
// CPU time is the frame's. At 80x24 and 200x60, for a refresh that changes
// nothing, one row changed and a page switch (every row's text new).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "display/terminal_output.h"
#include "display/terminal_picture.h"
#include "drawing/text_record.h"
#include "support/filled_window.h"

namespace {

constexpr int kRows = 17;
constexpr int kRowHeight = 15;

int page = 0;
int changes = 0;

std::u16string RowText(int row)
{
    std::string text = "192.168." + std::to_string(page) + "." + std::to_string(row) + "  " +
                       std::to_string(40000 + row + (row == 5 ? changes : 0)) + "  ESTABLISHED";
    return std::u16string(text.begin(), text.end());
}

LRESULT CALLBACK RowsProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        RECT client;
        GetClientRect(window, &client);
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        SetBkMode(dc, TRANSPARENT);
        for (int row = 0; row < kRows; ++row) {
            RECT place{4, 4 + row * kRowHeight, client.right, 4 + (row + 1) * kRowHeight};
            std::u16string text = RowText(row);
            DrawText(dc, text.c_str(), static_cast<int>(text.size()), &place, DT_SINGLELINE);
        }
        EndPaint(window, &paint);
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

enum class Change { None, OneRow, Page };

void Frame(benchmark::State& state, int cols, int rows, Change change)
{
    setenv("CE_DISPLAY", "headless", 1);
    ce::gdi::SetTextRecording(true);
    WNDCLASS wc{};
    wc.lpfnWndProc = RowsProc;
    wc.lpszClassName = u"BenchRows";
    RegisterClass(&wc);
    HWND bars[] = {MakeFilledWindow({0, 0, 240, 26}, RGB(0, 0, 128)),
                   MakeFilledWindow({0, 294, 240, 320}, RGB(192, 192, 192))};
    HWND program =
        CreateWindowEx(0, u"BenchRows", u"Rows", WS_POPUP, 0, 26, 240, 268, nullptr, nullptr, nullptr, nullptr);
    ShowWindow(program, SW_SHOW);
    PumpUntilIdle();
    UpdateWindow(program);
    ce::gdi::Surface blocks(240, 320);
    ce::display::TerminalOutput output(ce::display::ColourDepth::kTrue);
    output.Update(ce::display::PaintTerminal(blocks, ce::display::ComposeScreenTexts(blocks), cols, rows));
    std::size_t bytes = 0;
    for (auto _ : state) {
        RECT changed{0, 0, 240, 268};
        if (change == Change::OneRow) {
            ++changes;
            changed = RECT{0, 4 + 5 * kRowHeight, 240, 4 + 6 * kRowHeight};
        } else if (change == Change::Page) {
            page = (page + 1) % 200;
        }
        InvalidateRect(program, &changed, FALSE);
        UpdateWindow(program);
        auto texts = ce::display::ComposeScreenTexts(blocks);
        bytes += output.Update(ce::display::PaintTerminal(blocks, texts, cols, rows)).size();
    }
    state.counters["bytes"] = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
    for (HWND window : bars)
        DestroyWindow(window);
    DestroyWindow(program);
    ce::gdi::SetTextRecording(false);
}

void BM_TerminalUnchanged(benchmark::State& state)
{
    Frame(state, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), Change::None);
}
void BM_TerminalOneRow(benchmark::State& state)
{
    Frame(state, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), Change::OneRow);
}
void BM_TerminalPageSwitch(benchmark::State& state)
{
    Frame(state, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), Change::Page);
}
BENCHMARK(BM_TerminalUnchanged)->Args({80, 24})->Args({200, 60})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TerminalOneRow)->Args({80, 24})->Args({200, 60})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TerminalPageSwitch)->Args({80, 24})->Args({200, 60})->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
