#pragma once

#include "sim/control_responder.h"

#include <memory>

namespace kelvarion::emu {

// The rig's deliberate fault: the camera model answers as usual, but the last byte of every
// extension-unit GET_CUR answer is wrong (XOR 0x5a). The rig's self-test runs the emulator with
// it to prove that the hardware tests notice a single wrong byte. Thread: the model's.
class FaultyResponder final : public sim::ControlResponder {
public:
    explicit FaultyResponder(std::unique_ptr<sim::ControlResponder> inner)
        : inner_(std::move(inner)) {}

    int handle(const ControlRequest& request, std::span<std::uint8_t> data) override {
        const int status = inner_->handle(request, data);
        constexpr std::uint8_t kClassInterfaceIn = 0xA1;
        constexpr std::uint8_t kGetCur = 0x81;
        if (status == usbstatus::kSuccess && request.requestType == kClassInterfaceIn &&
            request.request == kGetCur && (request.index >> 8) != 0 && !data.empty()) {
            data.back() ^= 0x5a;
        }
        return status;
    }

private:
    std::unique_ptr<sim::ControlResponder> inner_;
};

} // namespace kelvarion::emu
