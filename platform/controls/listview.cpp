// The list view in report view: a header of column titles over rows of text
// cells, one selection, a scroll bar when the rows overflow.
#include <algorithm>
#include <string>

#include "controls/common_controls.h"
#include "controls/common_style.h"
#include "controls/control_support.h"
#include "controls/gdi_guard.h"
#include "controls/instances.h"
#include "controls/listview_model.h"
#include "controls/listview_scrollbar.h"
#include "controls/style.h"
#include "wingdi.h"

namespace ce::controls {

namespace {

using namespace common_style;

constexpr UINT kCellFormat = DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS | DT_VCENTER;

UINT AlignmentOf(int format)
{
    switch (format & LVCFMT_JUSTIFYMASK) {
    case LVCFMT_RIGHT:
        return DT_RIGHT;
    case LVCFMT_CENTER:
        return DT_CENTER;
    }
    return DT_LEFT;
}

std::u16string_view TextOf(LPCWSTR text)
{
    return text ? std::u16string_view(text) : std::u16string_view();
}

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Where the rows go once the scroll bars have taken their room.
struct Areas {
    RECT client{};
    bool vertical = false;   // rows overflow: a bar at the right
    bool horizontal = false; // columns overflow: a bar at the bottom
    int contentRight = 0;
    int rowsBottom = 0;
    int perPage = 1;
};

// What the scroll bars show; a change of it needs them drawn again.
struct BarShape {
    bool vertical = false;
    bool horizontal = false;
    RECT verticalThumb{};
    RECT horizontalThumb{};
    friend bool operator==(const BarShape& a, const BarShape& b)
    {
        return a.vertical == b.vertical && a.horizontal == b.horizontal &&
               SameRect(a.verticalThumb, b.verticalThumb) && SameRect(a.horizontalThumb, b.horizontalThumb);
    }
};

class ListView {
public:
    explicit ListView(HWND window) : window_(window)
    {
        Measure();
        Relayout();
    }

    // Window messages
    void Paint();
    void PenDown(POINT point);
    void PenMove(POINT point);
    void PenUp(POINT point);
    void DoubleTap(POINT point);
    void CaptureLost() { pen_ = Pen::None; }
    void KeyDown(WPARAM key);
    void FocusChanged(bool focused);
    void SetFont(HFONT font, bool redraw);
    HFONT Font() const { return font_; }
    void Resized();
    void RedrawAll() const { InvalidateRect(window_, nullptr, TRUE); }

    // Columns
    LRESULT InsertColumn(int at, const LVCOLUMN* column);
    LRESULT SetColumn(int index, const LVCOLUMN* column);
    LRESULT GetColumn(int index, LVCOLUMN* column) const;
    LRESULT DeleteColumn(int index);
    LRESULT ColumnWidth(int index) const { return model_.HasColumn(index) ? model_.Column(index).width : 0; }
    LRESULT SetColumnWidth(int index, int width);

    // Rows
    LRESULT ItemCount() const { return model_.RowCount(); }
    LRESULT InsertItem(const LVITEM* item);
    LRESULT SetItem(const LVITEM* item);
    LRESULT GetItem(LVITEM* item) const;
    LRESULT SetItemText(int row, const LVITEM* item);
    LRESULT GetItemText(int row, LVITEM* item) const;
    LRESULT DeleteItem(int row);
    LRESULT DeleteAllItems();
    LRESULT SetItemState(int row, const LVITEM* item);
    LRESULT ItemState(int row, UINT mask) const;
    LRESULT NextItem(int start, UINT flags) const;
    LRESULT SelectedCount() const;
    LRESULT SelectionMark() const { return model_.SelectionMark(); }
    LRESULT SetSelectionMark(int row) { return model_.SetSelectionMark(row); }

    // View
    LRESULT HitTest(LVHITTESTINFO* info) const;
    LRESULT ItemRect(int row, RECT* rect) const;
    LRESULT TopIndex() const { return model_.RowCount() ? top_ : 0; }
    LRESULT CountPerPage() const { return PerPage(); }
    LRESULT EnsureVisible(int row);
    LRESULT ScrollBy(int dx, int dy);
    LRESULT ExtendedStyle() const { return static_cast<LRESULT>(exStyle_); }
    LRESULT SetExtendedStyle(DWORD mask, DWORD style);
    LRESULT RedrawItems(int first, int last) const;

private:
    enum class Pen { None, Rows, Thumb, SideThumb };

