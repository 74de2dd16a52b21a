// Every request of the desktop session, each described once: its operation,
// its fields in wire order with their bounds, what a malformed one is told,
// and its reply's fields. The clients' encoders, the server's decoders, the
// frames' size bounds and the fuzz inputs all come from these descriptions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

#include "session/foreign_handle.h"
#include "session/message_codec.h"
#include "session/wire.h"

namespace ce::session {

// Replies.

struct NoFields {
    static constexpr std::tuple<> kFields{};
};

struct HelloReply {
    std::string program;
    std::uint32_t topLevelWindows = 0;
    // A program's name, as a file name is at most.
    static constexpr auto kFields =
        std::tuple{FieldOf(&HelloReply::program, 256), FieldOf(&HelloReply::topLevelWindows)};
};

struct HandleReply {
    std::uint64_t window = 0; // a local handle, or 0
    static constexpr auto kFields = std::tuple{FieldOf(&HandleReply::window)};
};

struct FlagReply {
    std::int32_t result = 0;
    static constexpr auto kFields = std::tuple{FieldOf(&FlagReply::result)};
};

struct TextReply {
    std::u16string text;
    static constexpr auto kFields = std::tuple{FieldOf(&TextReply::text, 65536)};
};

struct ReportReply {
    WindowReport report;
    // A report may fill a whole frame, the status byte aside.
    static constexpr auto kFields = std::tuple{FieldOf(&ReportReply::report, kMaxFrame - 1)};
};

// Requests. Each names its operation, the reason a malformed one is refused
// with, and its reply; WellFormed, where there is one, bounds the values its
// fields may hold beyond their wire form.

// Screen pixels and wheel turns travel as 32 bits and are taken as 16.
constexpr bool InScreenRange(std::int32_t value)
{
    return value >= -32768 && value <= 32767;
}

// The program's name and how many top-level windows it has.
struct HelloRequest {
    static constexpr Op kOp = Op::Hello;
    static constexpr std::string_view kMalformed = "malformed hello";
    using Reply = HelloReply;
    static constexpr std::tuple<> kFields{};
};

// A top-level window of the program by class and title, compared without
// regard to case; a missing one matches any.
struct FindWindowRequest {
    static constexpr Op kOp = Op::FindWindow;
    static constexpr std::string_view kMalformed = "malformed find";
    using Reply = HandleReply;
    bool hasClass = false;
    std::u16string className;
    bool hasTitle = false;
    std::u16string title;
    static constexpr auto kFields =
        std::tuple{FieldOf(&FindWindowRequest::hasClass), FieldOf(&FindWindowRequest::className, kMaxFindText),
                   FieldOf(&FindWindowRequest::hasTitle), FieldOf(&FindWindowRequest::title, kMaxFindText)};
};

// ShowWindow on a window of the program.
struct ShowWindowRequest {
    static constexpr Op kOp = Op::ShowWindow;
    static constexpr std::string_view kMalformed = "malformed window request";
    using Reply = FlagReply;
    std::uint64_t window = 0;
    std::int32_t command = 0;
    static constexpr auto kFields =
        std::tuple{FieldOf(&ShowWindowRequest::window), FieldOf(&ShowWindowRequest::command)};
    bool WellFormed() const { return IsLocalHandleShape(window); }
};

// SetForegroundWindow on a window of the program.
struct SetForegroundRequest {
    static constexpr Op kOp = Op::SetForeground;
    static constexpr std::string_view kMalformed = "malformed window request";
    using Reply = FlagReply;
    std::uint64_t window = 0;
    static constexpr auto kFields = std::tuple{FieldOf(&SetForegroundRequest::window)};
    bool WellFormed() const { return IsLocalHandleShape(window); }
};

// Whether the handle names a live window of the program.
struct IsWindowRequest {
    static constexpr Op kOp = Op::IsWindow;
    static constexpr std::string_view kMalformed = "malformed window request";
    using Reply = FlagReply;
    std::uint64_t window = 0;
    static constexpr auto kFields = std::tuple{FieldOf(&IsWindowRequest::window)};
    bool WellFormed() const { return IsLocalHandleShape(window); }
};

// A window's text, cut to the capacity.
struct GetWindowTextRequest {
    static constexpr Op kOp = Op::GetWindowText;
    static constexpr std::string_view kMalformed = "malformed window request";
    using Reply = TextReply;
    std::uint64_t window = 0;
    std::int32_t capacity = 0; // in UTF-16 units, the terminating zero included
    static constexpr auto kFields =
        std::tuple{FieldOf(&GetWindowTextRequest::window), FieldOf(&GetWindowTextRequest::capacity)};
    bool WellFormed() const { return IsLocalHandleShape(window); }
};

// A message for every top-level window of the program; it carries numbers
// only.
struct BroadcastRequest {
    static constexpr Op kOp = Op::Broadcast;
    static constexpr std::string_view kMalformed = "malformed broadcast";
    using Reply = NoFields;
    std::uint32_t message = 0;
    std::uint64_t wParam = 0;
    std::int64_t lParam = 0;
    static constexpr auto kFields = std::tuple{FieldOf(&BroadcastRequest::message), FieldOf(&BroadcastRequest::wParam),
                                               FieldOf(&BroadcastRequest::lParam)};
    bool WellFormed() const { return message <= 0xFFFF; }
};

// The window report (window_report.h).
struct ReportRequest {
    static constexpr Op kOp = Op::Report;
    static constexpr std::string_view kMalformed = "malformed report request";
    using Reply = ReportReply;
    static constexpr std::tuple<> kFields{};
};

// A PNG of a top-level window, or of the whole screen, at an absolute path.
struct WritePngRequest {
    static constexpr Op kOp = Op::WritePng;
    static constexpr std::string_view kMalformed = "malformed image request";
    using Reply = NoFields;
    std::uint64_t window = 0; // 0: the whole screen
    std::string path;
    static constexpr auto kFields =
        std::tuple{FieldOf(&WritePngRequest::window), FieldOf(&WritePngRequest::path, kMaxRequestPath)};
    bool WellFormed() const { return window == 0 || IsLocalHandleShape(window); }
};

// A pen tap at screen pixels.
struct TapRequest {
    static constexpr Op kOp = Op::Tap;
    static constexpr std::string_view kMalformed = "malformed tap";
    using Reply = NoFields;
    std::int32_t x = 0;
    std::int32_t y = 0;
    static constexpr auto kFields = std::tuple{FieldOf(&TapRequest::x), FieldOf(&TapRequest::y)};
    bool WellFormed() const { return InScreenRange(x) && InScreenRange(y); }
};

// A key pressed and released with the modifier keys held.
struct KeyRequest {
    static constexpr Op kOp = Op::Key;
    static constexpr std::string_view kMalformed = "malformed key";
    using Reply = NoFields;
    std::uint32_t key = 0;       // a virtual key
    std::uint32_t modifiers = 0; // KeyModifier bits
    static constexpr auto kFields = std::tuple{FieldOf(&KeyRequest::key), FieldOf(&KeyRequest::modifiers)};
    bool WellFormed() const { return key != 0 && key <= 0xFE && modifiers <= (kShiftKey | kControlKey | kAltKey); }
};

// An answer once the window thread has no message or paint waiting.
struct WaitIdleRequest {
    static constexpr Op kOp = Op::WaitIdle;
    static constexpr std::string_view kMalformed = "malformed idle request";
    using Reply = NoFields;
    static constexpr std::tuple<> kFields{};
};

// A turn of the wheel at screen pixels.
struct WheelRequest {
    static constexpr Op kOp = Op::Wheel;
    static constexpr std::string_view kMalformed = "malformed wheel";
    using Reply = NoFields;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t turn = 0; // in WHEEL_DELTA units
    static constexpr auto kFields =
        std::tuple{FieldOf(&WheelRequest::x), FieldOf(&WheelRequest::y), FieldOf(&WheelRequest::turn)};
    bool WellFormed() const { return InScreenRange(x) && InScreenRange(y) && turn != 0 && InScreenRange(turn); }
};

// One UTF-16 unit typed.
struct CharRequest {
    static constexpr Op kOp = Op::Char;
    static constexpr std::string_view kMalformed = "malformed character";
    using Reply = NoFields;
    std::uint32_t unit = 0; // one UTF-16 unit
    static constexpr auto kFields = std::tuple{FieldOf(&CharRequest::unit)};
    bool WellFormed() const { return unit != 0 && unit <= 0xFFFF; }
};

// The program closes as its frame's close button closes it.
struct CloseRequest {
    static constexpr Op kOp = Op::Close;
    static constexpr std::string_view kMalformed = "malformed close request";
    using Reply = NoFields;
    static constexpr std::tuple<> kFields{};
};

// Every request, in the order of their operations.
using Requests = std::tuple<HelloRequest, FindWindowRequest, ShowWindowRequest, SetForegroundRequest, IsWindowRequest,
                            GetWindowTextRequest, BroadcastRequest, ReportRequest, WritePngRequest, TapRequest,
                            KeyRequest, WaitIdleRequest, WheelRequest, CharRequest, CloseRequest>;

template <typename Request>
concept SessionRequest = Described<Request> && Described<typename Request::Reply> && requires
{
    {
        Request::kOp
        } -> std::convertible_to<Op>;
    {
        Request::kMalformed
        } -> std::convertible_to<std::string_view>;
};

// Calls visit.template operator()<Request>() for every request, in order.
template <typename Visit>
constexpr void ForEachRequest(Visit&& visit)
{
    [&]<std::size_t... I>(std::index_sequence<I...>)
    {
        (visit.template operator()<std::tuple_element_t<I, Requests>>(), ...);
    }
    (std::make_index_sequence<std::tuple_size_v<Requests>>());
}

// Calls visit.template operator()<Request>() for the request of the
// operation; false for an operation no request has.
template <typename Visit>
constexpr bool WithRequest(Op op, Visit&& visit)
{
    bool found = false;
    ForEachRequest([&]<typename Request>() {
        if (Request::kOp == op) {
            found = true;
            visit.template operator()<Request>();
        }
    });
    return found;
}

// The operation byte and the fields.
inline constexpr std::uint32_t kOpBytes = 1;
// The status byte, a count and a reason at its longest.
inline constexpr std::uint32_t kErrorReplyBytes = 1 + 4 + kMaxReason;

template <SessionRequest Request>
constexpr std::uint32_t MostBytesOf()
{
    return kOpBytes + MostFieldBytes<Request>();
}

template <SessionRequest Request>
constexpr std::uint32_t MostReplyBytesOf()
{
    constexpr std::uint32_t ok = 1 + MostFieldBytes<typename Request::Reply>();
    return ok > kErrorReplyBytes ? ok : kErrorReplyBytes;
}

// Whether the request's values are ones it takes; a request that does not
// say takes any.
template <SessionRequest Request>
constexpr bool WellFormed(const Request& request)
{
    if constexpr (requires { request.WellFormed(); })
        return request.WellFormed();
    else
        return true;
}

// The request as a peer sends it: its operation byte and its fields.
template <SessionRequest Request>
std::vector<std::uint8_t> Encode(const Request& request)
{
    Writer writer;
    writer.U8(static_cast<std::uint8_t>(Request::kOp));
    WriteFields(writer, request);
    return writer.Take();
}

// The request's fields from the bytes after its operation byte.
template <SessionRequest Request>
std::optional<Request> DecodeRequest(std::span<const std::uint8_t> fields)
{
    Reader reader(fields);
    return ReadFields<Request>(reader);
}

// An Ok reply's status byte and fields.
template <Described Reply>
std::vector<std::uint8_t> EncodeReply(const Reply& reply)
{
    Writer writer;
    writer.U8(static_cast<std::uint8_t>(Status::Ok));
    WriteFields(writer, reply);
    return writer.Take();
}

} // namespace ce::session
