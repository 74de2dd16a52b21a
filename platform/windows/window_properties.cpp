/*
 * Keeps pairs of key and value in a list on the window object, comparing keys as addresses without
 * reading through them, and refuses a window that is missing or already marked destroyed.
 */
#include "windows/window_properties.h"

#include <algorithm>

#include "windows/window_manager.h"

namespace ce::windows {

bool SetWindowProperty(HWND window, const void* key, LONG_PTR value)
{
    auto object = FindWindowObject(window);
    if (!object || object->destroyed)
        return false;
    auto& properties = object->properties;
    auto it = std::find_if(properties.begin(), properties.end(), [&](const auto& entry) { return entry.first == key; });
    if (it != properties.end())
        it->second = value;
    else
        properties.emplace_back(key, value);
    return true;
}

std::optional<LONG_PTR> WindowProperty(HWND window, const void* key)
{
    auto object = FindWindowObject(window);
    if (!object || object->destroyed)
        return std::nullopt;
    for (const auto& [owner, value] : object->properties)
        if (owner == key)
            return value;
    // An absent key gives nullopt, which tells it from a stored 0.
    return std::nullopt;
}

} // namespace ce::windows
