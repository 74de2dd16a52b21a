// A device context: where drawing lands (a surface, its origin and clip) and
// the state that drawing calls read (colours, mode, pen position, selected
// objects).
#pragma once

#include <array>
#include <memory>

#include "drawing/canvas.h"
#include "drawing/region.h"
#include "drawing/surface.h"
#include "windef.h"

namespace ce::gdi {

struct GdiObject;

enum class Slot { Brush, Pen, Font, Bitmap };

class DeviceContext {
public:
    // A window's DC: logical (0,0) is the surface pixel at origin, and drawing
    // stays inside clip (in surface pixels) and the surface.
    DeviceContext(std::shared_ptr<Surface> surface, POINT origin, const Region& clip);
    // A memory DC draws into whatever bitmap is selected.
    static DeviceContext Memory(std::shared_ptr<Surface> bitmap);

    bool IsMemory() const { return memory_; }
    const std::shared_ptr<Surface>& Target() const { return surface_; }
    POINT Origin() const { return origin_; }
    const Region& Clip() const { return clip_; }

    void SetClip(const Region& clip);
    // A memory DC's new bitmap; its whole area becomes the clip.
    void Retarget(std::shared_ptr<Surface> bitmap);

    Canvas MakeCanvas() const { return Canvas(*surface_, origin_, clip_); }

    struct Selection {
        void* handle = nullptr;
        std::shared_ptr<GdiObject> object;
    };
    Selection& Selected(Slot slot) { return selected_[static_cast<std::size_t>(slot)]; }
    const Selection& Selected(Slot slot) const { return selected_[static_cast<std::size_t>(slot)]; }

    int bkMode = 2;              // OPAQUE
    COLORREF bkColor = 0xFFFFFF; // white
    COLORREF textColor = 0;      // black
    POINT position{0, 0};

private:
    DeviceContext() = default;

    bool memory_ = false;
    std::shared_ptr<Surface> surface_;
    POINT origin_{0, 0};
    Region clip_;
    std::array<Selection, 4> selected_;
};

} // namespace ce::gdi
