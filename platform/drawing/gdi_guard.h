// Scoped ownership of the GDI objects a control creates, and scoped
// selection of objects into a device context.
#pragma once

#include <utility>

#include "wingdi.h"

namespace ce::gdi {

template <typename Handle, BOOL (*Release)(Handle)>
class Owned {
public:
    Owned() = default;
    explicit Owned(Handle handle) : handle_(handle) {}
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    Owned(Owned&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    Owned& operator=(Owned&& other) noexcept
    {
        if (this != &other)
            Reset(std::exchange(other.handle_, nullptr));
        return *this;
    }
    ~Owned() { Reset(); }

    Handle Get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    // Gives up ownership without releasing.
    Handle Detach() { return std::exchange(handle_, nullptr); }
    void Reset(Handle handle = nullptr)
    {
        if (handle_ != nullptr && handle_ != handle)
            Release(handle_);
        handle_ = handle;
    }

private:
    Handle handle_ = nullptr;
};

inline BOOL DeleteBitmap(HBITMAP bitmap)
{
    return DeleteObject(bitmap);
}

inline BOOL DeletePen(HPEN pen)
{
    return DeleteObject(pen);
}

using OwnedBitmap = Owned<HBITMAP, &DeleteBitmap>;
using OwnedPen = Owned<HPEN, &DeletePen>;
using OwnedIcon = Owned<HICON, &DestroyIcon>;
using OwnedDC = Owned<HDC, &DeleteDC>;

// Selects an object for a scope and puts the previous one back.
class Selection {
public:
    Selection(HDC dc, HGDIOBJ object) : dc_(dc), previous_(object ? SelectObject(dc, object) : nullptr) {}
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;
    ~Selection()
    {
        if (previous_ != nullptr && previous_ != HGDI_ERROR)
            SelectObject(dc_, previous_);
    }

private:
    HDC dc_;
    HGDIOBJ previous_;
};

} // namespace ce::gdi
