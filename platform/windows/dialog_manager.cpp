#include <algorithm>

#include "base/text_convert.h"
#include "commctrl.h"
#include "drawing/gdi_platform.h"
#include "style/metrics.h"
#include "windows/call_in.h"
#include "windows/class_registration.h"
#include "windows/dialog_manager.h"
#include "windows/dialog_template.h"
#include "windows/key_state.h"
#include "windows/window_manager.h"
#include "wingdi.h"
#include "winresource.h"

namespace ce::windows {

// What the dialog manager keeps for a window made from a template.
struct DialogState {
    // The procedure given at creation. DefDlgProc calls the one in the DWL_DLGPROC slot, which a
    // program may replace later.
    DLGPROC procedure = nullptr;
    HFONT font = nullptr; // made from the template, released with the dialog
    // Pixels for 4 horizontal and 8 vertical dialog units; the default makes one unit one pixel.
    SIZE baseUnits{4, 8};
    bool modal = false;
    bool ended = false;
    // Meaningful only once ended is set.
    INT_PTR result = 0;
    HWND savedFocus = nullptr; // the control that had the focus when the dialog lost the front
};

namespace {

// DWL_MSGRESULT, DWL_DLGPROC and DWL_USER, one slot each.
constexpr std::size_t kDialogSlots = 3;

// A dialog's DWL_* value, kept in its class's extra bytes.
LONG_PTR& DialogLong(Window& dialog, int index)
{
    // A template may name a window class of its own that asks for fewer extra bytes, so the slots
    // are made on demand. The returned reference holds only until extra is resized again.
    if (dialog.extra.size() < kDialogSlots)
        dialog.extra.resize(kDialogSlots, 0);
    // The DWL_* values are byte offsets of 4-byte fields, 0, 4 and 8, and become slots 0, 1 and 2.
    // UnregisterLibraryClasses reads slot 1 directly, so the two must stay in step.
    return dialog.extra[static_cast<std::size_t>(index / 4)];
}

// The shared pointer lets a caller keep reading the state after the window is gone, as the modal
// loop does.
std::shared_ptr<DialogState> StateOf(HWND dialog)
{
    auto object = FindWindowObject(dialog);
    return object ? object->dialog : nullptr;
}

// Average character width and the height of the dialog's font, as the
// platform measures them for dialog units.
SIZE MeasureBaseUnits(HFONT font)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, font);
    TEXTMETRIC metrics{};
    GetTextMetrics(dc, &metrics);
    SIZE extent{};
    const char16_t sample[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    GetTextExtentPoint32(dc, sample, 52, &extent);
    SelectObject(dc, previous);
    DeleteDC(dc);
    // The sample has 52 letters; dividing by 26 and then halving with 1 added rounds the average
    // to the nearest pixel. A width of 338 gives 13, then 14 / 2 = 7, for an average of 6.5.
    SIZE units{(extent.cx / 26 + 1) / 2, metrics.tmHeight};
    // A failed measurement would give zero units and shrink every control to nothing, so the
    // defaults stand in.
    if (units.cx <= 0 || units.cy <= 0)
        units = SIZE{4, 8};
    return units;
}

HFONT MakeTemplateFont(const DialogTemplateData& data)
{
    // Null means the template names no font; callers then use the stock system font, which is not
    // stored in the state and so is not deleted with the dialog.
    if (!(data.style & DS_SETFONT))
        return nullptr;
    LOGFONT font{};
    // Points to pixels, rounded by adding half of 72: 8 points at 96 dpi give (768 + 36) / 72 =
    // 11. The minus sign asks for character height rather than cell height.
    font.lfHeight = -((data.pointSize * style::kScreenDpi + 36) / 72);
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    // One place is left for the terminator, which the zeroed LOGFONT already holds.
    std::size_t length = std::min<std::size_t>(data.faceName.size(), LF_FACESIZE - 1);
    std::copy_n(data.faceName.begin(), length, font.lfFaceName);
    return CreateFontIndirect(&font);
}

LONG Scale(LONG value, LONG numerator, LONG denominator)
{
    // Integer division cuts toward zero, so half the denominator is added with the sign of the
    // value. 7 units at 6 / 4 give (42 + 2) / 4 = 11, and -7 gives -11.
    return (value * numerator + (value < 0 ? -denominator : denominator) / 2) / denominator;
}

// Dialog units to pixels; place and size are each rounded on their own.
RECT ToPixels(SIZE units, short x, short y, short cx, short cy)
{
    LONG left = Scale(x, units.cx, 4);
    LONG top = Scale(y, units.cy, 8);
    // Equal sizes in the template stay equal in pixels wherever they stand. With a base width of
    // 6, x = 1 and cx = 1 become left 2 and right 4, while scaling the right edge 2 directly would
    // give 3.
    return RECT{left, top, left + Scale(cx, units.cx, 4), top + Scale(cy, units.cy, 8)};
}

// The text a control gets from a template title: an ordinal title becomes
// 0xFFFF and the ordinal, as controls that show resources expect.
std::u16string TitleText(const TemplateName& title)
{
    if (title.ordinal != 0)
        return std::u16string{u'\xFFFF', static_cast<char16_t>(title.ordinal)};
    return title.text;
}

HWND FirstTabStop(HWND dialog)
{
    // A null control is not among the stops, so the search answers with the first one.
    return GetNextDlgTabItem(dialog, nullptr, FALSE);
}

// Focus that the dialog gives a control: an edit's whole text is selected,
// so that typing replaces it.
void GiveFocus(HWND control)
{
    SetFocus(control);
    // SetFocus runs focus handlers that may destroy the control or move the focus on, so both are
    // checked before it is asked about its text. The range 0 to -1 selects everything.
    if (IsWindow(control) && GetFocus() == control && (SendMessage(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL))
        SendMessage(control, EM_SETSEL, 0, -1);
}

// Keys never reach a control the user cannot see: when the focus went with
// a page that was hidden (the tab control shows another), the first visible
// tab stop takes it, and the key goes there.
void RetargetFromHidden(HWND dialog, MSG& message)
{
    HWND focus = GetFocus();
    if (focus == nullptr || !IsWindowVisible(focus)) {
        if (HWND first = FirstTabStop(dialog))
            GiveFocus(first);
        focus = GetFocus();
    }
    // The message is changed in place, and only when the focus is visible and inside this dialog;
    // otherwise it keeps its old window.
    if (focus != nullptr && IsWindowVisible(focus) && (focus == dialog || IsChild(dialog, focus)))
        message.hwnd = focus;
}

// The dialog's page tabs, which the page step keys step from anywhere in
// the dialog.
HWND PageTabs(HWND dialog)
{
    auto object = FindWindowObject(dialog);
    if (!object)
        return nullptr;
    // Only direct children are looked at, and the first visible, enabled tab control wins.
    for (HWND child : object->children) {
        WCHAR name[32] = {};
        GetClassName(child, name, 32);
        if (std::u16string_view(name) == WC_TABCONTROL && IsWindowVisible(child) && IsWindowEnabled(child))
            return child;
    }
    return nullptr;
}

HWND CreateFromTemplate(HINSTANCE instance, LPCDLGTEMPLATE dialogTemplate, HWND owner, DLGPROC procedure,
                        LPARAM initParam, bool modal)
{
    if (dialogTemplate == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The template is read as far as its own counts say, within a sane bound.
    auto data = ParseDialogTemplate(reinterpret_cast<const BYTE*>(dialogTemplate), 0x10000);
    if (!data) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }

    auto state = std::make_shared<DialogState>();
    state->procedure = procedure;
    state->modal = modal;
    state->font = MakeTemplateFont(*data);
    state->baseUnits = MeasureBaseUnits(state->font ? state->font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT)));

