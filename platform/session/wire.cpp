/*
 * Packs values into a byte buffer and unpacks them, and answers how large each operation's request
 * and reply may be. Writer appends raw values in the machine's byte order without padding or type
 * marks, so a Reader must ask for the same types in the same order. A Reader that fails once stays
 * failed and returns zeros or empty text, which lets callers read several fields and check once.
 */
#include "session/wire.h"

#include <array>
#include <cstring>

#include "session/requests.h"

namespace ce::session {

namespace {

struct Bounds {
    std::uint32_t request = 0;
    std::uint32_t reply = 0;
};

// The bounds of every described request, by operation byte.
constexpr std::array<std::optional<Bounds>, 256> kBounds = [] {
    // Filled at compile time. Operations that no request type describes keep an empty entry, and
    // two types with the same operation byte would overwrite each other.
    std::array<std::optional<Bounds>, 256> bounds{};
    ForEachRequest([&]<typename Request>() {
        bounds[static_cast<std::uint8_t>(Request::kOp)] = Bounds{MostBytesOf<Request>(), MostReplyBytesOf<Request>()};
    });
    return bounds;
}();

} // namespace

std::optional<std::uint32_t> MostRequestBytes(Op op)
{
    // The index is one byte and the table has 256 entries, so a value outside the named operations
    // still lands inside it.
    const auto& bounds = kBounds[static_cast<std::uint8_t>(op)];
    if (!bounds)
        return std::nullopt;
    return bounds->request;
}

std::uint32_t MostReplyBytes(Op op)
{
    const auto& bounds = kBounds[static_cast<std::uint8_t>(op)];
    // Unlike MostRequestBytes, this has an answer for an undescribed operation: the bound for an
    // error reply.
    return bounds ? bounds->reply : kErrorReplyBytes;
}

void Writer::Raw(const void* data, std::size_t size)
{
    auto bytes = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), bytes, bytes + size);
}

Writer& Writer::U8(std::uint8_t value)
{
    Raw(&value, sizeof(value));
    return *this;
}

Writer& Writer::U32(std::uint32_t value)
{
    Raw(&value, sizeof(value));
    return *this;
}

Writer& Writer::I32(std::int32_t value)
{
    Raw(&value, sizeof(value));
    return *this;
}

Writer& Writer::U64(std::uint64_t value)
{
    Raw(&value, sizeof(value));
    return *this;
}

Writer& Writer::I64(std::int64_t value)
{
    Raw(&value, sizeof(value));
    return *this;
}

Writer& Writer::Text(std::string_view text)
{
    // Overlong text is cut silently. The cut comes before the count is written, so that count and
    // bytes agree.
    if (text.size() > kMaxText)
        text = text.substr(0, kMaxText);
    U32(static_cast<std::uint32_t>(text.size()));
    Raw(text.data(), text.size());
    return *this;
}

Writer& Writer::Text16(std::u16string_view text)
{
    if (text.size() > kMaxText)
        text = text.substr(0, kMaxText);
    // The count is in UTF-16 units, not bytes: "Hi" is written as a count of 2 and 4 bytes of
    // text.
    U32(static_cast<std::uint32_t>(text.size()));
    Raw(text.data(), text.size() * sizeof(char16_t));
    return *this;
}

bool Reader::Raw(void* data, std::size_t size)
{
    // offset_ does not pass the end, so the subtraction cannot wrap, whereas offset_ + size could
    // for a huge size. Zeroing the target gives the callers below a defined value to return after
    // a failure.
    if (!ok_ || bytes_.size() - offset_ < size) {
        ok_ = false;
        std::memset(data, 0, size);
        return false;
    }
    std::memcpy(data, bytes_.data() + offset_, size);
    offset_ += size;
    return true;
}

std::uint8_t Reader::U8()
{
    std::uint8_t value;
    Raw(&value, sizeof(value));
    return value;
}

std::uint32_t Reader::U32()
{
    std::uint32_t value;
    Raw(&value, sizeof(value));
    return value;
}

std::int32_t Reader::I32()
{
    std::int32_t value;
    Raw(&value, sizeof(value));
    return value;
}

std::uint64_t Reader::U64()
{
    std::uint64_t value;
    Raw(&value, sizeof(value));
    return value;
}

std::int64_t Reader::I64()
{
    std::int64_t value;
    Raw(&value, sizeof(value));
    return value;
}

std::string Reader::Text()
{
    std::uint32_t count = U32();
    // The count is checked against the remaining bytes before the string is allocated, so a false
    // count costs no memory.
    if (!ok_ || count > kMaxText || bytes_.size() - offset_ < count) {
        ok_ = false;
        return {};
    }
    std::string text(count, '\0');
    Raw(text.data(), count);
    return text;
}

std::u16string Reader::Text16()
{
    std::uint32_t count = U32();
    // Dividing the remaining bytes avoids multiplying an unchecked count. With 7 bytes left, at
    // most 3 units are accepted.
    if (!ok_ || count > kMaxText || (bytes_.size() - offset_) / sizeof(char16_t) < count) {
        ok_ = false;
        return {};
    }
    std::u16string text(count, u'\0');
    Raw(text.data(), count * sizeof(char16_t));
    return text;
}

std::vector<std::uint8_t> ErrorReply(Status status, std::string_view reason)
{
    // The status byte comes first, then the counted text, so the reason "busy" makes 1 + 4 + 4 = 9
    // bytes. The cut keeps the reply's size bounded.
    return Writer().U8(static_cast<std::uint8_t>(status)).Text(reason.substr(0, kMaxReason)).Take();
}

} // namespace ce::session
