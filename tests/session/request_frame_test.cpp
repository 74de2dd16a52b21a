/*
 * Checks how a request frame takes in bytes: a 4-byte length, then a payload whose first byte is
 * the operation. One test feeds a valid request bytewise and whole, with a foreign byte behind it;
 * the other feeds lengths and operations that must be refused early. Both compare how many bytes
 * Take consumed, since that count shows where the frame stopped reading.
 */
#include <gtest/gtest.h>

#include <vector>

#include "session/request_frame.h"
#include "session/wire.h"

namespace {

using ce::session::Op;
using ce::session::RequestFrame;
using State = RequestFrame::State;

// The declared length is independent of the payload's real size, so a case can claim 4 GB and
// supply one byte.
std::vector<std::uint8_t> Bytes(std::uint32_t declared, std::vector<std::uint8_t> payload)
{
    std::vector<std::uint8_t> bytes = ce::session::Writer().U32(declared).Take();
    for (std::uint8_t byte : payload)
        bytes.push_back(byte);
    return bytes;
}

// Fed one byte at a time, as a slow peer sends it: the frame never asks for
// more than it can use and never takes the next frame's bytes.
TEST(RequestFrame, ReadsAsBytesArriveAndStopsAtTheFrameEnd)
{
    auto tap = ce::session::Writer().U8(static_cast<std::uint8_t>(Op::Tap)).I32(3).I32(4).Take();
    auto stream = Bytes(static_cast<std::uint32_t>(tap.size()), tap);
    stream.push_back(0xAB); // the start of whatever follows

    RequestFrame frame;
    std::size_t used = 0;
    for (std::size_t i = 0; i < stream.size(); ++i) {
        // The last byte belongs to the next frame, so it is left out of the bound. The length
        // takes 4 bytes and the tap 1 + 4 + 4 = 9, so after 13 bytes nothing more may be wanted
        // and the fourteenth is not taken.
        EXPECT_LE(frame.Wanted(), stream.size() - 1 - used);
        used += frame.Take(std::span<const std::uint8_t>(&stream[i], 1));
    }
    EXPECT_EQ(used, stream.size() - 1);
    EXPECT_EQ(frame.GetState(), State::Complete);
    EXPECT_EQ(frame.Wanted(), 0u);
    EXPECT_EQ(frame.Request(), tap);

    RequestFrame whole;
    EXPECT_EQ(whole.Take(stream), stream.size() - 1);
    EXPECT_EQ(whole.Request(), tap);
}

TEST(RequestFrame, RefusesOnTheOperationByteWhatItsKindCannotNeed)
{
    constexpr auto find = static_cast<std::uint8_t>(Op::FindWindow);
    const std::uint32_t longestFind = *ce::session::MostRequestBytes(Op::FindWindow);
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        State state;
        std::size_t used; // of the bytes given
    };
    // A zero length is refused after its 4 bytes; the other refusals need the operation byte too,
    // hence 5. The unfinished find uses 4 + 3 = 7, and the hello stops at 4 + 1 = 5, leaving the 9
    // unread.
    const Case cases[] = {
        {"nothing declared", Bytes(0, {1}), State::Refused, 4},
        {"unknown operation", Bytes(5, {0xEE, 1, 2, 3, 4}), State::Refused, 5},
        {"16 MB for a find", Bytes(16u << 20, {find, 1, 2, 3}), State::Refused, 5},
        {"one byte past the longest find", Bytes(longestFind + 1, {find}), State::Refused, 5},
        {"4 GB for a hello", Bytes(0xFFFFFFFF, {static_cast<std::uint8_t>(Op::Hello)}), State::Refused, 5},
        {"the longest find, its start", Bytes(longestFind, {find, 1, 2}), State::Reading, 7},
        {"a hello", Bytes(1, {static_cast<std::uint8_t>(Op::Hello), 9}), State::Complete, 5},
    };
    for (const auto& c : cases) {
        RequestFrame frame;
        EXPECT_EQ(frame.Take(c.bytes), c.used) << c.what;
        EXPECT_EQ(frame.GetState(), c.state) << c.what;
        if (c.state == State::Refused) {
            EXPECT_FALSE(frame.Refusal().empty()) << c.what;
            EXPECT_EQ(frame.Wanted(), 0u) << c.what;
        }
        // Room is kept for no more than the kind can need.
        EXPECT_LE(frame.Request().capacity(), longestFind) << c.what;
    }
}

} // namespace
