/*
 * Hands requests to the responder in a private buffer: a write passes a copy, so the caller's
 * bytes stay unchanged, and a read starts from zeros, not from the caller's old bytes.
 */
#include "sim/simulated_control_channel.h"

#include <algorithm>
#include <vector>

namespace kelvarion::sim {

int SimulatedControlChannel::send(const ControlRequest& request, std::span<std::uint8_t> data) {
    if (!responder_)
        return usbstatus::kNotOpen;
    if (!request.isIn()) {
        std::vector<std::uint8_t> payload(data.begin(), data.end());
        return responder_->handle(request, payload);
    }
    std::vector<std::uint8_t> answer(data.size(), 0);
    const int status = responder_->handle(request, answer);
    if (status == usbstatus::kSuccess)
        std::copy(answer.begin(), answer.end(), data.begin());
    return status;
}

} // namespace kelvarion::sim
