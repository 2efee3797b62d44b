#pragma once

#include "usbip_protocol.h"

#include <cstdint>

namespace kelvarion::emu {

// Where a device hands its finished URBs: the server turns each into a RET_SUBMIT.
// Thread: any; complete() is thread-safe.
class UrbSink {
public:
    virtual ~UrbSink() = default;
    virtual void complete(const usbip::Urb& urb) = 0;
};

// A device that the USB/IP server exports. submit() and unlink() arrive on the server's
// connection thread; a device may complete URBs later from its own threads.
class UsbipDevice {
public:
    virtual ~UsbipDevice() = default;
    virtual usbip::DeviceRecord record() const = 0;
    // A host imported the device; completions go to sink until disconnected().
    virtual void connected(UrbSink& sink) = 0;
    virtual void submit(usbip::Urb urb) = 0;
    // True when the URB was still pending and is now dropped without a RET_SUBMIT; false
    // when its RET_SUBMIT has already been sent (or it never existed).
    virtual bool unlink(std::uint32_t seqnum) = 0;
    // The connection ended: pending URBs are dropped, nothing is sent any more.
    virtual void disconnected() = 0;
};

} // namespace kelvarion::emu
