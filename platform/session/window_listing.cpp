/*
 * Lists this process's top-level windows, turns such a listing into bytes and back, and searches
 * one. CollectOwnListing gathers the windows within the size limit that DecodeListing enforces on
 * the other side. EncodeListing and DecodeListing must keep the same order of fields, as the bytes
 * carry no field names. Decoding treats its input as possibly damaged and gives a whole listing or
 * none.
 */
#include "session/window_listing.h"

#include "session/foreign_handle.h"
#include "session/wire.h"
#include "wctext.h"
#include "windows/window_queries.h"

namespace ce::session {

namespace {

constexpr std::uint32_t kListingMark = 0x4C575043; // "CPWL"

// Every entry costs at least its handle and two counts.
constexpr std::size_t kSmallestEntry = 8 + 4 + 4;

std::u16string Cut(const std::u16string& text)
{
    return text.substr(0, kMaxFindText + 1);
}

bool Matches(const std::u16string& wanted, const std::u16string& have)
{
    // Both strings are read up to their first null, so text after an embedded null does not take
    // part.
    return _wcsicmp(wanted.c_str(), have.c_str()) == 0;
}

} // namespace

std::vector<std::uint8_t> EncodeListing(const WindowListing& listing)
{
    Writer writer;
    writer.U32(kListingMark).U8(listing.complete ? 1 : 0).Text(listing.program);
    writer.U32(static_cast<std::uint32_t>(listing.windows.size()));
    for (const auto& window : listing.windows)
        writer.U64(window.handle).Text16(window.className).Text16(window.title);
    return writer.Take();
}

std::optional<WindowListing> DecodeListing(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() > kMaxListingBytes)
        return std::nullopt;
    Reader reader(bytes);
    WindowListing listing;
    if (reader.U32() != kListingMark)
        return std::nullopt;
    std::uint8_t complete = reader.U8();
    listing.program = reader.Text();
    std::uint32_t count = reader.U32();
    // Bounding the count by the bytes present keeps a damaged count from reserving huge memory
    // below: 160 bytes can hold at most 10 entries.
    if (!reader.Ok() || complete > 1 || listing.program.size() > 256 || count > bytes.size() / kSmallestEntry)
        return std::nullopt;
    listing.complete = complete == 1;
    listing.windows.reserve(count);
    for (std::uint32_t i = 0; i < count && reader.Ok(); ++i) {
        ListedWindow window;
        std::uint64_t handle = reader.U64();
        window.className = reader.Text16();
        window.title = reader.Text16();
        // The handle's shape is checked while it still has 64 bits, before the narrowing below
        // could hide its upper half.
        if (!IsLocalHandleShape(handle) || window.className.size() > kMaxFindText + 1 ||
            window.title.size() > kMaxFindText + 1)
            return std::nullopt;
        window.handle = static_cast<std::uint32_t>(handle);
        listing.windows.push_back(std::move(window));
    }
    // Bytes left over after the last entry also make the listing invalid.
    if (!reader.Finished())
        return std::nullopt;
    return listing;
}

WindowListing CollectOwnListing(const std::string& program)
{
    WindowListing listing;
    // DecodeListing refuses a longer program name, so it is cut here to the same limit.
    listing.program = program.substr(0, 256);
    // The header, then each entry as it is written.
    std::size_t size = 4 + 1 + 4 + listing.program.size() + 4;
    for (HWND top : ce::windows::TopLevelWindowHandles()) {
        if (ce::windows::IsDestroyed(top))
            continue;
        ListedWindow window{static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(top)),
                            Cut(ce::windows::ClassName(top)), Cut(ce::windows::StoredText(top))};
        // Must match what EncodeListing writes: class "Edit" with title "Hi" costs 8 + 4 + 8 + 4 +
        // 4 = 28 bytes.
        size += 8 + 4 + 2 * window.className.size() + 4 + 2 * window.title.size();
        if (size > kMaxListingBytes) {
            listing.complete = false;
            // Stops at the first window that does not fit instead of trying smaller ones, so the
            // listing holds an unbroken run from the front of the order.
            break;
        }
        listing.windows.push_back(std::move(window));
    }
    return listing;
}

std::optional<std::uint32_t> FindInListing(const WindowListing& listing, const std::optional<std::u16string>& className,
                                           const std::optional<std::u16string>& title)
{
    for (const auto& window : listing.windows) {
        if (className && !Matches(*className, window.className))
            continue;
        if (title && !Matches(*title, window.title))
            continue;
        return window.handle;
    }
    return std::nullopt;
}

} // namespace ce::session
