/*
 * Assembles one request from pieces of any size as a small state machine. Take copies bytes in the
 * steps that Wanted sets: the length, then the operation byte, then the remainder. For a declared
 * length of 9 those steps are 4, 1 and 8 bytes. Complete and Refused are final, since Take uses
 * nothing more after either.
 */
#include "session/request_frame.h"

#include <algorithm>
#include <cstring>

#include "session/wire.h"

namespace ce::session {

std::size_t RequestFrame::Wanted() const
{
    if (state_ != State::Reading)
        return 0;
    if (headerRead_ < sizeof(header_))
        return sizeof(header_) - headerRead_;
    // Until the operation byte is in, only it.
    if (request_.empty())
        return 1;
    return declared_ - request_.size();
}

std::size_t RequestFrame::Take(std::span<const std::uint8_t> bytes)
{
    std::size_t used = 0;
    while (state_ == State::Reading && used < bytes.size()) {
        std::size_t count = std::min(Wanted(), bytes.size() - used);
        const std::uint8_t* from = bytes.data() + used;
        used += count;
        if (headerRead_ < sizeof(header_)) {
            std::memcpy(header_ + headerRead_, from, count);
            headerRead_ += count;
            if (headerRead_ == sizeof(header_)) {
                // The length is copied in the machine's own byte order. Zero is refused here
                // because it leaves no room for the operation byte.
                std::memcpy(&declared_, header_, sizeof(declared_));
                if (declared_ == 0) {
                    state_ = State::Refused;
                    refusal_ = "empty request";
                }
            }
            continue;
        }
        // The kind is checked before completion is considered, so a one-byte request with an
        // unknown operation ends as refused and not as complete.
        bool first = request_.empty();
        request_.insert(request_.end(), from, from + count);
        if (first)
            CheckKind();
        if (state_ == State::Reading && request_.size() == declared_)
            state_ = State::Complete;
    }
    return used;
}

// Runs once, when the request holds just its operation byte, and either refuses the frame or makes
// room for the rest.
void RequestFrame::CheckKind()
{
    auto most = MostRequestBytes(static_cast<Op>(request_.front()));
    if (!most) {
        state_ = State::Refused;
        refusal_ = "unknown operation";
        return;
    }
    if (declared_ > *most) {
        state_ = State::Refused;
        refusal_ = "the request is longer than its kind can be";
        return;
    }
    // Bounded by the kind, not by what the peer declared beyond it.
    request_.reserve(declared_);
}

} // namespace ce::session
