// Builds little-endian binary layouts.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "resource.h"

namespace cerc {

class ByteWriter {
public:
    void Byte(std::uint8_t value) { bytes_.push_back(value); }
    void Word(std::uint16_t value)
    {
        Byte(static_cast<std::uint8_t>(value));
        Byte(static_cast<std::uint8_t>(value >> 8));
    }
    void Dword(std::uint32_t value)
    {
        Word(static_cast<std::uint16_t>(value));
        Word(static_cast<std::uint16_t>(value >> 16));
    }
    void Bytes(std::span<const std::uint8_t> data) { bytes_.insert(bytes_.end(), data.begin(), data.end()); }
    // UTF-16 code units, then a terminating zero when asked.
    void Text(const std::u16string& text, bool terminate = true)
    {
        for (char16_t c : text)
            Word(c);
        if (terminate)
            Word(0);
    }
    // The sz_Or_Ord field of templates: 0xFFFF and the number, or the text.
    void NameOrOrdinalField(const NameOrOrdinal& field)
    {
        if (field.isOrdinal) {
            Word(0xFFFF);
            Word(field.ordinal);
        } else {
            Text(field.text);
        }
    }
    void AlignDword()
    {
        while (bytes_.size() % 4 != 0)
            Byte(0);
    }

    std::vector<std::uint8_t> Take() { return std::move(bytes_); }

private:
    std::vector<std::uint8_t> bytes_;
};

} // namespace cerc
