// The single-line edit control: text kept as the window text, a caret, a
// selection and horizontal scrolling.
#include <algorithm>
#include <cwctype>
#include <string>

#include "windows/control_procedure.h"
#include "controls/control_support.h"
#include "controls/parent_colored_paint.h"
#include "controls/system_classes.h"
#include "style/painter.h"
#include "wingdi.h"

namespace ce::controls {

namespace {

constexpr std::size_t kDefaultLimit = 30000;
constexpr std::size_t kLargestLimit = 0x7FFFFFFE;

// Where each character starts, and after the last one where the text ends.
std::vector<int> OffsetsOf(const std::vector<int>& advances)
{
    std::vector<int> offsets(advances.size() + 1, 0);
    for (std::size_t i = 0; i < advances.size(); ++i)
        offsets[i + 1] = offsets[i] + advances[i];
    return offsets;
}

class Edit : public Control {
public:
    explicit Edit(HWND window) : Control(window) { caret_ = anchor_ = Text().size(); }
    static std::unique_ptr<Edit> Create(HWND window, const CREATESTRUCT&) { return std::make_unique<Edit>(window); }
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

    // The pen, keys and focus (routed by ControlProcedure); a tap takes the focus.
    bool TakesFocusOnPen() const override { return true; }
    void OnPenDown(POINT point) override; // a tap places the caret
    void OnDoubleTap(POINT point) override;
    void OnChar(WPARAM character) override;
    void OnKeyDown(WPARAM key) override;
    void OnFocusChanged(bool focused) override;

    // Messages of its own
    void Paint();
    LRESULT SetText(LPCWSTR text);
    void SetSelection(LONG start, LONG end);
    LRESULT Selection(DWORD* start, DWORD* end) const;
    void SetLimit(WPARAM limit) { limit_ = limit == 0 ? kLargestLimit : std::min<std::size_t>(limit, kLargestLimit); }
    void SetFont(HFONT font, bool redraw) override;

private:
    std::u16string Text(); // and keeps the caret and selection inside it
    std::size_t SelectionStart() const { return std::min(caret_, anchor_); }
    std::size_t SelectionEnd() const { return std::max(caret_, anchor_); }
    bool Editable() const { return !(StyleOf(window_) & ES_READONLY); }
    // Replaces the selection with `with`; false when the change is refused.
    bool ReplaceSelection(std::u16string_view with);
    void DeleteRange(std::size_t from, std::size_t to);
    void Store(const std::u16string& text, std::size_t caret);
    // Moves the caret; with `extend` the selection's other end stays.
    void MoveCaret(std::size_t caret, bool extend = false);
    std::size_t NearestCaret(POINT point);
    // Caret positions in text pixels: offsets[i] is where character i starts.
    std::vector<int> Offsets(const std::u16string& text) const;
    int VisibleWidth() const { return std::max<int>(0, ClientOf(window_).right - 2 * style::kEditMargin); }
    void ScrollToCaret();