    RECT work = style::WorkArea();
    RECT box = ToPixels(state->baseUnits, data->x, data->y, data->cx, data->cy);
    DWORD style = data->style & ~WS_VISIBLE;
    if (style & WS_CHILD)
        style &= ~WS_CHILD; // a template dialog is a top-level window here
    // The template's size is the client area's; the frame goes around it.
    RECT framed{0, 0, box.right - box.left, box.bottom - box.top};
    AdjustWindowRectEx(&framed, style, FALSE, data->exStyle);
    int width = framed.right - framed.left;
    int height = framed.bottom - framed.top;
    int x = work.left + box.left;
    int y = work.top + box.top;
    if (data->style & DS_CENTER) {
        x = work.left + (work.right - work.left - width) / 2;
        y = work.top + (work.bottom - work.top - height) / 2;
    }
    std::u16string className = data->windowClass.text.empty() ? std::u16string(kDialogClass) : data->windowClass.text;
    HWND dialog = CreateWindowEx(data->exStyle, className.c_str(), data->title.c_str(), style, x, y, width, height,
                                 owner, nullptr, instance, nullptr);
    if (dialog == nullptr) {
        if (state->font)
            DeleteObject(state->font);
        return nullptr;
    }
    auto object = FindWindowObject(dialog);
    object->dialog = state;
    DialogLong(*object, DWL_DLGPROC) = reinterpret_cast<LONG_PTR>(procedure);

