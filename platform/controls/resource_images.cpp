/*
 * Loads icons and bitmaps from a module's resources. An icon takes two lookups: the group lists
 * the images and yields an id, and the id finds the image itself; a bitmap takes one. A missing
 * resource, an unusable group or bytes that make no bitmap end in null, and in the last two cases
 * the error is set to ERROR_INVALID_DATA.
 */
#include <vector>

#include "drawing/gdi_platform.h"
#include "resources/find.h"
#include "wingdi.h"
#include "winresource.h"
#include "winuser_resources.h"

namespace {

constexpr DWORD kIconFormat = 0x00030000;
constexpr std::size_t kGroupHeaderSize = 6;
constexpr std::size_t kGroupEntrySize = 14;

// A writable copy, as the icon calls take non-const bytes.
std::vector<BYTE> CopyOf(std::span<const std::byte> bytes)
{
    std::vector<BYTE> copy(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i)
        copy[i] = static_cast<BYTE>(bytes[i]);
    return copy;
}

// LookupIconIdFromDirectoryEx gets a pointer without a length, so the entry count must be checked
// against the bytes first. The count is little-endian in bytes 4 and 5; two entries need 6 + 2 *
// 14 = 34 bytes, and a group of none is refused.
bool GroupFits(const std::vector<BYTE>& group)
{
    if (group.size() < kGroupHeaderSize)
        return false;
    std::size_t count = group[4] | static_cast<std::size_t>(group[5]) << 8;
    return count > 0 && group.size() >= kGroupHeaderSize + count * kGroupEntrySize;
}

} // namespace

HICON LoadIcon(HINSTANCE instance, LPCWSTR name)
{
    auto groupBytes = ce::resources::Find(instance, name, RT_GROUP_ICON);
    if (groupBytes.empty())
        return nullptr;
    std::vector<BYTE> group = CopyOf(groupBytes);
    if (!GroupFits(group)) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    int id = LookupIconIdFromDirectoryEx(group.data(), TRUE, 0, 0, LR_DEFAULTCOLOR);
    if (id == 0) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    auto imageBytes = ce::resources::Find(instance, MAKEINTRESOURCE(id), RT_ICON);
    if (imageBytes.empty())
        return nullptr;
    std::vector<BYTE> image = CopyOf(imageBytes);
    // The image nearest the system size, at its own size: a group of one
    // 16 x 16 image gives a 16 x 16 icon, which DrawIconEx draws so with
    // width and height 0.
    return CreateIconFromResourceEx(image.data(), static_cast<DWORD>(image.size()), TRUE, kIconFormat, 0, 0,
                                    LR_DEFAULTCOLOR);
}

HBITMAP LoadBitmap(HINSTANCE instance, LPCWSTR name)
{
    auto bytes = ce::resources::Find(instance, name, RT_BITMAP);
    if (bytes.empty())
        return nullptr;
    HBITMAP bitmap = ce::gdi::CreateBitmapFromDib(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
    if (bitmap == nullptr)
        SetLastError(ERROR_INVALID_DATA);
    return bitmap;
}
