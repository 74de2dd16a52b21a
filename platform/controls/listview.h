// The list view in report view: a header of column titles over rows of text
// cells, one selection, a scroll frame when the rows overflow. The geometry
// and view are in listview.cpp, the rows, the selection and the
// notifications in listview_rows.cpp, painting in listview_paint.cpp, the pen
// and keys in listview_input.cpp, the message adapter in
// listview_messages.cpp, the header and the columns in listview_header.cpp,
// the scroll frame in listview_scroll_frame.cpp.
#pragma once

#include <optional>
#include <string_view>

#include "commctrl.h"
#include "windows/control_procedure.h"
#include "controls/control_support.h"
#include "controls/listview_model.h"
#include "controls/listview_scroll_frame.h"
#include "style/metrics.h"

namespace ce::controls {

inline constexpr UINT kCellFormat = DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS | DT_VCENTER;

// The DrawText alignment of a column's LVCFMT_* format.
UINT AlignmentOf(int format);

inline std::u16string_view TextOf(LPCWSTR text)
{
    return text ? std::u16string_view(text) : std::u16string_view();
}

class ListView : public Control {
public:
    explicit ListView(HWND window) : Control(window), frame_(window)
    {
        Measure();
        Relayout();
    }
    static std::unique_ptr<ListView> Create(HWND window, const CREATESTRUCT&)
    {
        return std::make_unique<ListView>(window);
    }
    // What a refresh sends for every row and cell mostly changes nothing and
    // calls nothing out: the count, and a cell set to the text it holds.
    [[gnu::always_inline]] bool AnswerAtOnce(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& answer) const
    {
        if (message == LVM_SETITEMTEXTW) {
            const auto* item = reinterpret_cast<const LVITEM*>(lParam);
            answer = TRUE;
            return item != nullptr && model_.Holds(static_cast<int>(wParam), item->iSubItem, item->pszText);
        }
        answer = ItemCount();
        return message == LVM_GETITEMCOUNT;
    }
    // The messages a refresh sends for every row and cell are answered
    // inline, with no frame to set up; the rest in HandleMessage.
    [[gnu::always_inline]] LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam)
    {
        switch (message) {
        case LVM_SETITEMTEXTW:
            return SetItemText(static_cast<int>(wParam), reinterpret_cast<const LVITEM*>(lParam));
        case LVM_GETITEMCOUNT:
            return ItemCount();
        }
        return HandleMessage(message, wParam, lParam);
    }
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    // The pen, keys, focus and capture (routed by ControlProcedure); a tap
    // anywhere on the list, its bars too, takes the focus.
    bool TakesFocusOnPen() const override { return true; }
    void OnPenDown(POINT point) override;
    void OnPenMove(POINT point, bool penDown) override;
    void OnPenUp(POINT point) override;
    void OnDoubleTap(POINT point) override;
    void OnCaptureLost() override;
    void OnKeyDown(WPARAM key) override;
    void OnFocusChanged(bool focused) override;

    // Window messages
    void Paint();
    // The wheel over the list; false when it cannot scroll that way, so the
    // turn goes on to the parent.
    bool Wheel(int turn);
    // The sideways wheel (positive to the right) over the list; false when
    // the columns cannot move that way.
    bool SidewaysWheel(int turn);
    // The keyboard's context menu (Shift+F10): a tap on the selected row;
    // false when no row is selected.
    bool KeyboardTap();
    void SetFont(HFONT font, bool redraw) override;
    void Resized();
    void RedrawAll() const { InvalidateRect(window_, nullptr, TRUE); }

    // Columns (listview_header.cpp)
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
    // A cell set to the text it holds needs no more than the compare, and
    // a shown one no drawing.
    [[gnu::always_inline]] LRESULT SetItemText(int row, const LVITEM* item)
    {
        if (item != nullptr && model_.Holds(row, item->iSubItem, item->pszText))
            return TRUE;
        return ChangeItemText(row, item);
    }
    LRESULT ChangeItemText(int row, const LVITEM* item);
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
    LRESULT TopIndex() const { return model_.RowCount() ? frame_.Top() : 0; }
    LRESULT CountPerPage() const { return frame_.PerPage(); }
    LRESULT EnsureVisible(int row);
    LRESULT ScrollBy(int dx, int dy);
    LRESULT ExtendedStyle() const { return static_cast<LRESULT>(exStyle_); }
    LRESULT SetExtendedStyle(DWORD mask, DWORD style);
    LRESULT RedrawItems(int first, int last) const;

private:
    // Geometry, in client coordinates
    RECT Client() const { return frame_.Current().client; }
    bool HasHeader() const { return !(StyleOf(window_) & LVS_NOCOLUMNHEADER); }
    int RowsTop() const { return HasHeader() ? headerHeight_ : 0; }
    FrameContent Content() const;
    void Relayout() { frame_.Layout(Content()); }
    void ClampScroll() { frame_.Clamp(Content()); }
    int Top() const { return frame_.Top(); }
    int ScrollX() const { return frame_.ScrollX(); }
    int ContentRight() const { return frame_.ContentRight(); }
    RECT RowRect(int row) const
    {
        int top = RowsTop() + (row - Top()) * rowHeight_;
        return RECT{0, top, ContentRight(), top + rowHeight_};
    }
    RECT SelectionRect(HDC dc, int row) const;
    int LabelRight(HDC dc, int row) const;
    bool InView(int row) const { return row >= Top() && row < Top() + frame_.RowsShown(); }
    int RowAt(POINT point) const;
    int ColumnAt(int x) const;
    bool FullRow() const { return exStyle_ & LVS_EX_FULLROWSELECT; }
    // With LVS_EX_CHECKBOXES each row's item starts with a check box.
    bool CheckBoxes() const { return exStyle_ & LVS_EX_CHECKBOXES; }
    int CheckRoom() const { return CheckBoxes() ? style::kMarkSide + style::kMarkTextGap : 0; }
    RECT CheckBoxRect(int row) const;
    bool ToggleCheck(int row);
    bool ShowsSelection() const { return focused_ || (StyleOf(window_) & LVS_SHOWSELALWAYS); }
    // Inline, as a refresh writes cells by the thousand, most out of view.
    void InvalidateRow(int row) const
    {
        if (!InView(row))
            return;
        RECT rect = RowRect(row);
        InvalidateRect(window_, &rect, FALSE);
    }
    std::optional<int> RowForKey(WPARAM key, int mark) const;

    // Painting
    void PaintHeader(HDC dc, const RECT& client) const;
    void PaintRow(HDC dc, int row) const;

    // Selection; each returns false when the window went away meanwhile.
    bool ChangeState(int row, UINT state, UINT mask);
    bool SelectOnly(int row);
    LRESULT Notify(UINT code, int row, UINT oldState, UINT newState, UINT changed) const;
    void NotifyClick(UINT code, POINT point) const;

    void Measure();

    ListModel model_;
    ScrollFrame frame_;
    DWORD exStyle_ = 0;
    int rowHeight_ = 1;
    int headerHeight_ = 1;
    bool focused_ = false;
    bool penOnRows_ = false; // the pen went down on the rows and is not lifted yet
    int wheelRest_ = 0;      // a turn too small for a row yet, in WHEEL_DELTA units
    int sidewaysRest_ = 0;   // a sideways turn too small for a pixel yet
};

} // namespace ce::controls
