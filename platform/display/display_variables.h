// What the environment asks of the display: CE_DISPLAY names the backend,
// CE_DISPLAY_SCALE the SDL window's whole-number scale. A value that names
// nothing is said in one line that gives the value and what is accepted.
#pragma once

#include <optional>
#include <string>
#include <variant>

namespace ce::display {

enum class Backend { Automatic, Sdl, Terminal, Headless };

inline constexpr int kSmallestScale = 1;
inline constexpr int kLargestScale = 8;

// CE_DISPLAY's value (null or empty when unset): the backend, or the line
// that says why the value names none.
std::variant<Backend, std::string> ReadBackend(const char* value);
// CE_DISPLAY_SCALE's value (null or empty when unset): the scale, nothing
// when unset; a value that is no whole number from 1 to 8 is nothing too,
// with the line that says so in `warning`.
std::optional<int> ReadScale(const char* value, std::string* warning);

} // namespace ce::display