    std::size_t caret_ = 0;
    std::size_t anchor_ = 0; // the other end of the selection
    std::size_t limit_ = kDefaultLimit;
    int scroll_ = 0; // text pixels hidden on the left
    bool focused_ = false;
};

std::u16string Edit::Text()
{
    std::u16string text = WindowText(window_);
    // A subclass may have changed the text behind the edit's back.
    caret_ = std::min(caret_, text.size());
    anchor_ = std::min(anchor_, text.size());
    return text;
}

std::vector<int> Edit::Offsets(const std::u16string& text) const
{
    return OffsetsOf(style::Advances(font_, text));
}

void Edit::Paint()
{
    ParentColoredPaint paint(*this, WM_CTLCOLOREDIT);
    if (!paint.CanDraw())
        return;
    HDC dc = paint.Dc();
    RECT client = ClientOf(window_);
    if (HBRUSH background = paint.Background())
        FillRect(dc, &client, background);
    controls::Selection font(dc, style::FontOr(font_));

    std::u16string text = Text();
    std::vector<int> advances = style::Advances(font_, text);
    std::vector<int> offsets = OffsetsOf(advances);
    int lineHeight = style::LineHeight(font_);
    int top = (client.bottom - lineHeight) / 2;
    int left = style::kEditMargin - scroll_;
    RECT area{style::kEditMargin, 0, std::max<LONG>(style::kEditMargin, client.right - style::kEditMargin),
              client.bottom};
    if (!IsWindowEnabled(window_))
        SetTextColor(dc, style::DisabledTextColor());
    ExtTextOut(dc, left, top, ETO_CLIPPED, &area, text.c_str(), static_cast<UINT>(text.size()), advances.data());

    bool showSelection = focused_ || (StyleOf(window_) & ES_NOHIDESEL);
    if (showSelection && SelectionStart() != SelectionEnd()) {
        RECT selected{left + offsets[SelectionStart()], top, left + offsets[SelectionEnd()], top + lineHeight};
        selected.left = std::max(selected.left, area.left);
        selected.right = std::min(selected.right, area.right);
        style::FillHighlight(dc, selected);
        SetTextColor(dc, style::HighlightTextColor());
        SetBkMode(dc, TRANSPARENT);
        std::size_t count = SelectionEnd() - SelectionStart();
        ExtTextOut(dc, left + offsets[SelectionStart()], top, ETO_CLIPPED, &selected, text.c_str() + SelectionStart(),
                   static_cast<UINT>(count), advances.data() + SelectionStart());
    }
    if (focused_) {
        int x = std::min<int>(left + offsets[caret_], area.right - 1);
        style::DrawCaret(dc, x, top, top + lineHeight);
    }
}

LRESULT Edit::SetText(LPCWSTR text)
{
    LRESULT stored = DefWindowProc(window_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    caret_ = anchor_ = Text().size();
    ScrollToCaret();
    Redraw();
    NotifyParent(window_, EN_CHANGE);
    return stored;
}

void Edit::Store(const std::u16string& text, std::size_t caret)
{
    DefWindowProc(window_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    caret_ = anchor_ = caret;
    ScrollToCaret();
    Redraw();
    NotifyParent(window_, EN_CHANGE);
}

bool Edit::ReplaceSelection(std::u16string_view with)
{
    if (!Editable())
        return false;
    std::u16string text = Text();
    std::size_t start = SelectionStart();
    std::size_t end = SelectionEnd();
    if (text.size() - (end - start) + with.size() > limit_) {
        NotifyParent(window_, EN_MAXTEXT);
        return false;
    }
    std::u16string changed = text.substr(0, start);
    changed.append(with);
    changed.append(text, end, std::u16string::npos);
    // Without automatic scrolling the text has to fit the control.
    if (!(StyleOf(window_) & ES_AUTOHSCROLL) && !with.empty() && Offsets(changed).back() > VisibleWidth())
        return false;
    Store(changed, start + with.size());
    return true;
}

void Edit::DeleteRange(std::size_t from, std::size_t to)
{
    anchor_ = from;
    caret_ = to;
    ReplaceSelection(u"");
}

void Edit::OnChar(WPARAM character)
{
    if (character == VK_BACK) {
        if (SelectionStart() != SelectionEnd())
            ReplaceSelection(u"");
        else if (caret_ > 0)
            DeleteRange(caret_ - 1, caret_);
        return;
    }
    if (character < 0x20 || character > 0xFFFF)
        return; // other control characters mean nothing to a single line
    if ((StyleOf(window_) & ES_NUMBER) && (character < '0' || character > '9'))
        return;
    char16_t typed = static_cast<char16_t>(character);
    ReplaceSelection(std::u16string_view(&typed, 1));
}

// The keys of a desktop field: arrows, Home and End move the caret, and
// with Shift held they carry the selection along; Ctrl+A selects all.
void Edit::OnKeyDown(WPARAM key)
{
    std::size_t length = Text().size();
    std::size_t start = SelectionStart();
    std::size_t end = SelectionEnd();
    bool extend = GetKeyState(VK_SHIFT) < 0;
    switch (key) {
    case VK_LEFT:
        if (extend)
            MoveCaret(caret_ > 0 ? caret_ - 1 : 0, true);
        else
            MoveCaret(start != end ? start : (caret_ > 0 ? caret_ - 1 : 0));
        break;
    case VK_RIGHT:
        if (extend)
            MoveCaret(std::min(caret_ + 1, length), true);
        else
            MoveCaret(start != end ? end : std::min(caret_ + 1, length));
        break;
    case VK_HOME:
        MoveCaret(0, extend);
        break;
    case VK_END:
        MoveCaret(length, extend);
        break;
    case 'A':
        if (GetKeyState(VK_CONTROL) < 0)
            SetSelection(0, -1);
        break;
    case VK_DELETE:
        if (start != end)
            ReplaceSelection(u"");
        else if (caret_ < length)
            DeleteRange(caret_, caret_ + 1);
        break;
    }
}

void Edit::MoveCaret(std::size_t caret, bool extend)
{
    caret_ = caret;
    if (!extend)
        anchor_ = caret;
    ScrollToCaret();
    Redraw();
}

std::size_t Edit::NearestCaret(POINT point)
{
    std::vector<int> offsets = Offsets(Text());
    int x = point.x - style::kEditMargin + scroll_;
    std::size_t nearest = 0;
    for (std::size_t i = 1; i < offsets.size(); ++i)
        if (std::abs(offsets[i] - x) < std::abs(offsets[nearest] - x))
            nearest = i;
    return nearest;
}

void Edit::OnPenDown(POINT point)
{
    MoveCaret(NearestCaret(point));
}

// A double tap selects the word under the pen: the run of letters and
// digits around it, or of other marks; on a blank it only places the caret.
void Edit::OnDoubleTap(POINT point)
{
    std::u16string text = Text();
    std::vector<int> offsets = Offsets(text);
    int x = point.x - style::kEditMargin + scroll_;
    // The character under the pen; past the end, the last one.
    std::size_t on = 0;
    while (on + 1 < text.size() && offsets[on + 1] <= x)
        ++on;
    auto wordy = [](char16_t c) { return c == u'_' || std::iswalnum(static_cast<wint_t>(c)) != 0; };
    auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
    if (text.empty() || blank(text[on])) {
        MoveCaret(NearestCaret(point));
        return;
    }
    bool kind = wordy(text[on]);
    auto same = [&](char16_t c) { return !blank(c) && wordy(c) == kind; };
    std::size_t from = on;
    while (from > 0 && same(text[from - 1]))
        --from;
    std::size_t to = on + 1;
    while (to < text.size() && same(text[to]))
        ++to;
    anchor_ = from;
    MoveCaret(to, true);
}

void Edit::OnFocusChanged(bool focused)
{
    focused_ = focused;
    Redraw();
    NotifyParent(window_, focused ? EN_SETFOCUS : EN_KILLFOCUS);
}

void Edit::SetSelection(LONG start, LONG end)
{
    std::size_t length = Text().size();
    if (start < 0) {
        anchor_ = caret_; // -1 takes the selection away and leaves the caret
    } else {
        std::size_t from = std::min<std::size_t>(static_cast<std::size_t>(start), length);
        std::size_t to = end < 0 ? length : std::min<std::size_t>(static_cast<std::size_t>(end), length);
        // The caret goes to the greater end, as on the handheld.
        anchor_ = std::min(from, to);
        caret_ = std::max(from, to);
    }
    ScrollToCaret();
    Redraw();
}

LRESULT Edit::Selection(DWORD* start, DWORD* end) const
{
    if (start != nullptr)
        *start = static_cast<DWORD>(SelectionStart());
    if (end != nullptr)
        *end = static_cast<DWORD>(SelectionEnd());
    return MAKELRESULT(SelectionStart(), SelectionEnd());
}

void Edit::SetFont(HFONT font, bool redraw)
{
    font_ = font;
    ScrollToCaret();
    if (redraw)
        Redraw();
}

void Edit::ScrollToCaret()
{
    std::vector<int> offsets = Offsets(Text());
    int width = VisibleWidth();
    int caretX = offsets[std::min(caret_, offsets.size() - 1)];
    // The caret line takes one pixel of its own at the right edge.
    if (caretX - scroll_ > width - 1)
        scroll_ = caretX - width + 1;
    if (caretX < scroll_)
        scroll_ = caretX;
    // No blank beyond the text's end while text is hidden on the left.
    scroll_ = std::max(0, std::min(scroll_, offsets.back() - width + 1));
}

LRESULT Edit::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        Paint();
        return 0;
    case WM_SETTEXT:
        return SetText(reinterpret_cast<LPCWSTR>(lParam));
    case WM_ENABLE:
        Redraw();
        return 0;
    case EM_SETSEL:
        SetSelection(static_cast<LONG>(wParam), static_cast<LONG>(lParam));
        return 0;
    case EM_GETSEL:
        return Selection(reinterpret_cast<DWORD*>(wParam), reinterpret_cast<DWORD*>(lParam));
    case EM_LIMITTEXT:
        SetLimit(wParam);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    }
    return DefWindowProc(window_, message, wParam, lParam);
}

} // namespace

LRESULT CALLBACK EditProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return ControlProcedure<Edit>(window, message, wParam, lParam);
}

} // namespace ce::controls
