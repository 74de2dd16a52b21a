// The walk over one received part of a netlink answer: which messages reach
// the visitor, and what ends the walk, as libmnl's walk answered before it.
#include <gtest/gtest.h>
#include <linux/netlink.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <ostream>
#include <span>
#include <vector>

#include "network/netlink_socket.h"

namespace {

constexpr unsigned kSequence = 77;
constexpr unsigned kPort = 5;
constexpr std::uint16_t kData = 20;   // any data message type
constexpr std::uint16_t kRefuse = 21; // the visitor stops on it, with errno from its payload

struct Message {
    std::uint16_t type;
    std::vector<std::int32_t> payload = {};
    std::uint16_t flags = 0;
    unsigned sequence = kSequence;
    unsigned port = kPort;
    // Else the length the header claims, in bytes.
    std::optional<std::uint32_t> length = std::nullopt;
};

// The messages one after another, each padded to four bytes, in an aligned
// buffer as a socket's receive buffer is; extra bytes at the end.
std::vector<std::byte> Part(const std::vector<Message>& messages, std::size_t extraBytes = 0)
{
    std::vector<std::byte> part;
    for (const Message& message : messages) {
        const std::size_t bytes = sizeof(nlmsghdr) + message.payload.size() * 4;
        nlmsghdr header{};
        header.nlmsg_len = message.length.value_or(static_cast<std::uint32_t>(bytes));
        header.nlmsg_type = message.type;
        header.nlmsg_flags = message.flags;
        header.nlmsg_seq = message.sequence;
        header.nlmsg_pid = message.port;
        const std::size_t at = part.size();
        part.resize(at + bytes);
        std::memcpy(part.data() + at, &header, sizeof header);
        if (!message.payload.empty())
            std::memcpy(part.data() + at + sizeof header, message.payload.data(), message.payload.size() * 4);
    }
    part.resize(part.size() + extraBytes, std::byte{0x5A});
    return part;
}

std::vector<std::byte> Cut(std::vector<std::byte> part, std::size_t bytes)
{
    part.resize(bytes);
    return part;
}

struct Walked {
    std::optional<int> result;
    std::vector<std::uint16_t> visited;
};

Walked Walk(const std::vector<std::byte>& bytes)
{
    std::vector<std::uint64_t> aligned((bytes.size() + 7) / 8);
    if (!bytes.empty())
        std::memcpy(aligned.data(), bytes.data(), bytes.size());
    Walked walked;
    auto visit = [](const nlmsghdr* message, void* context) {
        static_cast<Walked*>(context)->visited.push_back(message->nlmsg_type);
        if (message->nlmsg_type != kRefuse)
            return true;
        std::int32_t error = 0;
        if (message->nlmsg_len >= sizeof(nlmsghdr) + 4)
            std::memcpy(&error, reinterpret_cast<const std::byte*>(message) + sizeof(nlmsghdr), 4);
        errno = error;
        return false;
    };
    walked.result = ce::net::NetlinkSocket::WalkAnswer(std::as_bytes(std::span(aligned)).first(bytes.size()), kSequence,
                                                       kPort, visit, &walked);
    return walked;
}

struct Case {
    const char* name;
    std::vector<std::byte> part;
    std::optional<int> result; // empty: more parts to come
    std::vector<std::uint16_t> visited;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

std::vector<Case> Cases()
{
    const Message data{kData, {1, 2}};
    const Message done{NLMSG_DONE, {0}};
    return {
        {"Empty", Part({}), std::nullopt, {}},
        {"DataWithMoreToCome", Part({data, data}), std::nullopt, {kData, kData}},
        {"DataThenDone", Part({data, data, done}), 0, {kData, kData}},
        {"NothingAfterDone", Part({done, data}), 0, {}},
        {"Acknowledgement", Part({{NLMSG_ERROR, {0, 0, 0, 0, 0}}}), 0, {}},
        {"KernelErrorComesNegative", Part({data, {NLMSG_ERROR, {-ENOENT, 0, 0, 0, 0}}}), ENOENT, {kData}},
        {"ErrorGivenPositive", Part({{NLMSG_ERROR, {EPERM, 0, 0, 0, 0}}}), EPERM, {}},
        {"ErrorTooShortForItsRecord", Part({{NLMSG_ERROR, {-ENOENT}}}), EBADMSG, {}},
        {"NoopOverrunAndReservedTypesAreSkipped",
         Part({{NLMSG_NOOP}, {NLMSG_OVERRUN}, {7}, {15}, data, done}),
         0,
         {kData}},
        {"MessageOfAnotherPort", Part({data, {kData, {}, 0, kSequence, kPort + 1}}), ESRCH, {kData}},
        {"MessageOfNoPortIsTaken", Part({{kData, {}, 0, kSequence, 0}}), std::nullopt, {kData}},
        {"MessageOfAnotherSequence", Part({{kData, {}, 0, kSequence + 1}}), EPROTO, {}},
        {"MessageOfNoSequenceIsTaken", Part({{kData, {}, 0, 0}}), std::nullopt, {kData}},
        {"InterruptedDump", Part({data, {kData, {}, NLM_F_DUMP_INTR}}), EINTR, {kData}},
        {"VisitorStopsWithItsError", Part({data, {kRefuse, {ENOMEM}}, data}), ENOMEM, {kData, kRefuse}},
        {"VisitorStopsWithoutAnError", Part({{kRefuse, {0}}}), EPROTO, {kRefuse}},
        {"LengthPastThePartRefusesItWhole", Part({data, {kData, {}, 0, kSequence, kPort, 400}}), EBADMSG, {}},
        {"LengthBelowAHeader", Part({{kData, {}, 0, kSequence, kPort, 8}}), EBADMSG, {}},
        {"BytesTooFewForAHeaderAreLeft", Part({data}, 10), std::nullopt, {kData}},
        {"LastMessageWithoutItsPadding", Cut(Part({{kData, {1}, 0, kSequence, kPort, 17}}), 17), std::nullopt, {kData}},
        {"UnpaddedLengthsAreRoundedUp",
         Part({{kData, {1, 2}, 0, kSequence, kPort, 21}, {kRefuse, {EIO}}}),
         EIO,
         {kData, kRefuse}},
    };
}

class NetlinkWalk : public ::testing::TestWithParam<Case> {};

TEST_P(NetlinkWalk, VisitsAndEndsAsTheAnswerSays)
{
    const Case& c = GetParam();
    Walked walked = Walk(c.part);
    EXPECT_EQ(walked.result, c.result);
    EXPECT_EQ(walked.visited, c.visited);
}

INSTANTIATE_TEST_SUITE_P(Cases, NetlinkWalk, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
