/*
 * Builds a dialog window and its controls from a template. The template is parsed, its dialog
 * units are scaled to pixels by the dialog's font, and the window is created hidden; the controls
 * follow, then WM_INITDIALOG, and the dialog is shown last. A DialogState shared with the window
 * object carries the font, the base units and the ended flag between this code and DefDlgProc.
 */
#include "windows/dialog_creation.h"

#include <algorithm>
#include <string>

#include "style/metrics.h"
#include "windows/class_registration.h"
#include "windows/dialog_keys.h"
#include "windows/dialog_state.h"
#include "windows/dialog_template.h"
#include "windows/dialog_units.h"
#include "windows/window_manager.h"
#include "wingdi.h"
#include "winresource.h"

namespace ce::windows {

namespace {

// Null when the template names no font; the callers then use the system font. A font made here
// belongs to the dialog, and DefDlgProc deletes it at WM_DESTROY.
HFONT MakeTemplateFont(const DialogTemplateData& data)
{
    if (!(data.style & DS_SETFONT))
        return nullptr;
    LOGFONT font{};
    // Points to pixels, rounded to nearest by adding half of 72: at 96 dpi, 8 points give (768 +
    // 36) / 72 = 11. The minus sign asks for character height rather than cell height.
    font.lfHeight = -((data.pointSize * style::kScreenDpi + 36) / 72);
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    // Leaves room for the terminator, which the zeroed LOGFONT already holds.
    std::size_t length = std::min<std::size_t>(data.faceName.size(), LF_FACESIZE - 1);
    std::copy_n(data.faceName.begin(), length, font.lfFaceName);
    return CreateFontIndirect(&font);
}

// The text a control gets from a template title: an ordinal title becomes
// 0xFFFF and the ordinal, as controls that show resources expect.
std::u16string TitleText(const TemplateName& title)
{
    if (title.ordinal != 0)
        return std::u16string{u'\xFFFF', static_cast<char16_t>(title.ordinal)};
    return title.text;
}

} // namespace

// Null when the template cannot be read, a window cannot be made, or the dialog is destroyed
// before this returns. No message loop runs here, even for a modal dialog.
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
    // Kept hidden until the controls exist and WM_INITDIALOG has run; the test before ShowWindow
    // reads the flag from data->style instead.
    DWORD style = data->style & ~WS_VISIBLE;
    if (style & WS_CHILD)
        style &= ~WS_CHILD; // a template dialog is a top-level window here
    // The template's size is the client area's; the frame goes around it.
    RECT framed{0, 0, box.right - box.left, box.bottom - box.top};
    AdjustWindowRectEx(&framed, style, FALSE, data->exStyle);
    // With a one-pixel frame, a client width of 200 becomes -1 to 201, so 202.
    int width = framed.right - framed.left;
    int height = framed.bottom - framed.top;
    int x = work.left + box.left;
    int y = work.top + box.top;
    if (data->style & DS_CENTER) {
        // A 200-pixel dialog in a 240-pixel work area starts 20 in; one of 260 starts at -10,
        // overhanging both sides equally.
        x = work.left + (work.right - work.left - width) / 2;
        y = work.top + (work.bottom - work.top - height) / 2;
    }
    std::u16string className = data->windowClass.text.empty() ? std::u16string(kDialogClass) : data->windowClass.text;
    HWND dialog = CreateWindowEx(data->exStyle, className.c_str(), data->title.c_str(), style, x, y, width, height,
                                 owner, nullptr, instance, nullptr);
    if (dialog == nullptr) {
        // The state is not attached to a window yet, so no WM_DESTROY would free the font.
        if (state->font)
            DeleteObject(state->font);
        return nullptr;
    }
    auto object = FindWindowObject(dialog);
    // Attached only once CreateWindowEx has returned, so messages sent during creation run without
    // this state or the dialog procedure.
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
            // Takes the controls made so far with it. The error is set afterwards, so that the
            // teardown cannot overwrite it.
            DestroyWindow(dialog);
            SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
            return nullptr;
        }
        // No redraw is asked for, as the dialog is still hidden. The controls only borrow the
        // font.
        SendMessage(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }

    // A proposal for the procedure, passed in wParam. It is looked up again after WM_INITDIALOG,
    // which may have changed the controls.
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
    // A modal dialog is shown even without WS_VISIBLE. One that ended during WM_INITDIALOG is
    // never shown.
    if (IsWindow(dialog) && (modal || (data->style & WS_VISIBLE)) && !state->ended)
        ShowWindow(dialog, SW_SHOW);
    // Showing sends messages too, so the window is checked once more.
    return IsWindow(dialog) ? dialog : nullptr;
}

// The pointer leads into the module's own resource data: nothing to free, but it is good only
// while the module stays loaded.
LPCDLGTEMPLATE LoadTemplate(HINSTANCE instance, LPCWSTR templateName)
{
    HRSRC resource = FindResource(instance, templateName, RT_DIALOG);
    if (resource == nullptr)
        return nullptr;
    HGLOBAL loaded = LoadResource(instance, resource);
    return loaded ? static_cast<LPCDLGTEMPLATE>(LockResource(loaded)) : nullptr;
}

} // namespace ce::windows

HWND CreateDialogIndirectParam(HINSTANCE instance, LPCDLGTEMPLATE dialogTemplate, HWND owner, DLGPROC procedure,
                               LPARAM initParam)
{
    // Modeless: without WS_VISIBLE in the template, the caller has to show the dialog itself.
    return ce::windows::CreateFromTemplate(instance, dialogTemplate, owner, procedure, initParam, false);
}

HWND CreateDialogParam(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC procedure, LPARAM initParam)
{
    LPCDLGTEMPLATE found = ce::windows::LoadTemplate(instance, templateName);
    return found ? CreateDialogIndirectParam(instance, found, owner, procedure, initParam) : nullptr;
}
