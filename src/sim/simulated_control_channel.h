#pragma once

#include "platform/usb/control_channel.h"
#include "sim/control_responder.h"

namespace kelvarion::sim {

// A control channel whose requests a simulated device answers. Keeps the channel's contract:
// a closed channel sends nothing and returns usbstatus::kNotOpen, and the answer of a read is
// copied into the caller's buffer only when the request succeeded. Thread: main.
class SimulatedControlChannel final : public ControlChannel {
public:
    explicit SimulatedControlChannel(ControlResponder& responder)
        : responder_(&responder) {}

    int send(const ControlRequest& request, std::span<std::uint8_t> data) override;
    bool isOpen() const override { return responder_ != nullptr; }
    void close() override { responder_ = nullptr; }

private:
    ControlResponder* responder_;
};

} // namespace kelvarion::sim
