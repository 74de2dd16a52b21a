/*
 * Keeps a DC's clip within its surface: SetClip cuts the given region to the bounds, and Retarget
 * takes the new bitmap's whole area. The surface must be set first, since both read its bounds.
 */
#include "drawing/device_context.h"

#include <utility>

namespace ce::gdi {

DeviceContext::DeviceContext(std::shared_ptr<Surface> surface, POINT origin, const Region& clip)
    : surface_(std::move(surface)), origin_(origin)
{
    SetClip(clip);
}

DeviceContext DeviceContext::Memory(std::shared_ptr<Surface> bitmap)
{
    DeviceContext dc;
    dc.memory_ = true;
    dc.Retarget(std::move(bitmap));
    return dc;
}

void DeviceContext::SetClip(const Region& clip)
{
    clip_ = clip;
    clip_.Intersect(surface_->Bounds());
}

void DeviceContext::Retarget(std::shared_ptr<Surface> bitmap)
{
    surface_ = std::move(bitmap);
    clip_ = Region(surface_->Bounds());
}

} // namespace ce::gdi
