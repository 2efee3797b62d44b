#pragma once

#include "capture/capture_device_format.h"
#include "capture/raw_frame.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace kelvarion {

// A video capture device: its identity, its formats and the one active, and its stream.
// Implemented over libuvc for real cameras and by the synthetic source of the simulated camera.
// Thread: main; the frame handler is called on the device's own streaming thread.
class CaptureDevice {
public:
    using FrameHandler = std::function<void(RawFramePtr frame)>;

    virtual ~CaptureDevice() = default;

    // "0x%08x%04x%04x" of location, vendor and product ID for a USB camera.
    virtual QString uniqueID() const = 0;
    virtual QString localizedName() const = 0;
    virtual bool isConnected() const = 0;

    // The formats in the device's own order.
    virtual std::vector<CaptureDeviceFormat> formats() const = 0;
    // Position of the active format in formats(); -1 when the device has none.
    virtual int activeFormatIndex() const = 0;

    // Changing the active format needs the device locked for configuration; locking fails when
    // the device cannot be configured (gone, or in use elsewhere).
    virtual bool lockForConfiguration() = 0;
    virtual void unlockForConfiguration() = 0;
    // Makes the format at index active; a running stream goes on in the new format. False when
    // not locked, the index is not a format, or the camera refuses it: the old format stays.
    virtual bool setActiveFormat(int index) = 0;

    // Prepares the device for capture, as making a capture input of it does. False when it
    // cannot be opened.
    virtual bool openForCapture() = 0;
    // Streams the active format to the handler until stopStreaming(). False when the stream
    // cannot start.
    virtual bool startStreaming(FrameHandler handler) = 0;
    // Returns once the handler is not called any more.
    virtual void stopStreaming() = 0;
    virtual bool isStreaming() const = 0;
};

using CaptureDevicePtr = std::shared_ptr<CaptureDevice>;

} // namespace kelvarion