    HFONT font = state->font ? state->font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    for (const DialogItem& item : data->items) {
        RECT place = ToPixels(state->baseUnits, item.x, item.y, item.cx, item.cy);
        std::u16string itemClass = ControlClassName(item.windowClass);
        std::u16string title = TitleText(item.title);
        HWND control =
            CreateWindowEx(item.exStyle, itemClass.c_str(), title.c_str(), item.style | WS_CHILD, place.left, place.top,
                           place.right - place.left, place.bottom - place.top, dialog,
                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(item.id)), instance,
                           item.creationData.empty() ? nullptr : const_cast<BYTE*>(item.creationData.data()));
        if (control == nullptr) {
            DestroyWindow(dialog);
            SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
            return nullptr;
        }
        SendMessage(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }

    HWND focus = FirstTabStop(dialog);
    if (SendMessage(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(focus), initParam) && IsWindow(dialog)) {
        // With no control to take it, the dialog itself takes the keys, so
        // that Enter and Escape still reach it.
        focus = FirstTabStop(dialog);
        if (focus != nullptr)
            GiveFocus(focus);
        else
            SetFocus(dialog);
    }
    if (IsWindow(dialog) && (modal || (data->style & WS_VISIBLE)) && !state->ended)
        ShowWindow(dialog, SW_SHOW);
    return IsWindow(dialog) ? dialog : nullptr;
}

LPCDLGTEMPLATE LoadTemplate(HINSTANCE instance, LPCWSTR templateName)
{
    HRSRC resource = FindResource(instance, templateName, RT_DIALOG);
    if (resource == nullptr)
        return nullptr;
    HGLOBAL loaded = LoadResource(instance, resource);
    return loaded ? static_cast<LPCDLGTEMPLATE>(LockResource(loaded)) : nullptr;
}

bool IsDialogControlMessage(HWND dialog, const MSG& message)
{
    return message.hwnd == dialog || IsChild(dialog, message.hwnd);
}

} // namespace

bool IsPageStepKey(WPARAM key)
{
    return (key == VK_TAB || key == VK_NEXT || key == VK_PRIOR) && IsKeyDown(VK_CONTROL);
}

int EndModalDialogs(INT_PTR result, HWND except)
{
    int ended = 0;
    auto thread = std::this_thread::get_id();
    // Only modal dialogs of the calling thread that have not ended yet are touched, so an earlier
    // result is not overwritten. Each one's own loop still has to notice the mark and return.
    for (const auto& top : WindowManager::Instance().TopLevelWindows()) {
        if (top->handle == except || top->destroyed || top->thread != thread || !top->dialog || !top->dialog->modal ||
            top->dialog->ended)
            continue;
        EndDialog(top->handle, result);
        ++ended;
    }
    return ended;
}

} // namespace ce::windows

using ce::windows::DialogLong;
using ce::windows::DialogState;
using ce::windows::FindWindowObject;

