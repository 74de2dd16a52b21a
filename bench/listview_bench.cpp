// A list view of 50,000 rows of 6 cells, as a huge connection table would
// fill it: every cell rewritten in the viewer's refresh pattern, the visible
// page repainted, and a scroll by a page with its repaint. Each should cost
// what a short list costs, apart from the refresh's one write per cell.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "commctrl.h"
#include "windows.h"

namespace {

constexpr int kRows = 50000;
constexpr int kCells = 6;

struct BigList {
    HWND host = nullptr;
    HWND list = nullptr;
    std::vector<std::u16string> texts[2]; // two generations of cell texts
    int rows = kRows;

    explicit BigList(int rowCount = kRows) : rows(rowCount)
    {
        InitCommonControls();
        WNDCLASS wc{};
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = u"ListBenchHost";
        RegisterClass(&wc);
        host = CreateWindowEx(0, u"ListBenchHost", u"", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr,
                              nullptr, nullptr);
        list = CreateWindowEx(0, WC_LISTVIEW, u"List1", WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT, 0, 26, 240, 204,
                              host, nullptr, nullptr, nullptr);
        for (int i = 0; i < kCells; ++i) {
            LVCOLUMN column{};
            column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
            column.cx = 80;
            column.pszText = const_cast<LPWSTR>(u"Column");
            column.iSubItem = i;
            SendMessage(list, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
        }
        SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT);
        for (int generation = 0; generation < 2; ++generation)
            for (int i = 0; i < 256; ++i)
                texts[generation].push_back((generation ? u"192.168.1." : u"10.0.0.") +
                                            std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) +
                                            std::u16string(1, static_cast<char16_t>(u'a' + i % 26)));
        Refresh(0);
        Paint();
    }

    // The viewer's refresh: a count query per row, then every cell of it.
    void Refresh(int generation)
    {
        const auto& source = texts[generation];
        for (int row = 0; row < rows; ++row) {
            auto count = static_cast<int>(SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
            LVITEM item{};
            int first = 0;
            if (row >= count) {
                item.mask = LVIF_TEXT;
                item.iItem = count;
                item.pszText = const_cast<LPWSTR>(source[static_cast<std::size_t>(row) % 256].c_str());
                SendMessage(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
                first = 1;
            }
            for (int cell = first; cell < kCells; ++cell) {
                item.iSubItem = cell;
                item.pszText = const_cast<LPWSTR>(source[static_cast<std::size_t>(row + cell) % 256].c_str());
                SendMessage(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
            }
        }
    }

    void Paint() { UpdateWindow(list); }

    ~BigList() { DestroyWindow(host); }
};

BigList& List()
{
    static BigList list;
    return list;
}

void BM_RefreshEveryCell(benchmark::State& state)
{
    BigList& big = List();
    int generation = 0;
    for (auto _ : state) {
        generation ^= 1;
        big.Refresh(generation);
        big.Paint();
    }
    state.SetItemsProcessed(state.iterations() * kRows * kCells);
}
BENCHMARK(BM_RefreshEveryCell)->Unit(benchmark::kMillisecond);

void BM_RepaintVisiblePage(benchmark::State& state)
{
    BigList& big = List();
    for (auto _ : state) {
        InvalidateRect(big.list, nullptr, TRUE);
        big.Paint();
    }
}
BENCHMARK(BM_RepaintVisiblePage)->Unit(benchmark::kMicrosecond);

void BM_ScrollByPageAndRepaint(benchmark::State& state)
{
    BigList& big = List();
    auto page = static_cast<int>(SendMessage(big.list, LVM_GETCOUNTPERPAGE, 0, 0));
    RECT row{LVIR_BOUNDS, 0, 0, 0};
    SendMessage(big.list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
    int pagePixels = page * static_cast<int>(row.bottom - row.top);
    SendMessage(big.list, LVM_ENSUREVISIBLE, kRows / 2, FALSE);
    int direction = 1;
    for (auto _ : state) {
        direction = -direction;
        SendMessage(big.list, LVM_SCROLL, 0, direction * pagePixels);
        big.Paint();
    }
}
BENCHMARK(BM_ScrollByPageAndRepaint)->Unit(benchmark::kMicrosecond);

// One row appended at the end and deleted again, as a refresh whose table
// grew or shrank by a row does: the same cost for a short and a long list.
void BM_AppendAndDeleteLastRow(benchmark::State& state)
{
    BigList list(static_cast<int>(state.range(0)));
    std::u16string text = u"10.0.0.1";
    for (auto _ : state) {
        auto count = SendMessage(list.list, LVM_GETITEMCOUNT, 0, 0);
        LVITEM item{};
        item.mask = LVIF_TEXT;
        item.iItem = static_cast<int>(count);
        item.pszText = text.data();
        SendMessage(list.list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        for (int cell = 1; cell < kCells; ++cell) {
            item.iSubItem = cell;
            SendMessage(list.list, LVM_SETITEMTEXTW, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(&item));
        }
        SendMessage(list.list, LVM_DELETEITEM, static_cast<WPARAM>(count), 0);
    }
}
BENCHMARK(BM_AppendAndDeleteLastRow)->Arg(50)->Arg(kRows)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
