// Every described request of the desktop session, from its description
// alone: it round-trips, its longest form is exactly its kind's bound, and
// a frame one byte past the bound is refused.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "session/request_frame.h"
#include "session/requests.h"
#include "session/wire.h"

namespace {

using namespace ce::session;

// Each field at its longest, numbers from a counter so that no two are alike.
template <typename Member>
void FillLongest(Member& value, std::uint32_t most, std::uint32_t& counter)
{
    // Counted before the type is looked at, so a bool or a WindowReport uses up a number too. The
    // first field gets 1: a string there is all 'b', and a string in the second field is all 'c'.
    ++counter;
    // Only the two string types use `most`. The last branch takes each remaining type by a cast
    // that keeps the low bits, so a 32-bit first field becomes 0x50607081.
    if constexpr (std::is_same_v<Member, bool>)
        value = true;
    else if constexpr (std::is_same_v<Member, std::string>)
        value = std::string(most, static_cast<char>('a' + counter % 26));
    else if constexpr (std::is_same_v<Member, std::u16string>)
        value = std::u16string(most, static_cast<char16_t>(u'a' + counter % 26));
    else if constexpr (std::is_same_v<Member, WindowReport>)
        value.program = "filled";
    else
        value = static_cast<Member>(0x1020304050607080ull + counter);
}

// Works for requests and replies alike: kFields pairs each member with its bound, and FillLongest
// picks the value by the member's type.
template <typename Message>
Message Longest()
{
    Message message{};
    std::uint32_t counter = 0;
    // The comma fold runs left to right, so the counter follows the order of the description. For
    // a message without fields the fold is empty and the value-initialised message comes back as
    // it is.
    std::apply([&](const auto&... field) { (FillLongest(message.*(field.member), field.most, counter), ...); },
               Message::kFields);
    return message;
}

// The declared length is a parameter of its own, not taken from the request, so a caller can
// announce more bytes than it hands over.
std::vector<std::uint8_t> Framed(std::uint32_t declared, const std::vector<std::uint8_t>& request)
{
    std::vector<std::uint8_t> bytes = Writer().U32(declared).Take();
    bytes.insert(bytes.end(), request.begin(), request.end());
    return bytes;
}

TEST(RequestTable, EveryDescribedRequestRoundTripsAndItsBoundRefusesOneByteOver)
{
    std::set<int> ops;
    // The lambda runs once per request type. A failed ASSERT returns from the lambda only: it
    // skips the rest of that request's checks, and the later requests still run.
    ForEachRequest([&]<typename Request>() {
        const Op op = Request::kOp;
        SCOPED_TRACE(static_cast<int>(op));
        // insert gives false for a number already in the set, so two request types sharing an
        // operation fail here.
        EXPECT_TRUE(ops.insert(static_cast<int>(op)).second) << "one description an operation";

        const Request longest = Longest<Request>();
        const std::vector<std::uint8_t> bytes = Encode(longest);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(bytes.front(), static_cast<std::uint8_t>(op));
        ASSERT_TRUE(MostRequestBytes(op));
        EXPECT_EQ(bytes.size(), *MostRequestBytes(op)) << "the longest request is exactly the bound";

        // DecodeRequest takes the fields without the operation byte in front. This is a view into
        // `bytes`, which must stay unchanged while it is used.
        const std::span<const std::uint8_t> fields = std::span<const std::uint8_t>(bytes).subspan(1);
        const std::optional<Request> decoded = DecodeRequest<Request>(fields);
        ASSERT_TRUE(decoded);
        // Compared as encoded bytes, so the test needs no equality operator on the request types.
        EXPECT_EQ(Encode(*decoded), bytes);

        // A byte more or less is no request of the kind.
        std::vector<std::uint8_t> longer(fields.begin(), fields.end());
        longer.push_back(0);
        EXPECT_FALSE(DecodeRequest<Request>(longer));
        // A request without fields, such as the hello that encodes to {1}, has nothing to cut off,
        // and size() - 1 would wrap round.
        if (!fields.empty()) {
            EXPECT_FALSE(DecodeRequest<Request>(fields.first(fields.size() - 1)));
        }

        // The frame takes the bound whole and refuses one byte over it.
        RequestFrame whole;
        // Take returns how many bytes it used: the four of the length, then the request.
        EXPECT_EQ(whole.Take(Framed(static_cast<std::uint32_t>(bytes.size()), bytes)), 4 + bytes.size());
        EXPECT_EQ(whole.GetState(), RequestFrame::State::Complete);
        EXPECT_EQ(whole.Request(), bytes);
        RequestFrame over;
        // Announces one byte over the bound but supplies only the bound's worth. For the hello
        // that is a length of 2 followed by the single byte 1. The refusal therefore has to come
        // from the length and the operation, without waiting for the last byte.
        over.Take(Framed(static_cast<std::uint32_t>(bytes.size() + 1), bytes));
        EXPECT_EQ(over.GetState(), RequestFrame::State::Refused);
        EXPECT_EQ(over.Refusal(), "the request is longer than its kind can be");

        // The reply round-trips within its kind's bound.
        using Reply = typename Request::Reply;
        const Reply reply = Longest<Reply>();
        const std::vector<std::uint8_t> answer = EncodeReply(reply);
        // At most, where the request had to be equal: FillLongest gives a WindowReport just a
        // short program name, so a reply holding one need not be at its longest.
        EXPECT_LE(answer.size(), MostReplyBytes(op));
        // Skips the leading byte, which EncodeReply puts before the fields.
        Reader reader(std::span<const std::uint8_t>(answer).subspan(1));
        const std::optional<Reply> read = ReadFields<Reply>(reader);
        ASSERT_TRUE(read);
        EXPECT_EQ(EncodeReply(*read), answer);
    });
    // Together with the duplicate check above, this shows that each entry of Requests was visited
    // and brought an operation of its own.
    EXPECT_EQ(ops.size(), std::tuple_size_v<Requests>);
    // Goes through each value a byte can hold, so a bound for an operation that no request
    // describes fails as well as a missing one.
    for (int op = 0; op < 256; ++op)
        EXPECT_EQ(MostRequestBytes(static_cast<Op>(op)).has_value(), ops.contains(op)) << op;
}

// A text one unit past its field's bound is no request, even where the
// frame's bound would let it through (the other text short).
TEST(RequestTable, ATextPastItsBoundIsRefusedWithinTheFrame)
{
    // The title is one unit too long while the other text is empty, which leaves the whole request
    // room under its bound.
    FindWindowRequest find{true, u"", true, std::u16string(kMaxFindText + 1, u't')};
    std::vector<std::uint8_t> bytes = Encode(find);
    // Without this the refusal below could come from the total size and would say nothing about
    // the field's own bound.
    ASSERT_LE(bytes.size(), *MostRequestBytes(Op::FindWindow));
    EXPECT_FALSE(DecodeRequest<FindWindowRequest>(std::span<const std::uint8_t>(bytes).subspan(1)));
    // Now the title has exactly kMaxFindText units and nothing else has changed, so the length
    // alone decided the refusal.
    find.title.pop_back();
    bytes = Encode(find);
    EXPECT_TRUE(DecodeRequest<FindWindowRequest>(std::span<const std::uint8_t>(bytes).subspan(1)));
}

// What each request takes beyond its wire form, as its description says.
TEST(RequestTable, ValuesOutsideWhatARequestTakesAreNotWellFormed)
{
    struct Case {
        const char* what;
        bool wellFormed;
        bool expected;
    };
    // Limits are tried on the edge and one past it: 32767 and -32768 are both taken, 32768 is not.
    // A wheel may turn either way but not by 0. Window 0 is accepted for a picture, where it
    // stands for the whole screen.
    const Case cases[] = {
        {"a tap at the corners of the range", WellFormed(TapRequest{32767, -32768}), true},
        {"a tap past the range", WellFormed(TapRequest{32768, 0}), false},
        {"no key", WellFormed(KeyRequest{0, 0}), false},
        {"a key past the virtual keys", WellFormed(KeyRequest{0xFF, 0}), false},
        {"every modifier", WellFormed(KeyRequest{0x41, kShiftKey | kControlKey | kAltKey}), true},
        {"an unknown modifier", WellFormed(KeyRequest{0x41, 8}), false},
        {"a wheel that does not turn", WellFormed(WheelRequest{1, 1, 0}), false},
        {"a wheel turned back", WellFormed(WheelRequest{1, 1, -120}), true},
        {"no character", WellFormed(CharRequest{0}), false},
        {"past UTF-16", WellFormed(CharRequest{0x10000}), false},
        {"a message past 16 bits", WellFormed(BroadcastRequest{0x10000, 0, 0}), false},
        {"a window handle", WellFormed(ShowWindowRequest{0x12, 5}), true},
        {"not a window handle", WellFormed(ShowWindowRequest{0xFFFF, 5}), false},
        {"the whole screen", WellFormed(WritePngRequest{0, "/p.png"}), true},
        {"a hello takes nothing to check", WellFormed(HelloRequest{}), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.wellFormed, c.expected) << c.what;
}

// The bytes a peer of an earlier build sends and reads, field by field.
TEST(RequestTable, TheWireFormIsTheSessionsOwn)
{
    // Gives the operation as the single byte that starts an encoded request.
    auto op = [](Op value) { return static_cast<std::uint8_t>(value); };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> encoded;
        std::vector<std::uint8_t> expected;
    };
    // The expected bytes are put together from Writer calls in wire order, not from the
    // descriptions. Swapping two fields in a description would still round-trip, but it fails
    // here. A tap at 3, -4 is the operation byte, then 3 and -4 as 32-bit values; replies start
    // with 0 instead of an operation.
    const Case cases[] = {
        {"hello", Encode(HelloRequest{}), {1}},
        {"find", Encode(FindWindowRequest{true, u"c", false, u""}),
         Writer().U8(op(Op::FindWindow)).U8(1).Text16(u"c").U8(0).Text16(u"").Take()},
        {"show", Encode(ShowWindowRequest{0x12, 5}), Writer().U8(op(Op::ShowWindow)).U64(0x12).I32(5).Take()},
        {"foreground", Encode(SetForegroundRequest{0x22}), Writer().U8(op(Op::SetForeground)).U64(0x22).Take()},
        {"is window", Encode(IsWindowRequest{0x32}), Writer().U8(op(Op::IsWindow)).U64(0x32).Take()},
        {"text", Encode(GetWindowTextRequest{0x42, 80}), Writer().U8(op(Op::GetWindowText)).U64(0x42).I32(80).Take()},
        {"broadcast", Encode(BroadcastRequest{0x401, 7, -8}),
         Writer().U8(op(Op::Broadcast)).U32(0x401).U64(7).I64(-8).Take()},
        {"report", Encode(ReportRequest{}), {8}},
        {"picture", Encode(WritePngRequest{0x52, "/tmp/p.png"}),
         Writer().U8(op(Op::WritePng)).U64(0x52).Text("/tmp/p.png").Take()},
        {"tap", Encode(TapRequest{3, -4}), Writer().U8(op(Op::Tap)).I32(3).I32(-4).Take()},
        {"key", Encode(KeyRequest{0x0D, kShiftKey}), Writer().U8(op(Op::Key)).U32(0x0D).U32(kShiftKey).Take()},
        {"idle", Encode(WaitIdleRequest{}), {12}},
        {"wheel", Encode(WheelRequest{1, 2, -3}), Writer().U8(op(Op::Wheel)).I32(1).I32(2).I32(-3).Take()},
        {"char", Encode(CharRequest{u'x'}), Writer().U8(op(Op::Char)).U32(u'x').Take()},
        {"close", Encode(CloseRequest{}), {15}},
        {"hello reply", EncodeReply(HelloReply{"p", 2}), Writer().U8(0).Text("p").U32(2).Take()},
        {"handle reply", EncodeReply(HandleReply{0x62}), Writer().U8(0).U64(0x62).Take()},
        {"flag reply", EncodeReply(FlagReply{1}), Writer().U8(0).I32(1).Take()},
        {"text reply", EncodeReply(TextReply{u"ab"}), Writer().U8(0).Text16(u"ab").Take()},
        {"empty reply", EncodeReply(NoFields{}), {0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.encoded, c.expected) << c.what;
}

} // namespace
