/*
 * Picks the message for a pen down by swapping it with the last one kept in the target's queue and
 * comparing the two, so it must be asked once for each pen down.
 */
#include "windows/double_tap.h"

#include <cstdlib>

#include "style/metrics.h"
#include "windows/message_queue.h"
#include "windows/window_manager.h"

namespace ce::windows {

namespace {

bool WantsDoubleTaps(const Window& window)
{
    return window.windowClass && (window.windowClass->info.style & CS_DBLCLKS);
}

bool Near(POINT a, POINT b)
{
    return std::abs(a.x - b.x) <= style::kDoubleTapSlop && std::abs(a.y - b.y) <= style::kDoubleTapSlop;
}

} // namespace

UINT PenDownMessage(HWND target, POINT screen, DWORD time)
{
    auto object = FindWindowObject(target);
    if (!object || !object->queue)
        return WM_LBUTTONDOWN;
    MessageQueue::PenDown now{target, screen, time};
    MessageQueue::PenDown last = object->queue->ExchangePenDown(now);
    // Unsigned subtraction stays right when the clock wraps: 0x00000010 less 0xFFFFFFF0 is 32.
    bool second = last.window == target && Near(last.at, screen) && time - last.time <= GetDoubleClickTime();
    if (!second || !WantsDoubleTaps(*object))
        return WM_LBUTTONDOWN;
    // Clears the record, or a third tap would pair with the second.
    object->queue->ExchangePenDown(MessageQueue::PenDown{});
    return WM_LBUTTONDBLCLK;
}

} // namespace ce::windows

UINT GetDoubleClickTime()
{
    return ce::style::kDoubleTapMilliseconds;
}
