#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ce::session {

// What a program publishes of its top-level windows in the run folder, so
// that FindWindow in another process finds them without reaching it: each
// window's local handle, class name and title, topmost first. Names and
// titles are cut one unit beyond kMaxFindText, so a cut one never matches.
struct ListedWindow {
    std::uint32_t handle = 0;
    std::u16string className;
    std::u16string title;
};

struct WindowListing {
    std::string program;
    // False when windows were left out to keep the listing small; a finder
    // then asks the program itself.
    bool complete = true;
    std::vector<ListedWindow> windows;
};

// The largest listing file written or read.
inline constexpr std::size_t kMaxListingBytes = 1u << 20;

std::vector<std::uint8_t> EncodeListing(const WindowListing& listing);
// Nothing for bytes that are not a whole listing, or a larger one than is written.
std::optional<WindowListing> DecodeListing(std::span<const std::uint8_t> bytes);

// This process's top-level windows as FindWindow compares them.
WindowListing CollectOwnListing(const std::string& program);

// The first window that matches, compared without regard to case as
// FindWindow compares; a missing class or title matches any.
std::optional<std::uint32_t> FindInListing(const WindowListing& listing, const std::optional<std::u16string>& className,
                                           const std::optional<std::u16string>& title);

} // namespace ce::session
