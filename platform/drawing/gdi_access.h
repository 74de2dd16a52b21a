// Lookups that the GDI calls share: handles to objects, the objects a DC has
// selected, and brush values that name system colours.
#pragma once

#include <memory>
#include <optional>

#include "drawing/gdi_object.h"
#include "drawing/handle_table.h"
#include "drawing/sized_font.h"

namespace ce::gdi {

inline std::shared_ptr<DeviceContext> FindDC(HDC dc)
{
    return HandleTable::Instance().Find<DeviceContext>(dc);
}

// The object of a slot; every DC always has a brush, pen and font selected.
template <typename T>
const T& SelectedIn(const DeviceContext& dc, Slot slot)
{
    return std::get<T>(dc.Selected(slot).object->body);
}

// A brush handle or a SYS_COLOR_INDEX_FLAG value; nothing when it names neither.
std::optional<Brush> ResolveBrush(HBRUSH brush);

// The sized font behind a font object; null when no face is installed.
std::shared_ptr<const SizedFont> FontFor(const Font& font);

} // namespace ce::gdi