    // Geometry, in client coordinates
    RECT Client() const { return areas_.client; }
    bool HasHeader() const { return !(StyleOf(window_) & LVS_NOCOLUMNHEADER); }
    int RowsTop() const { return HasHeader() ? headerHeight_ : 0; }
    // The areas are kept, and worked out again whenever what they depend on
    // changes: the size, the font, the columns, the row count, the style.
    Areas ComputeAreas() const;
    const Areas& Layout() const { return areas_; }
    void Relayout() { areas_ = ComputeAreas(); }
    int PerPage() const { return Layout().perPage; }
    int RowsShown() const;
    int MaxTop() const { return std::max(0, model_.RowCount() - PerPage()); }
    int MaxScrollX() const { return std::max(0, model_.TotalWidth() - Layout().contentRight); }
    int ContentRight() const { return Layout().contentRight; }
    RECT RowRect(int row) const;
    RECT SelectionRect(HDC dc, int row) const;
    int LabelRight(HDC dc, int row) const;
    bool InView(int row) const { return row >= top_ && row < top_ + RowsShown(); }
    ScrollBarGeometry Bar() const;
    ScrollBarGeometry SideBar() const;
    void PenOnBar(const ScrollBarGeometry& bar, POINT point);
    BarShape CurrentBar() const;
    int RowAt(POINT point) const;
    int ColumnAt(int x) const;
    bool FullRow() const { return exStyle_ & LVS_EX_FULLROWSELECT; }
    bool ShowsSelection() const { return focused_ || (StyleOf(window_) & LVS_SHOWSELALWAYS); }

    // Invalidation
    void InvalidateRow(int row) const;
    void InvalidateFrom(int row) const;
    void InvalidateRows() const;
    void RowsMoved(int from);
    void SyncBar();
    void ScrollTo(int top);
    void ScrollSidewaysTo(int x);
    void ClampScroll();

    // Painting
    void PaintHeader(HDC dc, const RECT& client) const;
    void PaintRow(HDC dc, int row) const;

    // Selection; each returns false when the window went away meanwhile.
    bool ChangeState(int row, UINT state, UINT mask);
    bool SelectOnly(int row);
    LRESULT Notify(UINT code, int row, UINT oldState, UINT newState, UINT changed) const;
    void NotifyClick(UINT code, POINT point) const;

    void Measure();

