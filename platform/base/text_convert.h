#pragma once

#include <string>
#include <string_view>

namespace ce {

// UTF-16 to UTF-8 and back; a malformed unit becomes U+FFFD.
std::string ToUtf8(std::u16string_view text);
std::u16string ToUtf16(std::string_view text);

// The length of the text without a multi-byte sequence that its end cuts
// short, such as a name cut to fit by bytes: the cut then falls on the last
// whole character, not inside one.
std::size_t WholeUtf8Length(std::string_view text);

// Simple upper-casing of one UTF-16 unit, for names compared without regard
// to case.
char16_t FoldCase(char16_t unit);
std::u16string FoldCase(std::u16string_view text);

} // namespace ce
