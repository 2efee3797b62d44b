#pragma once

#include "camera_profile.h"
#include "frame_source.h"
#include "sim/control_responder.h"
#include "usbip_device.h"
#include "uvc_descriptors.h"
#include "uvc_streamer.h"

#include <atomic>
#include <functional>
#include <memory>
#include <set>

namespace kelvarion::emu {

// The whole emulated camera behind the USB/IP server: standard requests from its descriptors,
// the streaming interface's requests and video URBs to the streamer, and every other control
// request (vendor GPIO requests, extension units) to the camera's control responder, the
// register-level model. A request the responder times out (usbstatus::kTimeout) gets no answer:
// its URB stays pending until the host unlinks it. The responder is made afresh at every
// import: a plug-in is a power-up.
// Thread: the server's connection thread (the streamer has its own).
class EmulatedCamera final : public UsbipDevice {
public:
    using ResponderFactory = std::function<std::unique_ptr<sim::ControlResponder>()>;

    EmulatedCamera(CameraProfile profile, ResponderFactory makeResponder, FrameSource& frames,
                   bool verbose);

    usbip::DeviceRecord record() const override;
    void connected(UrbSink& sink) override;
    void submit(usbip::Urb urb) override;
    bool unlink(std::uint32_t seqnum) override;
    void disconnected() override;

    UvcStreamer::Stats streamStats() const { return streamer_.stats(); }

private:
    // False when the request is left unanswered.
    bool control(usbip::Urb& urb);
    int standardRequest(const ControlRequest& r, std::span<std::uint8_t> data,
                        std::uint32_t& actual);
    int descriptor(std::uint16_t value, std::span<std::uint8_t> data, std::uint32_t& actual);

    CameraProfile profile_;
    UvcDescriptors descriptors_;
    ResponderFactory makeResponder_;
    std::unique_ptr<sim::ControlResponder> responder_;
    UvcStreamer streamer_;
    UrbSink* sink_ = nullptr;
    std::uint8_t configuration_ = 0;
    std::uint8_t streamingAlternate_ = 0;
    bool verbose_ = false;
    std::set<std::uint32_t> unanswered_; // control URBs left pending, by seqnum
};

} // namespace kelvarion::emu
