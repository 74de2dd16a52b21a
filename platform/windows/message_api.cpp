/*
 * Gives programs the calls of a message loop, and timers. SendMessage calls the window's procedure
 * at once on the calling thread, while PostMessage leaves the message in the window's own queue.
 * Retrieve takes messages from the current thread's queue for GetMessage and PeekMessage and
 * records position, time and key state, which TranslateMessage, GetMessagePos and GetMessageTime
 * read afterwards. A loop therefore retrieves first, then translates, then dispatches.
 */
#include "windows/call_in.h"
#include "windows/input.h"
#include "windows/key_state.h"
#include "windows/message_queue.h"
#include "windows/window_hooks.h"
#include "windows/window_manager.h"

using ce::windows::FindWindowObject;
using ce::windows::MessageQueue;
using ce::windows::WindowManager;

namespace {

// Every message but the usual one: a broadcast, a window found through the
// manager (another thread's, or one not looked up lately), a call an
// observer watches. Out of line, so that the usual message sets up no frame.
[[gnu::noinline]] LRESULT SendMessageThroughManager(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (window == HWND_BROADCAST) {
        for (const auto& top : WindowManager::Instance().TopLevelWindows()) {
            // Checked anew for each window, since a procedure called earlier in the loop may have
            // destroyed this one.
            if (top->destroyed || !top->procedure)
                continue;
            ce::windows::ObservedCall call(ce::windows::CodeOf(top->procedure), top->handle, message);
            top->procedure(top->handle, message, wParam, lParam);
        }
        if (auto* foreign = ce::windows::InstalledForeignWindows())
            foreign->Broadcast(message, wParam, lParam);
        // The procedures' own answers to a broadcast are dropped.
        return 0;
    }
    // Only the procedure's address is kept: the procedure may destroy the
    // window, and nothing here looks at it again.
    WNDPROC procedure = nullptr;
    ce::windows::PeekWindow(window, [&](const ce::windows::Window& object) { procedure = object.procedure; });
    if (procedure == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    ce::windows::ObservedCall call(ce::windows::CodeOf(procedure), window, message);
    return procedure(window, message, wParam, lParam);
}

} // namespace

// The usual message goes to a window the thread looked up lately, with no
// observer installed: the procedure is called straight from the thread's
// own table, and nothing outlives the call.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (const std::shared_ptr<ce::windows::Window>* mine = ce::windows::recent::Find(window);
        mine != nullptr && !ce::windows::ObservedCall::Watching()) {
        // A null procedure falls through to the manager's path, which sets the error code.
        if (WNDPROC procedure = (*mine)->procedure)
            return procedure(window, message, wParam, lParam);
    }
    return SendMessageThroughManager(window, message, wParam, lParam);
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND item = GetDlgItem(dialog, id);
    // A missing item gives 0, which the caller can't tell from a procedure that answered 0.
    return item ? SendMessage(item, message, wParam, lParam) : 0;
}

BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (window == HWND_BROADCAST) {
        // Each window's copy goes to that window's queue. A window that refuses its copy doesn't
        // change the TRUE returned below.
        for (const auto& top : WindowManager::Instance().TopLevelWindows())
            PostMessage(top->handle, message, wParam, lParam);
        return TRUE;
    }
    std::shared_ptr<MessageQueue> queue;
    if (window == nullptr) {
        // A message without a window goes to the caller's own thread. DispatchMessage has no
        // procedure to call for it, so the loop must handle it before dispatching.
        queue = MessageQueue::ForCurrentThread();
    } else {
        auto object = FindWindowObject(window);
        if (!object || object->destroyed) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        queue = object->queue;
    }
    // The message takes the position of the last one this thread retrieved, so GetMessagePos still
    // tells where the input that led to it happened. The SHORT casts keep negative coordinates: a
    // low word of 0xFFFB is read back as -5.
    DWORD position = MessageQueue::ForCurrentThread()->lastMessagePos;
    queue->Post(MSG{window, message, wParam, lParam, ce::windows::MessageTime(),
                    POINT{static_cast<SHORT>(LOWORD(position)), static_cast<SHORT>(HIWORD(position))}});
    return TRUE;
}

void PostQuitMessage(int exitCode)
{
    MessageQueue::ForCurrentThread()->PostQuit(exitCode);
}

namespace {

// Loops until a message for a living window, or for none, turns up. It gives false for a null
// pointer, or when nothing is there and wait is false.
bool Retrieve(LPMSG message, HWND window, UINT filterMin, UINT filterMax, bool remove, bool wait)
{
    if (message == nullptr)
        return false;
    auto queue = MessageQueue::ForCurrentThread();
    for (;;) {
        bool got;
        {
            // The inner block ends the observed wait as soon as Next returns, before the message
            // is looked at.
            ce::windows::ObservedWait waiting(wait);
            got = queue->Next(*message, window, filterMin, filterMax, remove, wait);
        }
        if (!got)
            return false;
        // Messages for windows destroyed since they were posted are dropped.
        if (message->hwnd != nullptr && !IsWindow(message->hwnd) && message->message != WM_QUIT) {
            // A peek leaves the dead message queued, so it is taken out here with the same filter;
            // otherwise the next pass would find it again.
            if (!remove) {
                queue->Next(*message, window, filterMin, filterMax, true, false);
            }
            continue;
        }
        // Next makes paint, timer and quit messages with an empty point, so recording them would
        // set GetMessagePos to 0. A peek that removes nothing records nothing either, which keeps
        // a key from counting as down before its message is taken.
        if (remove && message->message != WM_PAINT && message->message != WM_TIMER && message->message != WM_QUIT) {
            queue->lastMessagePos = static_cast<DWORD>(MAKELONG(message->pt.x, message->pt.y));
            queue->lastMessageTime = static_cast<LONG>(message->time);
            ce::windows::NoteKeyMessage(*message);
        }
        return true;
    }
}

} // namespace

