#pragma once

#include "sim/control_responder.h"

#include <memory>

namespace kelvarion::emu {

// The rig's hung camera: the camera model answers the first `answered` requests, then none.
// Each request after those gets usbstatus::kTimeout, which the emulated camera turns into no
// answer at all: the URB stays pending until the host gives up and unlinks it. A plug-in makes
// a new responder, and so a camera that answers again. Thread: the model's.
class SilentResponder final : public sim::ControlResponder {
public:
    SilentResponder(std::unique_ptr<sim::ControlResponder> inner, long answered)
        : inner_(std::move(inner))
        , left_(answered) {}

    int handle(const ControlRequest& request, std::span<std::uint8_t> data) override {
        if (left_ <= 0)
            return usbstatus::kTimeout;
        --left_;
        return inner_->handle(request, data);
    }

private:
    std::unique_ptr<sim::ControlResponder> inner_;
    long left_;
};

} // namespace kelvarion::emu
