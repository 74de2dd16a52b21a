/*
 * Follows the program's resources from its first icon group to one image and decodes that into
 * pixels. Each step that finds nothing ends the search with no icon. The result has an alpha
 * channel in every case, so callers need not look at the mask.
 */
#include "display/program_icon.h"

#include "drawing/icon_group.h"
#include "drawing/png_io.h"
#include "resources/module_base.h"
#include "resources/module_table.h"

namespace ce::display {

namespace {

constexpr std::uint16_t kIconType = 3;       // RT_ICON
constexpr std::uint16_t kIconGroupType = 14; // RT_GROUP_ICON
constexpr int kLargestSide = 64;

// A view of the resource's bytes, not a copy.
std::span<const std::uint8_t> BytesOf(const resources::Entry& entry)
{
    return {entry.data, entry.size};
}

} // namespace

std::optional<gdi::DibImage> ProgramIcon()
{
    using resources::Key;
    auto& modules = resources::ModuleTable::Process();
    HINSTANCE program = resources::MainProgram();
    const resources::Entry* group = modules.First(program, Key{true, kIconGroupType, {}});
    if (group == nullptr)
        return std::nullopt;
    // A group is only a directory: it yields the id of an image, which is a separate RT_ICON
    // resource.
    auto id = gdi::PickIconFromGroup(BytesOf(*group), true, kLargestSide, kLargestSide);
    if (!id)
        return std::nullopt;
    auto found = modules.Find(program, Key{true, *id, {}}, Key{true, kIconType, {}});
    if (found.entry == nullptr)
        return std::nullopt;
    auto bytes = BytesOf(*found.entry);
    auto image = gdi::IsPng(bytes) ? gdi::DecodePng(bytes) : gdi::DecodeIconDib(bytes);
    if (!image)
        return std::nullopt;
    if (!image->hasAlpha) {
        for (std::size_t at = 0; at < image->argb.size(); ++at) {
            // A set mask entry means transparent: 0x123456 becomes 0x00123456 there and 0xFF123456
            // elsewhere. Pixels beyond the end of a short mask are opaque.
            bool clear = at < image->mask.size() && image->mask[at] != 0;
            image->argb[at] = (image->argb[at] & 0xFFFFFFu) | (clear ? 0u : 0xFF000000u);
        }
        image->hasAlpha = true;
    }
    return image;
}

} // namespace ce::display
