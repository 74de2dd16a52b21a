// The kinds of GDI object that a handle can name, and the record that the
// handle table keeps for each.
#pragma once

#include <memory>
#include <variant>

#include "drawing/device_context.h"
#include "drawing/dib.h"
#include "drawing/surface.h"
#include "wingdi.h"

namespace ce::gdi {

class SizedFont;

struct Brush {
    COLORREF color = 0;
    bool hollow = false;
};

struct Pen {
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
};

struct Font {
    LOGFONT logFont{};
    // Resolved on first use, so that stock fonts cost nothing until drawn with.
    std::shared_ptr<const SizedFont> sized;
};

struct Bitmap {
    std::shared_ptr<Surface> surface;
};

struct Icon {
    DibImage image; // icon pixels with their AND mask or alpha
    bool isIcon = true;
    POINT hotspot{0, 0};
};

struct GdiObject {
    // The order is the order of the kind tags in handles.
    using Body = std::variant<Brush, Pen, Font, Bitmap, Icon, DeviceContext>;

    explicit GdiObject(Body b) : body(std::move(b)) {}

    Body body;
    bool stock = false;
    int selections = 0; // guarded by the handle table's lock
};

} // namespace ce::gdi