    HWND window_;
    HFONT font_ = nullptr;
    ListModel model_;
    DWORD exStyle_ = 0;
    int top_ = 0;
    int scrollX_ = 0; // pixels of the columns scrolled off to the left
    int rowHeight_ = 1;
    int headerHeight_ = 1;
    bool focused_ = false;
    Areas areas_;
    BarShape shownBar_;
    Pen pen_ = Pen::None;
    int dragStart_ = 0;         // along the bar being dragged
    int dragStartPosition_ = 0;
};

Instances<ListView>& ListViews()
{
    static Instances<ListView> views;
    return views;
}

void ListView::Measure()
{
    int line = style::LineHeight(font_);
    rowHeight_ = std::max(1, line + kRowPadding);
    headerHeight_ = std::max(1, line + kHeaderPadding);
}

// Each bar takes room from the other's direction, so each may bring the other.
Areas ListView::ComputeAreas() const
{
    RECT client = ClientOf(window_);
    int rowsTop = RowsTop();
    int total = model_.TotalWidth();
    int count = model_.RowCount();
    auto perPageAbove = [&](int bottom) { return std::max(1, (bottom - rowsTop) / rowHeight_); };
    Areas areas;
    areas.client = client;
    areas.horizontal = total > client.right;
    areas.vertical = count > perPageAbove(client.bottom - (areas.horizontal ? kScrollBarWidth : 0));
    areas.horizontal = total > client.right - (areas.vertical ? kScrollBarWidth : 0);
    areas.vertical = count > perPageAbove(client.bottom - (areas.horizontal ? kScrollBarWidth : 0));
    areas.contentRight = std::max<int>(0, client.right - (areas.vertical ? kScrollBarWidth : 0));
    areas.rowsBottom = std::max<int>(rowsTop, client.bottom - (areas.horizontal ? kScrollBarWidth : 0));
    areas.perPage = perPageAbove(areas.rowsBottom);
    return areas;
}

int ListView::RowsShown() const
{
    int height = Layout().rowsBottom - RowsTop();
    return height <= 0 ? 0 : (height + rowHeight_ - 1) / rowHeight_;
}

RECT ListView::RowRect(int row) const
{
    int top = RowsTop() + (row - top_) * rowHeight_;
    return RECT{0, top, ContentRight(), top + rowHeight_};
}

ScrollBarGeometry ListView::Bar() const
{
    Areas areas = Layout();
    RECT bar{areas.contentRight, 0, Client().right, areas.rowsBottom};
    return ScrollBarGeometry(bar, model_.RowCount(), areas.perPage, top_, true);
}

ScrollBarGeometry ListView::SideBar() const
{
    Areas areas = Layout();
    RECT bar{0, areas.rowsBottom, areas.contentRight, Client().bottom};
    return ScrollBarGeometry(bar, model_.TotalWidth(), areas.contentRight, scrollX_, false);
}

BarShape ListView::CurrentBar() const
{
    Areas areas = Layout();
    BarShape shape;
    shape.vertical = areas.vertical;
    shape.horizontal = areas.horizontal;
    if (areas.vertical)
        shape.verticalThumb = Bar().Thumb();
    if (areas.horizontal)
        shape.horizontalThumb = SideBar().Thumb();
    return shape;
}

// Without full-row selection only the item's own text takes a tap.
int ListView::LabelRight(HDC dc, int row) const
{
    int columnRight = model_.ColumnCount() ? model_.Column(0).width : ContentRight();
    std::u16string_view text = model_.Row(row).Cell(0);
    SIZE extent{};
    if (!text.empty())
        GetTextExtentPoint32(dc, text.data(), static_cast<int>(text.size()), &extent);
    return std::min<int>(columnRight, extent.cx + 2 * kCellMargin);
}

RECT ListView::SelectionRect(HDC dc, int row) const
{
    RECT rect = RowRect(row);
    int total = model_.TotalWidth();
    if (FullRow())
        rect.right = total > 0 ? std::min<LONG>(rect.right, total - scrollX_) : rect.right;
    else
        rect.right = std::min<LONG>(rect.right, LabelRight(dc, row) - scrollX_);
    return rect;
}

int ListView::RowAt(POINT point) const
{
    RECT client = Client();
    Areas areas = Layout();
    if (!Contains(client, point) || point.y < RowsTop() || point.y >= areas.rowsBottom ||
        point.x >= areas.contentRight)
        return -1;
    int row = top_ + (point.y - RowsTop()) / rowHeight_;
    if (!model_.HasRow(row))
        return -1;
    if (!FullRow()) {
        OwnedDC dc(CreateCompatibleDC(nullptr));
        Selection font(dc.Get(), style::FontOr(font_));
        if (point.x + scrollX_ >= LabelRight(dc.Get(), row))
            return -1;
    }
    return row;
}

int ListView::ColumnAt(int x) const
{
    int left = -scrollX_;
    for (int i = 0; i < model_.ColumnCount(); ++i) {
        int right = left + std::max(0, model_.Column(i).width);
        if (x >= left && x < right)
            return i;
        left = right;
    }
    return -1;
}

void ListView::InvalidateRow(int row) const
{
    if (!InView(row))
        return;
    RECT rect = RowRect(row);
    InvalidateRect(window_, &rect, FALSE);
}

void ListView::InvalidateFrom(int row) const
{
    row = std::max(row, top_);
    if (row >= top_ + RowsShown())
        return;
    RECT rect = Client();
    rect.top = RowRect(row).top;
    InvalidateRect(window_, &rect, FALSE);
}

void ListView::InvalidateRows() const
{
    RECT rect = Client();
    rect.top = RowsTop();
    InvalidateRect(window_, &rect, FALSE);
}

// Rows from `from` on moved by an insertion or deletion.
void ListView::RowsMoved(int from)
{
    Relayout();
    int maxTop = MaxTop();
    if (from < top_ || top_ > maxTop) {
        top_ = std::min(top_, maxTop);
        InvalidateRows();
    } else {
        InvalidateFrom(from);
    }
    SyncBar();
}

// Draws the scroll bar again only when what it shows changed; when it comes
// or goes, the rows change width too.
void ListView::SyncBar()
{
    BarShape now = CurrentBar();
    if (now == shownBar_)
        return;
    if (now.vertical != shownBar_.vertical || now.horizontal != shownBar_.horizontal) {
        InvalidateRect(window_, nullptr, FALSE);
    } else {
        RECT bar = Bar().Bar();
        if (!SameRect(now.verticalThumb, shownBar_.verticalThumb))
            InvalidateRect(window_, &bar, FALSE);
        RECT side = SideBar().Bar();
        if (!SameRect(now.horizontalThumb, shownBar_.horizontalThumb))
            InvalidateRect(window_, &side, FALSE);
    }
    shownBar_ = now;
}

void ListView::ScrollTo(int top)
{
    top = std::clamp(top, 0, MaxTop());
    if (top == top_)
        return;
    top_ = top;
    InvalidateRows();
    SyncBar();
}

// The header moves with the cells.
void ListView::ScrollSidewaysTo(int x)
{
    x = std::clamp(x, 0, MaxScrollX());
    if (x == scrollX_)
        return;
    scrollX_ = x;
    InvalidateRect(window_, nullptr, FALSE);
    SyncBar();
}

// After the rows, the columns or the window changed size.
void ListView::ClampScroll()
{
    Relayout();
    top_ = std::min(top_, MaxTop());
    scrollX_ = std::min(scrollX_, MaxScrollX());
    SyncBar();
}

void ListView::Paint()
{
    Relayout(); // the style may have changed without a word
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window_, &paint);
    if (dc != nullptr) {
        Selection font(dc, style::FontOr(font_));
        SetBkMode(dc, TRANSPARENT);
        RECT client = Client();
        const RECT& area = paint.rcPaint;
        if (HasHeader() && area.top < RowsTop())
            PaintHeader(dc, client);
        // Only the rows that meet the area being painted.
        int rowsTop = RowsTop();
        int first = top_ + std::max(0, static_cast<int>(area.top) - rowsTop) / rowHeight_;
        int last = top_ + std::max(0, std::min<int>(area.bottom, Layout().rowsBottom) - 1 - rowsTop) / rowHeight_;
        last = std::min(last, model_.RowCount() - 1);
        for (int row = first; row <= last; ++row)
            PaintRow(dc, row);
        Areas areas = Layout();
        int rowsEnd = rowsTop + std::max(0, model_.RowCount() - top_) * rowHeight_;
        RECT blank{0, std::min(rowsEnd, areas.rowsBottom), areas.contentRight, areas.rowsBottom};
        if (blank.top < blank.bottom)
            FillRect(dc, &blank, GetSysColorBrush(COLOR_WINDOW));
        shownBar_ = CurrentBar();
        if (areas.vertical)
            DrawScrollBar(dc, Bar());
        if (areas.horizontal)
            DrawScrollBar(dc, SideBar());
        if (areas.vertical && areas.horizontal) {
            RECT corner{areas.contentRight, areas.rowsBottom, client.right, client.bottom};
            FillRect(dc, &corner, GetSysColorBrush(ScrollTrack()));
        }
    }
    EndPaint(window_, &paint);
}

void ListView::PaintHeader(HDC dc, const RECT& client) const
{
    int height = RowsTop();
    int right = ContentRight();
    RECT face{0, 0, right, height};
    FillRect(dc, &face, GetSysColorBrush(HeaderFace()));
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    int left = -scrollX_;
    for (const ListColumn& column : model_.Columns()) {
        if (left >= right)
            break;
        int width = std::max(0, column.width);
        RECT text{left + kCellMargin, 0, std::min(left + width, right) - kCellMargin, height - 1};
        DrawText(dc, column.title.c_str(), static_cast<int>(column.title.size()), &text,
                 kCellFormat | AlignmentOf(column.format));
        RECT divider{left + width - 1, 0, left + width, height - 1};
        FillRect(dc, &divider, GetSysColorBrush(HeaderLine()));
        left += width;
    }
    RECT bottom{0, height - 1, std::max<LONG>(right, client.left), height};
    FillRect(dc, &bottom, GetSysColorBrush(Line()));
}

void ListView::PaintRow(HDC dc, int row) const
{
    RECT rect = RowRect(row);
    FillRect(dc, &rect, GetSysColorBrush(COLOR_WINDOW));
    const ListRow& data = model_.Row(row);
    bool highlighted = (data.state & LVIS_SELECTED) && ShowsSelection();
    if (highlighted) {
        RECT selection = SelectionRect(dc, row);
        if (focused_)
            style::FillHighlight(dc, selection);
        else
            FillRect(dc, &selection, GetSysColorBrush(COLOR_BTNFACE));
    }
    int right = ContentRight();
    int left = -scrollX_;
    for (int i = 0; i < model_.ColumnCount() && left < right; ++i) {
        const ListColumn& column = model_.Column(i);
        int width = std::max(0, column.width);
        bool lit = highlighted && focused_ && (FullRow() || column.subItem == 0);
        SetTextColor(dc, lit ? style::HighlightTextColor() : GetSysColor(COLOR_WINDOWTEXT));
        std::u16string_view text = data.Cell(column.subItem);
        RECT cell{left + kCellMargin, rect.top, std::min(left + width, right) - kCellMargin, rect.bottom};
        if (!text.empty() && cell.left < cell.right)
            DrawText(dc, text.data(), static_cast<int>(text.size()), &cell, kCellFormat | AlignmentOf(column.format));
        left += width;
    }
}

void ListView::PenDown(POINT point)
{
    HWND window = window_;
    if (GetFocus() != window) {
        SetFocus(window);
        if (!IsWindow(window))
            return; // destroyed by whoever heard of the focus
    }
    Areas areas = Layout();
    bool onRight = areas.vertical && point.x >= areas.contentRight;
    bool onBottom = areas.horizontal && point.y >= areas.rowsBottom;
    if (onRight && !onBottom)
        PenOnBar(Bar(), point);
    else if (onBottom && !onRight)
        PenOnBar(SideBar(), point);
    if (onRight || onBottom)
        return;
    pen_ = Pen::Rows;
    SetCapture(window);
    int row = RowAt(point);
    if (row < 0)
        return;
    if (!SelectOnly(row))
        return;
    model_.SetSelectionMark(row);
}

// Arrows step, the track pages, the thumb follows the pen.
void ListView::PenOnBar(const ScrollBarGeometry& bar, POINT point)
{
    bool vertical = bar.Vertical();
    int position = vertical ? top_ : scrollX_;
    int line = vertical ? 1 : kScrollLinePixels;
    int page = vertical ? PerPage() : ContentRight();
    auto scroll = [&](int to) { vertical ? ScrollTo(to) : ScrollSidewaysTo(to); };
    switch (bar.HitTest(point)) {
    case ScrollBarGeometry::Part::LineBack:
        scroll(position - line);
        break;
    case ScrollBarGeometry::Part::LineForward:
        scroll(position + line);
        break;
    case ScrollBarGeometry::Part::PageBack:
        scroll(position - page);
        break;
    case ScrollBarGeometry::Part::PageForward:
        scroll(position + page);
        break;
    case ScrollBarGeometry::Part::Thumb:
        pen_ = vertical ? Pen::Thumb : Pen::SideThumb;
        dragStart_ = vertical ? point.y : point.x;
        dragStartPosition_ = position;
        SetCapture(window_);
        break;
    case ScrollBarGeometry::Part::None:
        break;
    }
}

void ListView::PenMove(POINT point)
{
    if (pen_ == Pen::Thumb)
        ScrollTo(Bar().PositionAfterDrag(dragStartPosition_, point.y - dragStart_));
    else if (pen_ == Pen::SideThumb)
        ScrollSidewaysTo(SideBar().PositionAfterDrag(dragStartPosition_, point.x - dragStart_));
}

void ListView::PenUp(POINT point)
{
    Pen was = std::exchange(pen_, Pen::None);
    if (GetCapture() == window_)
        ReleaseCapture();
    if (was == Pen::Rows)
        NotifyClick(NM_CLICK, point);
}

void ListView::DoubleTap(POINT point)
{
    NotifyClick(NM_DBLCLK, point);
}

void ListView::KeyDown(WPARAM key)
{
    int count = model_.RowCount();
    if (key == VK_RETURN) {
        NMHDR header{};
        SendNotify(window_, header, NM_RETURN);
        return;
    }
    if ((key != VK_UP && key != VK_DOWN) || count == 0)
        return;
    int mark = model_.SelectionMark();
    int next = mark < 0 ? 0 : std::clamp(mark + (key == VK_DOWN ? 1 : -1), 0, count - 1);
    if (!SelectOnly(next))
        return;
    model_.SetSelectionMark(next);
    EnsureVisible(next);
}

void ListView::FocusChanged(bool focused)
{
    focused_ = focused;
    InvalidateRows(); // the selection changes colour
    NMHDR header{};
    SendNotify(window_, header, focused ? NM_SETFOCUS : NM_KILLFOCUS);
}

void ListView::SetFont(HFONT font, bool redraw)
{
    font_ = font;
    Measure();
    ClampScroll();
    if (redraw)
        RedrawAll();
}

void ListView::Resized()
{
    ClampScroll();
    InvalidateRect(window_, nullptr, FALSE);
}

LRESULT ListView::Notify(UINT code, int row, UINT oldState, UINT newState, UINT changed) const
{
    NMLISTVIEW info{};
    info.iItem = row;
    info.uOldState = oldState;
    info.uNewState = newState;
    info.uChanged = changed;
    if (model_.HasRow(row))
        info.lParam = model_.Row(row).param;
    return SendNotify(window_, info.hdr, code);
}

void ListView::NotifyClick(UINT code, POINT point) const
{
    NMITEMACTIVATE info{};
    info.iItem = RowAt(point);
    info.iSubItem = std::max(0, ColumnAt(point.x));
    info.ptAction = point;
    SendNotify(window_, info.hdr, code);
}

bool ListView::ChangeState(int row, UINT state, UINT mask)
{
    UINT old = model_.Row(row).state;
    UINT now = (old & ~mask) | (state & mask);
    if (now == old)
        return true;
    HWND window = window_;
    if (Notify(LVN_ITEMCHANGING, row, old, now, LVIF_STATE) != 0)
        return IsWindow(window); // the parent refused
    if (!IsWindow(window) || !model_.HasRow(row))
        return false;
    old = model_.Row(row).state;
    now = (old & ~mask) | (state & mask);
    model_.Row(row).state = now;
    InvalidateRow(row);
    Notify(LVN_ITEMCHANGED, row, old, now, LVIF_STATE);
    return IsWindow(window);
}

// A tap chooses one row: every other row loses its selection and focus.
bool ListView::SelectOnly(int row)
{
    for (int i = 0; i < model_.RowCount(); ++i)
        if (i != row && (model_.Row(i).state & (LVIS_SELECTED | LVIS_FOCUSED)))
            if (!ChangeState(i, 0, LVIS_SELECTED | LVIS_FOCUSED))
                return false;
    if (!model_.HasRow(row))
        return true;
    return ChangeState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

LRESULT ListView::InsertColumn(int at, const LVCOLUMN* column)
{
    if (column == nullptr || at < 0)
        return -1;
    ListColumn added;
    if (column->mask & LVCF_TEXT)
        added.title = TextOf(column->pszText);
    if (column->mask & LVCF_WIDTH)
        added.width = std::max(0, column->cx);
    if (column->mask & LVCF_FMT)
        added.format = column->fmt;
    added.subItem = (column->mask & LVCF_SUBITEM) ? std::max(0, column->iSubItem) : at;
    int index = model_.InsertColumn(at, std::move(added));
    InvalidateRect(window_, nullptr, FALSE);
    ClampScroll();
    return index;
}

LRESULT ListView::SetColumn(int index, const LVCOLUMN* column)
{
    if (column == nullptr || !model_.HasColumn(index))
        return FALSE;
    ListColumn& target = model_.Column(index);
    if (column->mask & LVCF_TEXT)
        target.title = TextOf(column->pszText);
    if (column->mask & LVCF_WIDTH)
        target.width = std::max(0, column->cx);
    if (column->mask & LVCF_FMT)
        target.format = column->fmt;
    if (column->mask & LVCF_SUBITEM)
        target.subItem = std::max(0, column->iSubItem);
    InvalidateRect(window_, nullptr, FALSE);
    ClampScroll();
    return TRUE;
}

LRESULT ListView::GetColumn(int index, LVCOLUMN* column) const
{
    if (column == nullptr || !model_.HasColumn(index))
        return FALSE;
    const ListColumn& source = model_.Column(index);
    if (column->mask & LVCF_TEXT)
        CopyText(source.title, column->pszText, column->cchTextMax);
    if (column->mask & LVCF_WIDTH)
        column->cx = source.width;
    if (column->mask & LVCF_FMT)
        column->fmt = source.format;
    if (column->mask & LVCF_SUBITEM)
        column->iSubItem = source.subItem;
    return TRUE;
}

LRESULT ListView::DeleteColumn(int index)
{
    if (!model_.DeleteColumn(index))
        return FALSE;
    InvalidateRect(window_, nullptr, FALSE);
    ClampScroll();
    return TRUE;
}

LRESULT ListView::SetColumnWidth(int index, int width)
{
    if (!model_.HasColumn(index))
        return FALSE;
    ListColumn& column = model_.Column(index);
    if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER) {
        OwnedDC dc(CreateCompatibleDC(nullptr));
        Selection font(dc.Get(), style::FontOr(font_));
        auto measure = [&](std::u16string_view text) {
            SIZE extent{};
            if (!text.empty())
                GetTextExtentPoint32(dc.Get(), text.data(), static_cast<int>(text.size()), &extent);
            return static_cast<int>(extent.cx) + 2 * kCellMargin;
        };
        width = width == LVSCW_AUTOSIZE_USEHEADER ? measure(column.title) : 0;
        for (int row = 0; row < model_.RowCount(); ++row)
            width = std::max(width, measure(model_.Row(row).Cell(column.subItem)));
    }
    column.width = std::max(0, width);
    InvalidateRect(window_, nullptr, FALSE);
    ClampScroll();
    return TRUE;
}

LRESULT ListView::InsertItem(const LVITEM* item)
{
    if (item == nullptr || item->iItem < 0 || item->iSubItem != 0)
        return -1;
    ListRow row;
    if ((item->mask & LVIF_TEXT) && item->pszText != nullptr && item->pszText[0] != 0)
        row.cells.emplace_back(item->pszText);
    if (item->mask & LVIF_PARAM)
        row.param = item->lParam;
    UINT state = (item->mask & LVIF_STATE) ? (item->state & item->stateMask) : 0;
    int index = model_.InsertRow(item->iItem, std::move(row));
    RowsMoved(index);
    HWND window = window_;
    Notify(LVN_INSERTITEM, index, 0, 0, 0);
    if (!IsWindow(window))
        return index;
    if (state != 0 && model_.HasRow(index))
        ChangeState(index, state, item->stateMask);
    return index;
}

LRESULT ListView::SetItem(const LVITEM* item)
{
    if (item == nullptr || !model_.HasRow(item->iItem))
        return FALSE;
    if (item->mask & LVIF_TEXT) {
        if (SetItemText(item->iItem, item) == FALSE)
            return FALSE;
    }
    if (item->iSubItem != 0)
        return TRUE;
    if (item->mask & LVIF_PARAM)
        model_.Row(item->iItem).param = item->lParam;
    if (item->mask & LVIF_STATE)
        return SetItemState(item->iItem, item);
    return TRUE;
}

LRESULT ListView::GetItem(LVITEM* item) const
{
    if (item == nullptr || !model_.HasRow(item->iItem))
        return FALSE;
    const ListRow& row = model_.Row(item->iItem);
    if (item->mask & LVIF_TEXT)
        CopyText(row.Cell(item->iSubItem), item->pszText, item->cchTextMax);
    if (item->mask & LVIF_STATE)
        item->state = row.state & item->stateMask;
    if (item->mask & LVIF_PARAM)
        item->lParam = row.param;
    return TRUE;
}

LRESULT ListView::SetItemText(int row, const LVITEM* item)
{
    if (item == nullptr)
        return FALSE;
    bool changed = false;
    if (!model_.SetCell(row, item->iSubItem, TextOf(item->pszText), &changed))
        return FALSE;
    // A shown cell that keeps its text needs no drawing.
    if (changed)
        InvalidateRow(row);
    return TRUE;
}

LRESULT ListView::GetItemText(int row, LVITEM* item) const
{
    if (item == nullptr)
        return 0;
    std::u16string_view text = model_.HasRow(row) ? model_.Row(row).Cell(item->iSubItem) : std::u16string_view();
    return CopyText(text, item->pszText, item->cchTextMax);
}

LRESULT ListView::DeleteItem(int row)
{
    if (!model_.HasRow(row))
        return FALSE;
    HWND window = window_;
    Notify(LVN_DELETEITEM, row, 0, 0, 0);
    if (!IsWindow(window) || !model_.DeleteRow(row))
        return FALSE;
    RowsMoved(row);
    return TRUE;
}

LRESULT ListView::DeleteAllItems()
{
    HWND window = window_;
    NMLISTVIEW info{};
    info.iItem = -1;
    // A parent that answers TRUE does not want each row reported.
    bool each = SendNotify(window_, info.hdr, LVN_DELETEALLITEMS) == 0;
    if (!IsWindow(window))
        return FALSE;
    for (int row = 0; each && row < model_.RowCount(); ++row) {
        Notify(LVN_DELETEITEM, row, 0, 0, 0);
        if (!IsWindow(window))
            return FALSE;
    }
    model_.Clear();
    top_ = 0;
    Relayout();
    InvalidateRows();
    SyncBar();
    return TRUE;
}

LRESULT ListView::SetItemState(int row, const LVITEM* item)
{
    if (item == nullptr)
        return FALSE;
    UINT mask = item->stateMask;
    UINT state = item->state;
    HWND window = window_;
    if (row == -1) {
        for (int i = 0; i < model_.RowCount(); ++i)
            if (!ChangeState(i, state, mask))
                return FALSE;
        return TRUE;
    }
    if (!model_.HasRow(row))
        return FALSE;
    bool single = StyleOf(window) & LVS_SINGLESEL;
    // Only one row holds the focus, and in a single-selection list only one is selected.
    UINT exclusive = (mask & state & LVIS_FOCUSED) | (single ? (mask & state & LVIS_SELECTED) : 0);
    if (exclusive != 0)
        for (int i = 0; i < model_.RowCount(); ++i)
            if (i != row && (model_.Row(i).state & exclusive))
                if (!ChangeState(i, 0, exclusive))
                    return FALSE;
    if (!model_.HasRow(row))
        return FALSE;
    return ChangeState(row, state, mask) ? TRUE : FALSE;
}

LRESULT ListView::ItemState(int row, UINT mask) const
{
    return model_.HasRow(row) ? static_cast<LRESULT>(model_.Row(row).state & mask) : 0;
}

LRESULT ListView::NextItem(int start, UINT flags) const
{
    int count = model_.RowCount();
    if (flags & LVNI_ABOVE)
        return start > 0 && start < count ? start - 1 : -1;
    if (flags & LVNI_BELOW)
        return start >= -1 && start + 1 < count ? start + 1 : -1;
    UINT wanted = flags & (LVNI_SELECTED | LVNI_FOCUSED);
    for (int row = std::max(0, start + 1); row < count; ++row)
        if ((model_.Row(row).state & wanted) == wanted)
            return row;
    return -1;
}

LRESULT ListView::SelectedCount() const
{
    int selected = 0;
    for (int row = 0; row < model_.RowCount(); ++row)
        selected += (model_.Row(row).state & LVIS_SELECTED) ? 1 : 0;
    return selected;
}

LRESULT ListView::HitTest(LVHITTESTINFO* info) const
{
    if (info == nullptr)
        return -1;
    RECT client = Client();
    POINT point = info->pt;
    info->flags = 0;
    info->iItem = -1;
    info->iSubItem = 0;
    if (point.y < client.top)
        info->flags |= LVHT_ABOVE;
    if (point.y >= client.bottom)
        info->flags |= LVHT_BELOW;
    if (point.x < client.left)
        info->flags |= LVHT_TOLEFT;
    if (point.x >= client.right)
        info->flags |= LVHT_TORIGHT;
    if (info->flags != 0)
        return -1;
    int row = RowAt(point);
    if (row < 0) {
        info->flags = LVHT_NOWHERE;
        return -1;
    }
    info->flags = LVHT_ONITEMLABEL;
    info->iItem = row;
    info->iSubItem = std::max(0, ColumnAt(point.x));
    return row;
}

LRESULT ListView::ItemRect(int row, RECT* rect) const
{
    if (rect == nullptr || !model_.HasRow(row))
        return FALSE;
    int code = rect->left;
    RECT bounds = RowRect(row);
    int total = model_.TotalWidth();
    bounds.left = -scrollX_;
    if (total > 0)
        bounds.right = total - scrollX_;
    if (code == LVIR_ICON) {
        bounds.right = bounds.left;
    } else if ((code == LVIR_LABEL || (code == LVIR_SELECTBOUNDS && !FullRow())) && model_.ColumnCount()) {
        bounds.right = bounds.left + model_.Column(0).width;
    }
    *rect = bounds;
    return TRUE;
}

LRESULT ListView::EnsureVisible(int row)
{
    if (!model_.HasRow(row))
        return FALSE;
    if (row < top_)
        ScrollTo(row);
    else if (row >= top_ + PerPage())
        ScrollTo(row - PerPage() + 1);
    return TRUE;
}

LRESULT ListView::ScrollBy(int dx, int dy)
{
    // Whole rows; a part of a row counts as one.
    int rows = dy / rowHeight_ + (dy % rowHeight_ > 0 ? 1 : 0) - (dy % rowHeight_ < 0 ? 1 : 0);
    ScrollTo(top_ + rows);
    ScrollSidewaysTo(scrollX_ + dx);
    return TRUE;
}

LRESULT ListView::SetExtendedStyle(DWORD mask, DWORD style)
{
    DWORD previous = exStyle_;
    if (mask == 0)
        mask = ~DWORD{0};
    exStyle_ = (exStyle_ & ~mask) | (style & mask);
    if (exStyle_ != previous)
        InvalidateRows();
    return static_cast<LRESULT>(previous);
}

LRESULT ListView::RedrawItems(int first, int last) const
{
    for (int row = std::max(first, top_); row <= last && InView(row); ++row)
        InvalidateRow(row);
    return TRUE;
}

} // namespace

