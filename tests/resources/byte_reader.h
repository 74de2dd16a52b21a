// Reads the little-endian fields of a resource back, for the tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>

namespace resource_tests {

// A sz_Or_Ord field: an ordinal, or text (empty for none).
using NameOrOrdinal = std::variant<std::uint16_t, std::u16string>;

// Walks forward through bytes it does not own, which must outlive it. Reading past the end does
// not throw: it yields zeros and sets overrun_, which stays set, so a test can check once at the
// end.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::byte> bytes) : bytes_(bytes) {}

    std::uint8_t Byte() { return at_ < bytes_.size() ? static_cast<std::uint8_t>(bytes_[at_++]) : Overrun(); }
    std::uint16_t Word()
    {
        // Read in its own statement, because the operands of | have no fixed order.
        const std::uint16_t low = Byte();
        return static_cast<std::uint16_t>(low | (Byte() << 8));
    }
    std::uint32_t Dword()
    {
        const std::uint32_t low = Word();
        return low | (static_cast<std::uint32_t>(Word()) << 16);
    }
    std::int16_t Short() { return static_cast<std::int16_t>(Word()); }
    std::u16string Text()
    {
        std::u16string text;
        // A word cut off after its low byte can be nonzero, so overrun_ must end the loop too.
        for (char16_t c = Word(); c != 0 && !overrun_; c = Word())
            text.push_back(c);
        return text;
    }
    NameOrOrdinal Field()
    {
        const std::uint16_t first = Word();
        // 0xFFFF announces an ordinal in the next word; any other word is already the first
        // character, or the terminator of an empty text.
        if (first == 0xFFFF)
            return Word();
        std::u16string text;
        for (char16_t c = first; c != 0 && !overrun_; c = Word())
            text.push_back(c);
        return text;
    }
    void AlignDword()
    {
        while (at_ % 4 != 0)
            Byte();
    }

    std::size_t offset() const { return at_; }
    bool overrun() const { return overrun_; }
    bool AtEnd() const { return at_ == bytes_.size(); }

private:
    std::uint8_t Overrun()
    {
        overrun_ = true;
        return 0;
    }

    std::span<const std::byte> bytes_;
    std::size_t at_ = 0;
    bool overrun_ = false;
};

} // namespace resource_tests
