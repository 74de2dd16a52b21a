#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace ce::session {

// One request frame, read as its bytes arrive: the 32-bit length, then the
// operation byte, which bounds the length the frame may declare, then the
// rest. Nothing is set aside for bytes that have not come, and a frame
// longer than its kind can need is refused before more of it is read.
class RequestFrame {
public:
    enum class State { Reading, Complete, Refused };

    // Takes bytes as they arrive; returns how many belong to the frame
    // (fewer than given once it is complete or refused).
    std::size_t Take(std::span<const std::uint8_t> bytes);
    // The most bytes the frame can still use, so a reader never takes the
    // next frame's.
    std::size_t Wanted() const;

    State GetState() const { return state_; }
    // Why the frame was refused.
    std::string_view Refusal() const { return refusal_; }
    // The request, operation byte first, once complete.
    const std::vector<std::uint8_t>& Request() const { return request_; }
    std::vector<std::uint8_t> TakeRequest() { return std::move(request_); }

private:
    void CheckKind();

    State state_ = State::Reading;
    std::uint8_t header_[4] = {};
    std::size_t headerRead_ = 0;
    std::uint32_t declared_ = 0;
    std::vector<std::uint8_t> request_;
    std::string_view refusal_;
};

} // namespace ce::session