LRESULT CALLBACK ListViewProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CREATE) {
        ListViews().Attach(window, std::make_unique<ListView>(window));
        return 0;
    }
    ListView* view = ListViews().Find(window);
    if (view == nullptr)
        return DefWindowProc(window, message, wParam, lParam);
    const int index = static_cast<int>(wParam);
    switch (message) {
    case WM_DESTROY:
        if (GetCapture() == window)
            ReleaseCapture();
        ListViews().Detach(window);
        return 0;
    case WM_PAINT:
        view->Paint();
        return 0;
    case WM_ERASEBKGND:
        return 1; // the paint fills
    case WM_SIZE:
        view->Resized();
        return 0;
    case WM_STYLECHANGED:
        view->Resized();
        return 0;
    case WM_LBUTTONDOWN:
        view->PenDown(PointFrom(lParam));
        return 0;
    case WM_MOUSEMOVE:
        view->PenMove(PointFrom(lParam));
        return 0;
    case WM_LBUTTONUP:
        view->PenUp(PointFrom(lParam));
        return 0;
    case WM_LBUTTONDBLCLK:
        view->DoubleTap(PointFrom(lParam));
        return 0;
    case WM_CAPTURECHANGED:
    case WM_CANCELMODE:
        view->CaptureLost();
        return 0;
    case WM_KEYDOWN:
        view->KeyDown(wParam);
        return 0;
    case WM_SETFOCUS:
        view->FocusChanged(true);
        return 0;
    case WM_KILLFOCUS:
        view->FocusChanged(false);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case WM_SETFONT:
        view->SetFont(reinterpret_cast<HFONT>(wParam), LOWORD(lParam) != 0);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(view->Font());
    case LVM_INSERTCOLUMNW:
        return view->InsertColumn(index, reinterpret_cast<const LVCOLUMN*>(lParam));
    case LVM_SETCOLUMNW:
        return view->SetColumn(index, reinterpret_cast<const LVCOLUMN*>(lParam));
    case LVM_GETCOLUMNW:
        return view->GetColumn(index, reinterpret_cast<LVCOLUMN*>(lParam));
    case LVM_DELETECOLUMN:
        return view->DeleteColumn(index);
    case LVM_GETCOLUMNWIDTH:
        return view->ColumnWidth(index);
    case LVM_SETCOLUMNWIDTH:
        return view->SetColumnWidth(index, static_cast<SHORT>(LOWORD(lParam)));
    case LVM_GETITEMCOUNT:
        return view->ItemCount();
    case LVM_INSERTITEMW:
        return view->InsertItem(reinterpret_cast<const LVITEM*>(lParam));
    case LVM_SETITEMW:
        return view->SetItem(reinterpret_cast<const LVITEM*>(lParam));
    case LVM_GETITEMW:
        return view->GetItem(reinterpret_cast<LVITEM*>(lParam));
    case LVM_SETITEMTEXTW:
        return view->SetItemText(index, reinterpret_cast<const LVITEM*>(lParam));
    case LVM_GETITEMTEXTW:
        return view->GetItemText(index, reinterpret_cast<LVITEM*>(lParam));
    case LVM_DELETEITEM:
        return view->DeleteItem(index);
    case LVM_DELETEALLITEMS:
        return view->DeleteAllItems();
    case LVM_SETITEMSTATE:
        return view->SetItemState(index, reinterpret_cast<const LVITEM*>(lParam));
    case LVM_GETITEMSTATE:
        return view->ItemState(index, static_cast<UINT>(lParam));
    case LVM_GETNEXTITEM:
        return view->NextItem(index, static_cast<UINT>(lParam));
    case LVM_GETSELECTEDCOUNT:
        return view->SelectedCount();
    case LVM_GETSELECTIONMARK:
        return view->SelectionMark();
    case LVM_SETSELECTIONMARK:
        return view->SetSelectionMark(static_cast<int>(lParam));
    case LVM_HITTEST:
    case LVM_SUBITEMHITTEST:
        return view->HitTest(reinterpret_cast<LVHITTESTINFO*>(lParam));
    case LVM_GETITEMRECT:
        return view->ItemRect(index, reinterpret_cast<RECT*>(lParam));
    case LVM_GETTOPINDEX:
        return view->TopIndex();
    case LVM_GETCOUNTPERPAGE:
        return view->CountPerPage();
    case LVM_ENSUREVISIBLE:
        return view->EnsureVisible(index);
    case LVM_SCROLL:
        return view->ScrollBy(static_cast<int>(static_cast<INT_PTR>(wParam)), static_cast<int>(lParam));
    case LVM_REDRAWITEMS:
        return view->RedrawItems(index, static_cast<int>(lParam));
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
        return view->ExtendedStyle();
    case LVM_SETEXTENDEDLISTVIEWSTYLE:
        return view->SetExtendedStyle(static_cast<DWORD>(wParam), static_cast<DWORD>(lParam));
    }
    return DefWindowProc(window, message, wParam, lParam);
}

} // namespace ce::controls