INT_PTR DialogBoxIndirectParam(HINSTANCE instance, LPCDLGTEMPLATE dialogTemplate, HWND owner, DLGPROC procedure,
                               LPARAM initParam)
{
    HWND dialog = ce::windows::CreateFromTemplate(instance, dialogTemplate, owner, procedure, initParam, true);
    if (dialog == nullptr)
        return -1;
    // Held across the loop, because the window and its link to the state may be gone when the
    // result is read.
    auto state = ce::windows::StateOf(dialog);
    // An owner that was already disabled, say by another modal dialog, must stay so afterwards;
    // only a change made here is undone.
    bool ownerWasEnabled = owner != nullptr && IsWindowEnabled(owner);
    if (ownerWasEnabled)
        EnableWindow(owner, FALSE);
    MSG message;
    // The test comes before the first GetMessage, so a dialog ended during WM_INITDIALOG returns
    // without waiting for input.
    while (!state->ended && IsWindow(dialog)) {
        BOOL got = GetMessage(&message, nullptr, 0, 0);
        if (got == 0) {
            // A quit request ends the dialog and is passed on to the loop outside.
            PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        if (got < 0)
            break;
        if (!IsDialogMessage(dialog, &message)) {
            TranslateMessage(&message);
            DispatchMessage(&message);
        }
    }
    // The owner is enabled before the dialog is destroyed; a disabled owner could not be
    // activated, and another window might come to the front.
    if (ownerWasEnabled)
        EnableWindow(owner, TRUE);
    // A loop left by a quit request, or by the window being destroyed without EndDialog, answers
    // 0.
    INT_PTR result = state->ended ? state->result : 0;
    if (IsWindow(dialog))
        DestroyWindow(dialog);
    return result;
}

INT_PTR DialogBoxParam(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC procedure, LPARAM initParam)
{
    LPCDLGTEMPLATE found = ce::windows::LoadTemplate(instance, templateName);
    return found ? DialogBoxIndirectParam(instance, found, owner, procedure, initParam) : -1;
}

HWND CreateDialogIndirectParam(HINSTANCE instance, LPCDLGTEMPLATE dialogTemplate, HWND owner, DLGPROC procedure,
                               LPARAM initParam)
{
    return ce::windows::CreateFromTemplate(instance, dialogTemplate, owner, procedure, initParam, false);
}

HWND CreateDialogParam(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC procedure, LPARAM initParam)
{
    LPCDLGTEMPLATE found = ce::windows::LoadTemplate(instance, templateName);
    return found ? CreateDialogIndirectParam(instance, found, owner, procedure, initParam) : nullptr;
}

BOOL EndDialog(HWND dialog, INT_PTR result)
{
    auto state = ce::windows::StateOf(dialog);
    if (!state) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // The window is not destroyed here, because the dialog procedure is usually still running on
    // it. A modal loop does that later; for a modeless dialog the window stays, hidden, until the
    // program destroys it.
    state->ended = true;
    state->result = result;
    ShowWindow(dialog, SW_HIDE);
    return TRUE;
}

LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto object = FindWindowObject(dialog);
    if (!object)
        return 0;
    auto procedure = reinterpret_cast<DLGPROC>(DialogLong(*object, DWL_DLGPROC));
    DialogLong(*object, DWL_MSGRESULT) = 0;
    INT_PTR handled = FALSE;
    if (procedure != nullptr) {
        ce::windows::ObservedCall call(ce::windows::CodeOf(procedure), dialog, message);
        handled = procedure(dialog, message, wParam, lParam);
    }
    switch (message) {
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        // These pass the procedure's own answer through (a brush).
        if (handled)
            return handled;
        break;
    case WM_INITDIALOG:
        // TRUE asks the dialog manager to give the focus; FALSE keeps it.
        return handled;
    default:
        if (handled)
            return DialogLong(*object, DWL_MSGRESULT);
    }
    switch (message) {
    case WM_CLOSE:
        PostMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return 0;
    case WM_ACTIVATE:
        // The control that had the focus gets it back when the dialog comes
        // to the front again.
        if (object->dialog) {
            HWND focus = GetFocus();
            if (LOWORD(wParam) == WA_INACTIVE) {
                if (focus != nullptr && IsChild(dialog, focus))
                    object->dialog->savedFocus = focus;
            } else if (object->dialog->savedFocus != nullptr && IsChild(dialog, object->dialog->savedFocus) &&
                       !object->dialog->ended) {
                SetFocus(object->dialog->savedFocus);
            }
        }
        return 0;
    case WM_DESTROY:
        if (object->dialog && object->dialog->font) {
            DeleteObject(object->dialog->font);
            object->dialog->font = nullptr;
        }
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(object->dialog ? object->dialog->font : nullptr);
    }
    return DefWindowProc(dialog, message, wParam, lParam);
}

