/*
 * Parses values the caller took from the environment, with null and empty both meaning unset. A
 * bad backend name comes back as a message in place of the backend; a bad scale comes back as
 * nothing, with the message in warning.
 */
#include "display/display_variables.h"

#include <charconv>
#include <string_view>

namespace ce::display {

std::variant<Backend, std::string> ReadBackend(const char* value)
{
    if (value == nullptr || *value == '\0')
        return Backend::Automatic;
    const std::string_view name(value);
    // Names match exactly, so "SDL" is refused.
    if (name == "sdl")
        return Backend::Sdl;
    if (name == "terminal")
        return Backend::Terminal;
    if (name == "headless")
        return Backend::Headless;
    return "display: CE_DISPLAY=" + std::string(name) + " names no display; use sdl, terminal or headless";
}

std::optional<int> ReadScale(const char* value, std::string* warning)
{
    if (value == nullptr || *value == '\0')
        return std::nullopt;
    const std::string_view text(value);
    int scale = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), scale);
    // The number must use up the whole text: "2x" fails although 2 was read, and "9" parses but is
    // out of range.
    if (error == std::errc() && end == text.data() + text.size() && scale >= kSmallestScale && scale <= kLargestScale)
        return scale;
    // An unset value leaves warning untouched, which lets ChooseScale tell it from a bad one.
    if (warning)
        *warning = "display: CE_DISPLAY_SCALE=" + std::string(text) + " is not a whole number from " +
                   std::to_string(kSmallestScale) + " to " + std::to_string(kLargestScale) +
                   "; the scale that fits the desktop is used";
    return std::nullopt;
}

} // namespace ce::display