BOOL GetMessage(LPMSG message, HWND window, UINT filterMin, UINT filterMax)
{
    // A waiting Next returns only with a message, so -1 here means the pointer was null.
    if (!Retrieve(message, window, filterMin, filterMax, true, true))
        return -1;
    return message->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessage(LPMSG message, HWND window, UINT filterMin, UINT filterMax, UINT remove)
{
    // WM_QUIT counts as a message here and gives TRUE, unlike in GetMessage, so a loop built on
    // peeking must test for it.
    return Retrieve(message, window, filterMin, filterMax, (remove & PM_REMOVE) != 0, false) ? TRUE : FALSE;
}

BOOL TranslateMessage(const MSG* message)
{
    // WM_SYSKEYDOWN is passed over too, so a key pressed with Alt held gives no WM_CHAR here.
    if (message == nullptr || message->message != WM_KEYDOWN)
        return FALSE;
    if (message->lParam & ce::windows::kCharacterPostedApart)
        return FALSE;
    // Keys that stand for characters also arrive as WM_CHAR; with Ctrl held
    // a letter is a control character (Ctrl+A is 1) and Tab and digits are
    // none, with Shift a letter is a capital.
    WPARAM key = message->wParam;
    // Ctrl is tested before Shift below: Ctrl+Shift+C gives 3, Shift+C gives 67 and C alone gives
    // 67 - 65 + 97 = 99.
    bool control = ce::windows::IsKeyDown(VK_CONTROL);
    bool shift = ce::windows::IsKeyDown(VK_SHIFT);
    WPARAM character = 0;
    if (key == VK_RETURN || key == VK_ESCAPE || key == VK_BACK || key == VK_SPACE)
        character = key;
    else if (key == VK_TAB)
        character = control ? 0 : key;
    else if (key >= '0' && key <= '9')
        character = control ? 0 : key;
    else if (key >= 'A' && key <= 'Z')
        character = control ? key - 'A' + 1 : shift ? key : key - 'A' + 'a';
    if (character == 0)
        return FALSE;
    auto object = FindWindowObject(message->hwnd);
    if (!object || object->destroyed)
        return FALSE;
    // The character comes before the key's release and any later input.
    object->queue->PostAheadOfInput(
        MSG{message->hwnd, WM_CHAR, character, message->lParam, message->time, message->pt});
    return TRUE;
}

LRESULT DispatchMessage(const MSG* message)
{
    if (message == nullptr)
        return 0;
    // TakeDueTimer puts the timer's procedure in lParam. When there is one it is called in place
    // of the window's procedure, so the window may be null.
    if (message->message == WM_TIMER && message->lParam != 0) {
        auto procedure = reinterpret_cast<TIMERPROC>(message->lParam);
        ce::windows::ObservedCall call(ce::windows::CodeOf(procedure), message->hwnd, WM_TIMER);
        procedure(message->hwnd, WM_TIMER, message->wParam, message->time);
        return 0;
    }
    if (message->hwnd == nullptr)
        return 0;
    // Lives through the call below, so HandlingKeyboardInput is true inside the procedure for a
    // key or character message. Timer procedures above run under whatever mark was already set.
    ce::windows::KeyDispatch dispatch(message->message);
    return SendMessage(message->hwnd, message->message, message->wParam, message->lParam);
}

DWORD GetMessagePos()
{
    return MessageQueue::ForCurrentThread()->lastMessagePos;
}

LONG GetMessageTime()
{
    return MessageQueue::ForCurrentThread()->lastMessageTime;
}

LRESULT CallWindowProc(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The procedure is called as given, with no lookup of the window, so the caller must know that
    // the window still exists.
    if (procedure == nullptr)
        return 0;
    ce::windows::ObservedCall call(ce::windows::CodeOf(procedure), window, message);
    return procedure(window, message, wParam, lParam);
}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC procedure)
{
    if (window == nullptr)
        return MessageQueue::ForCurrentThread()->SetTimer(nullptr, id, elapse, procedure);
    auto object = FindWindowObject(window);
    if (!object || object->destroyed) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // The timer is kept in the window's queue, not the caller's, so its ticks reach the loop of
    // the window's thread.
    return object->queue->SetTimer(window, id, elapse, procedure);
}

BOOL KillTimer(HWND window, UINT_PTR id)
{
    std::shared_ptr<MessageQueue> queue = MessageQueue::ForCurrentThread();
    if (window != nullptr) {
        auto object = FindWindowObject(window);
        if (!object)
            return FALSE;
        // Must be the same queue that SetTimer chose, or the timer would not be found.
        queue = object->queue;
    }
    return queue->KillTimer(window, id) ? TRUE : FALSE;
}
