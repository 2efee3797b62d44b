#pragma once

#include "platform/usb/control_channel.h"

#include <cstdint>
#include <span>

namespace kelvarion::sim {

// What a simulated USB device does with one control request: the register-level camera model
// implements it. Returns a usbstatus code; for a request from the device it fills data.
// Thread: main.
class ControlResponder {
public:
    virtual ~ControlResponder() = default;
    virtual int handle(const ControlRequest& request, std::span<std::uint8_t> data) = 0;
};

} // namespace kelvarion::sim
