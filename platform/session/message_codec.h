// A message of the session as a struct and the list of its fields, in wire
// order; from that one list come its encoder, its decoder and the most bytes
// it can take. A field's wire form follows its member's type: bool as one
// byte, the fixed-width numbers as themselves, text as a count and its units
// (held to the field's bound), a window report as report_wire.h writes it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>

#include "session/report_wire.h"
#include "session/wire.h"

namespace ce::session {

template <typename Message, typename Member>
struct Field {
    Member Message::*member;
    // The most units a text field carries, or the most bytes a report takes.
    std::uint32_t most = 0;
};

template <typename Message, typename Member>
constexpr Field<Message, Member> FieldOf(Member Message::*member, std::uint32_t most = 0)
{
    return {member, most};
}

// A message: its fields as a tuple of Field.
template <typename Message>
concept Described = requires
{
    Message::kFields;
};

namespace codec {

template <typename Member>
constexpr std::uint32_t MostBytes(std::uint32_t most)
{
    constexpr std::uint32_t kCount = 4;
    if constexpr (std::is_same_v<Member, bool>)
        return 1;
    else if constexpr (std::is_same_v<Member, std::string>)
        return kCount + most;
    else if constexpr (std::is_same_v<Member, std::u16string>)
        return kCount + most * static_cast<std::uint32_t>(sizeof(char16_t));
    else if constexpr (std::is_same_v<Member, WindowReport>)
        return most;
    else
        return static_cast<std::uint32_t>(sizeof(Member));
}

template <typename Member>
void Put(Writer& writer, const Member& value)
{
    if constexpr (std::is_same_v<Member, bool>)
        writer.U8(value ? 1 : 0);
    else if constexpr (std::is_same_v<Member, std::uint32_t>)
        writer.U32(value);
    else if constexpr (std::is_same_v<Member, std::int32_t>)
        writer.I32(value);
    else if constexpr (std::is_same_v<Member, std::uint64_t>)
        writer.U64(value);
    else if constexpr (std::is_same_v<Member, std::int64_t>)
        writer.I64(value);
    else if constexpr (std::is_same_v<Member, std::string>)
        writer.Text(value);
    else if constexpr (std::is_same_v<Member, std::u16string>)
        writer.Text16(value);
    else if constexpr (std::is_same_v<Member, WindowReport>)
        WriteReport(writer, value);
    else
        static_assert(sizeof(Member) == 0, "no wire form for this field's type");
}

// False when the field is short, malformed or beyond its bound.
template <typename Member>
bool Get(Reader& reader, Member& value, std::uint32_t most)
{
    if constexpr (std::is_same_v<Member, bool>)
        value = reader.U8() != 0;
    else if constexpr (std::is_same_v<Member, std::uint32_t>)
        value = reader.U32();
    else if constexpr (std::is_same_v<Member, std::int32_t>)
        value = reader.I32();
    else if constexpr (std::is_same_v<Member, std::uint64_t>)
        value = reader.U64();
    else if constexpr (std::is_same_v<Member, std::int64_t>)
        value = reader.I64();
    else if constexpr (std::is_same_v<Member, std::string> || std::is_same_v<Member, std::u16string>) {
        if constexpr (std::is_same_v<Member, std::string>)
            value = reader.Text();
        else
            value = reader.Text16();
        return reader.Ok() && value.size() <= most;
    } else if constexpr (std::is_same_v<Member, WindowReport>) {
        auto report = ReadReport(reader);
        if (!report)
            return false;
        value = std::move(*report);
    } else
        static_assert(sizeof(Member) == 0, "no wire form for this field's type");
    return reader.Ok();
}

} // namespace codec

// The most bytes the message's fields can take.
template <Described Message>
constexpr std::uint32_t MostFieldBytes()
{
    return std::apply(
        [](const auto&... field) {
            return (
                std::uint32_t{0} + ... +
                codec::MostBytes<std::remove_cvref_t<decltype(std::declval<Message>().*(field.member))>>(field.most));
        },
        Message::kFields);
}

template <Described Message>
void WriteFields(Writer& writer, const Message& message)
{
    std::apply([&](const auto&... field) { (codec::Put(writer, message.*(field.member)), ...); }, Message::kFields);
}

// The message from its fields, which must take every byte given; nothing
// when one is short, beyond its bound, or bytes are left over.
template <Described Message>
std::optional<Message> ReadFields(Reader& reader)
{
    Message message{};
    bool ok = std::apply(
        [&](const auto&... field) { return (codec::Get(reader, message.*(field.member), field.most) && ...); },
        Message::kFields);
    if (!ok || !reader.Finished())
        return std::nullopt;
    return message;
}

} // namespace ce::session
