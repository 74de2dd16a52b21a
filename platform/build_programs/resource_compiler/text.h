// Text conversions of the compiler: string literal escapes and UTF-16.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cerc {

// UTF-8 to UTF-16; nullopt when the input is not valid UTF-8.
std::optional<std::u16string> ToUtf16(std::string_view utf8);

// ASCII letters upper-cased, as resource names are compared.
std::u16string UpperAscii(std::u16string text);

// Whether two names are equal without regard to ASCII case.
bool EqualsIgnoringCase(std::string_view left, std::string_view right);

} // namespace cerc
