// LoadString over the string blocks: string id n is entry n % 16 of block
// n / 16 + 1, each entry a length word and that many UTF-16 units.
#include <algorithm>
#include <cstring>

#include "resources/find.h"
#include "winresource.h"

namespace {

constexpr unsigned stringsPerBlock = 16;

// The string's units within its block; null when the block is malformed.
const WCHAR* StringInBlock(std::span<const std::byte> block, unsigned index, WORD& length)
{
    std::size_t at = 0;
    for (unsigned i = 0;; ++i) {
        if (at + sizeof(WORD) > block.size())
            return nullptr;
        WORD count;
        std::memcpy(&count, block.data() + at, sizeof count);
        at += sizeof(WORD);
        if ((block.size() - at) / sizeof(WCHAR) < count)
            return nullptr;
        if (i == index) {
            length = count;
            return reinterpret_cast<const WCHAR*>(block.data() + at);
        }
        at += count * sizeof(WCHAR);
    }
}

} // namespace

int LoadString(HINSTANCE instance, UINT id, LPWSTR buffer, int max)
{
    if (buffer == nullptr || max < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const auto block = id > 0xFFFF
                           ? std::span<const std::byte>{}
                           : ce::resources::Find(instance, MAKEINTRESOURCE(id / stringsPerBlock + 1), RT_STRING);
    WORD length = 0;
    const WCHAR* text = block.empty() ? nullptr : StringInBlock(block, id % stringsPerBlock, length);
    if (text == nullptr || length == 0) {
        if (!block.empty() || id > 0xFFFF)
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        if (max > 0)
            buffer[0] = 0;
        return 0;
    }
    if (max == 0) {
        // The caller receives a pointer to the string in place, unterminated.
        const WCHAR* inPlace = text;
        std::memcpy(buffer, &inPlace, sizeof inPlace);
        return length;
    }
    const int copied = std::min<int>(length, max - 1);
    std::copy_n(text, copied, buffer);
    buffer[copied] = 0;
    return copied;
}
