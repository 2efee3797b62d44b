#pragma once

#include "request_transcript.h"
#include "sim/control_responder.h"

#include <memory>

namespace kelvarion::emu {

// Passes every request to the camera model and writes it, with the model's answer, into a
// transcript. Thread: the model's.
class RecordingResponder final : public sim::ControlResponder {
public:
    RecordingResponder(std::unique_ptr<sim::ControlResponder> inner, RequestTranscript& transcript)
        : inner_(std::move(inner))
        , transcript_(transcript) {}

    int handle(const ControlRequest& request, std::span<std::uint8_t> data) override {
        const int status = inner_->handle(request, data);
        transcript_.record(request, data, status);
        return status;
    }

private:
    std::unique_ptr<sim::ControlResponder> inner_;
    RequestTranscript& transcript_;
};

} // namespace kelvarion::emu
