// The desktop session's requests made from their descriptions: the input
// picks a request kind and fills its fields one by one as the description
// lists them, and the request, encoded as a client encodes it and framed,
// goes the way a peer's bytes go (session_harness.h). So every kind is
// reached with fields of the right shape, which raw bytes rarely hit.
//
// Input: the first byte picks the slice size (1 to 64), the second the
// request kind (in the order of requests.h); then each field takes what it
// needs: a flag one byte, a number its width (zeros when the input runs
// out), a text a count byte and that many bytes or UTF-16 units.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "session/requests.h"
#include "session/wire.h"
#include "session_harness.h"

namespace {

class InputBytes {
public:
    explicit InputBytes(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    // Up to count bytes, zeros past the end.
    void Take(void* into, std::size_t count)
    {
        std::memset(into, 0, count);
        const std::size_t have = std::min(count, bytes_.size() - at_);
        std::memcpy(into, bytes_.data() + at_, have);
        at_ += have;
    }

    std::uint8_t Byte()
    {
        std::uint8_t value;
        Take(&value, 1);
        return value;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

template <typename Member>
void Fill(Member& value, InputBytes& input)
{
    if constexpr (std::is_same_v<Member, bool>)
        value = (input.Byte() & 1) != 0;
    else if constexpr (std::is_same_v<Member, std::string>) {
        value.resize(input.Byte());
        input.Take(value.data(), value.size());
    } else if constexpr (std::is_same_v<Member, std::u16string>) {
        value.resize(input.Byte());
        input.Take(value.data(), value.size() * sizeof(char16_t));
    } else
        input.Take(&value, sizeof(value));
}

template <typename Request>
std::vector<std::uint8_t> Described(InputBytes& input)
{
    Request request{};
    std::apply([&](const auto&... field) { (Fill(request.*(field.member), input), ...); }, Request::kFields);
    return ce::session::Encode(request);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    session_fuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::size_t slice = 1 + data[0] % 64;
    const std::size_t kind = data[1] % std::tuple_size_v<ce::session::Requests>;
    InputBytes input(std::span<const std::uint8_t>(data + 2, size - 2));
    std::vector<std::uint8_t> request;
    std::size_t index = 0;
    ce::session::ForEachRequest([&]<typename Request>() {
        if (index++ == kind)
            request = Described<Request>(input);
    });
    std::vector<std::uint8_t> stream = ce::session::Writer().U32(static_cast<std::uint32_t>(request.size())).Take();
    stream.insert(stream.end(), request.begin(), request.end());
    session_fuzz::Run(stream, slice);
    return 0;
}
