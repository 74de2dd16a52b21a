// A program's published window listing as another program reads it from the
// run folder: any bytes either read as a whole listing, which writes back
// to the very same bytes, or not at all.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "session/window_listing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    const auto listing = ce::session::DecodeListing(bytes);
    if (!listing)
        return 0;
    const auto written = ce::session::EncodeListing(*listing);
    if (written.size() != size || !std::equal(written.begin(), written.end(), bytes.begin()))
        std::abort();
    ce::session::FindInListing(*listing, std::nullopt,
                               listing->windows.empty() ? std::optional<std::u16string>()
                                                        : std::optional<std::u16string>(listing->windows[0].title));
    return 0;
}
