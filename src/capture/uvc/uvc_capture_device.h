#pragma once

#include "capture/capture_device.h"
#include "platform/usb/usb_device_info.h"

#include <atomic>
#include <memory>

namespace kelvarion {

class LibusbBus;
class LibusbCameraConnection;

// A USB video-class camera streamed through libuvc, on the connection it shares with the LED
// control. The connection is opened on first use; formats come from the UVC descriptors.
// Thread: main; frames are handed over on libuvc's stream thread.
class UvcCaptureDevice final : public CaptureDevice {
public:
    // The bus must outlive the device.
    UvcCaptureDevice(LibusbBus& bus, UsbDeviceInfo info);
    ~UvcCaptureDevice() override;

    const UsbDeviceInfo& usbDevice() const { return info_; }

    QString uniqueID() const override;
    QString localizedName() const override;
    bool isConnected() const override { return connected_; }
    std::vector<CaptureDeviceFormat> formats() const override;
    int activeFormatIndex() const override;
    bool lockForConfiguration() override;
    void unlockForConfiguration() override { locked_ = false; }
    bool setActiveFormat(int index) override;
    bool openForCapture() override;
    bool startStreaming(FrameHandler handler) override;
    void stopStreaming() override;
    bool isStreaming() const override { return streaming_; }

    // The camera was unplugged: its stream is stopped and nothing opens it any more.
    void markDisconnected();

private:
    bool ensureOpen() const;
    bool startFormat(int index, const FrameHandler& handler);

    LibusbBus& bus_;
    const UsbDeviceInfo info_;
    mutable std::shared_ptr<LibusbCameraConnection> connection_;
    mutable std::vector<CaptureDeviceFormat> formats_;
    mutable int activeFormat_ = -1;
    bool connected_ = true;
    bool locked_ = false;
    bool streaming_ = false;
    FrameHandler handler_;
};

} // namespace kelvarion
