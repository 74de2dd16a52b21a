#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ce::session {

// The session's messages. A request is an operation byte and its fields; a
// reply is a status byte and, when the status is Ok, the operation's fields.
// Numbers travel in the host's byte order (both ends share the machine);
// text is a 32-bit count and its units. Each request's fields, bounds and
// reply are described once, in requests.h.
enum class Op : std::uint8_t {
    Hello = 1,
    FindWindow,
    ShowWindow,
    SetForeground,
    IsWindow,
    GetWindowText,
    Broadcast,
    Report,
    WritePng,
    Tap,
    Key,
    WaitIdle,
    Wheel,
    Char,
    Close,
};

// Modifier keys held through a Key request.
enum KeyModifier : std::uint32_t {
    kShiftKey = 1,
    kControlKey = 2,
    kAltKey = 4,
};

enum class Status : std::uint8_t {
    Ok = 0,
    Refused = 1, // a malformed or unacceptable request; a reason follows
    Failed = 2,  // understood but could not be done; a reason follows
};

// A frame is a 32-bit length followed by that many bytes.
inline constexpr std::uint32_t kMaxFrame = 16u << 20;
inline constexpr std::uint32_t kMaxText = 1u << 20;
// The longest class name or title FindWindow compares across processes, in
// UTF-16 units; a longer one matches no window of another process.
inline constexpr std::uint32_t kMaxFindText = 4096;
// The longest path a WritePng request carries, in bytes.
inline constexpr std::uint32_t kMaxRequestPath = 4096;

// The most bytes a request of the kind can take, its operation byte
// included, as its description gives it; nothing for an unknown kind. A
// frame that declares more is refused before any more of it is read.
std::optional<std::uint32_t> MostRequestBytes(Op op);

// The longest reason a refusal or failure gives, in bytes.
inline constexpr std::uint32_t kMaxReason = 1024;
// The most bytes a reply to a request of the kind can take, status byte
// included; a reply that declares more is not read.
std::uint32_t MostReplyBytes(Op op);

class Writer {
public:
    Writer& U8(std::uint8_t value);
    Writer& U32(std::uint32_t value);
    Writer& I32(std::int32_t value);
    Writer& U64(std::uint64_t value);
    Writer& I64(std::int64_t value);
    Writer& Text(std::string_view text);
    Writer& Text16(std::u16string_view text);
    std::vector<std::uint8_t> Take() { return std::move(bytes_); }

private:
    void Raw(const void* data, std::size_t size);
    std::vector<std::uint8_t> bytes_;
};

// Reads fields in order. The first short or oversized field spoils the
// reader, and every later read fails too, so a caller checks Ok() once.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint8_t U8();
    std::uint32_t U32();
    std::int32_t I32();
    std::uint64_t U64();
    std::int64_t I64();
    std::string Text();
    std::u16string Text16();
    bool Ok() const { return ok_; }
    // True when every byte was read and nothing went wrong.
    bool Finished() const { return ok_ && offset_ == bytes_.size(); }

private:
    bool Raw(void* data, std::size_t size);
    std::span<const std::uint8_t> bytes_;
    std::size_t offset_ = 0;
    bool ok_ = true;
};

// A refusal or failure with its reason (cut to kMaxReason bytes).
std::vector<std::uint8_t> ErrorReply(Status status, std::string_view reason);

} // namespace ce::session