BOOL IsDialogMessage(HWND dialog, LPMSG message)
{
    if (message == nullptr || !IsWindow(dialog) || !ce::windows::IsDialogControlMessage(dialog, *message))
        return FALSE;
    bool keyMessage = message->message >= WM_KEYDOWN && message->message <= WM_SYSCHAR;
    if (keyMessage && message->hwnd != dialog && !IsWindowVisible(message->hwnd))
        ce::windows::RetargetFromHidden(dialog, *message);
    if (message->message == WM_KEYDOWN && ce::windows::IsPageStepKey(message->wParam)) {
        if (HWND tabs = ce::windows::PageTabs(dialog)) {
            SendMessage(tabs, WM_KEYDOWN, message->wParam, message->lParam);
            return TRUE;
        }
    }
    if (message->message == WM_KEYDOWN || message->message == WM_CHAR) {
        HWND target = message->hwnd;
        LRESULT wants = SendMessage(target, WM_GETDLGCODE, message->wParam, reinterpret_cast<LPARAM>(message));
        WPARAM key = message->wParam;
        bool handledKey = (key == VK_RETURN && !(wants & DLGC_WANTALLKEYS)) ||
                          (key == VK_ESCAPE && !(wants & DLGC_WANTALLKEYS)) ||
                          (key == VK_TAB && !(wants & (DLGC_WANTTAB | DLGC_WANTALLKEYS)));
        if (handledKey) {
            if (message->message == WM_KEYDOWN) {
                if (key == VK_RETURN)
                    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                                reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
                else if (key == VK_ESCAPE)
                    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                                reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
                else if (HWND next = GetNextDlgTabItem(dialog, GetFocus(), ce::windows::IsKeyDown(VK_SHIFT)))
                    ce::windows::GiveFocus(next);
            }
            return TRUE;
        }
    }
    TranslateMessage(message);
    DispatchMessage(message);
    return TRUE;
}

BOOL MapDialogRect(HWND dialog, LPRECT rect)
{
    auto state = ce::windows::StateOf(dialog);
    if (!state || rect == nullptr)
        return FALSE;
    SIZE units = state->baseUnits;
    // Each edge is scaled on its own, unlike ToPixels: with a base width of 6, edges 1 and 2
    // become 2 and 3.
    rect->left = ce::windows::Scale(rect->left, units.cx, 4);
    rect->right = ce::windows::Scale(rect->right, units.cx, 4);
    rect->top = ce::windows::Scale(rect->top, units.cy, 8);
    rect->bottom = ce::windows::Scale(rect->bottom, units.cy, 8);
    return TRUE;
}

LONG GetDialogBaseUnits()
{
    // Always the system font's units, with the width in the low word; a dialog with a font of its
    // own needs MapDialogRect.
    SIZE units = ce::windows::MeasureBaseUnits(static_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
    return MAKELONG(units.cx, units.cy);
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous)
{
    auto object = FindWindowObject(dialog);
    if (!object)
        return nullptr;
    std::vector<HWND> stops;
    // The child's own WS_VISIBLE bit is tested, not IsWindowVisible, so tab stops are found while
    // the dialog itself is still hidden, as during WM_INITDIALOG. The order of the children is the
    // tab order.
    for (HWND child : object->children)
        if (auto item = FindWindowObject(child);
            item && (item->style & WS_TABSTOP) && (item->style & WS_VISIBLE) && !(item->style & WS_DISABLED))
            stops.push_back(child);
    if (stops.empty())
        return nullptr;
    auto it = std::find(stops.begin(), stops.end(), control);
    if (it == stops.end())
        return previous ? stops.back() : stops.front();
    std::size_t index = static_cast<std::size_t>(it - stops.begin());
    std::size_t count = stops.size();
    // Both directions wrap around. Adding count before subtracting keeps the unsigned index from
    // going below zero: from index 0 of 3 stops, backwards gives (0 + 3 - 1) % 3 = 2.
    return stops[previous ? (index + count - 1) % count : (index + 1) % count];
}

BOOL SetDlgItemText(HWND dialog, int id, LPCWSTR text)
{
    HWND item = GetDlgItem(dialog, id);
    return item ? SetWindowText(item, text) : FALSE;
}

UINT GetDlgItemText(HWND dialog, int id, LPWSTR buffer, int maxCount)
{
    HWND item = GetDlgItem(dialog, id);
    // With no such control the buffer is left untouched, so the caller must look at the count
    // before reading it.
    return item ? static_cast<UINT>(GetWindowText(item, buffer, maxCount)) : 0;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check)
{
    HWND item = GetDlgItem(dialog, id);
    if (item == nullptr)
        return FALSE;
    SendMessage(item, BM_SETCHECK, check, 0);
    // TRUE says only that the control exists; its answer to BM_SETCHECK is not looked at.
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id)
{
    HWND item = GetDlgItem(dialog, id);
    // A missing control gives 0, the same as an unchecked button.
    return item ? static_cast<UINT>(SendMessage(item, BM_GETCHECK, 0, 0)) : 0;
}

LRESULT CALLBACK ce::windows::DialogWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefDlgProc(window, message, wParam, lParam);
}
