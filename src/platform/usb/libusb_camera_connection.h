#pragma once

#include "platform/usb/usb_bus.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

struct libusb_device;
struct libusb_device_handle;
struct uvc_context;
struct uvc_device_handle;
struct uvc_format_desc;
struct uvc_frame;

namespace kelvarion {

class LibusbContext;

// The usbstatus code of a libusb (or libuvc, whose codes match) error code; 0 and positive
// counts are success.
int usbStatusFromLibusb(int libusbResult);

// A control channel on an open libusb device handle: every request goes through
// libusb_control_transfer unchanged, with a 1000 ms timeout. An answer from the camera that is
// shorter than asked for is a success: the bytes that arrived replace the caller's and the rest
// keep the caller's presets, which the callers read as "not answered". A write that reaches the
// camera short is usbstatus::kShortTransfer. Once closed (or made without a handle) it sends
// nothing and returns usbstatus::kNotOpen. Thread: main.
class LibusbControlChannel final : public ControlChannel {
public:
    explicit LibusbControlChannel(libusb_device_handle* handle)
        : handle_(handle) {}

    int send(const ControlRequest& request, std::span<std::uint8_t> data) override;
    bool isOpen() const override { return handle_ != nullptr; }
    void close() override { handle_ = nullptr; }

    static constexpr unsigned kTimeoutMs = 1000;

private:
    libusb_device_handle* handle_;
};

// One frame as libuvc assembled it; the bytes are valid only during the callback.
struct UvcStreamFrame {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    int width = 0;
    int height = 0;
    bool mjpeg = false; // otherwise YUYV
    std::uint32_t sequence = 0;
};

// What to stream: the format kind, the frame size and the frame rate (frames per second, as the
// descriptors list it).
struct UvcStreamRequest {
    bool mjpeg = true;
    int width = 0;
    int height = 0;
    int fps = 0;
};

// One opened camera on the libusb backend. It owns the libuvc handle (which holds the libusb
// device handle and the claimed video-control interface) or, for a device without a video
// interface, a plain libusb handle. The control channel sends on that same handle, so the LED
// control and the video capture share one connection. Closing stops the video stream, closes the
// control channel and releases both handles. Thread: main; the frame callback runs on libuvc's
// stream thread.
class LibusbCameraConnection final : public CameraConnection {
public:
    using FrameCallback = std::function<void(const UvcStreamFrame&)>;

    // Opens the device; nullptr on failure with *status a usbstatus code (kAccess without
    // permission).
    static std::shared_ptr<LibusbCameraConnection> open(std::shared_ptr<LibusbContext> context,
                                                        libusb_device* device,
                                                        const UsbDeviceInfo& info, int* status);
    ~LibusbCameraConnection() override;
    LibusbCameraConnection(const LibusbCameraConnection&) = delete;
    LibusbCameraConnection& operator=(const LibusbCameraConnection&) = delete;

    const UsbDeviceInfo& device() const override { return info_; }
    DeviceInterface controlChannel() override { return channel_; }
    bool isOpen() const override { return channel_->isOpen(); }
    void close() override;

    // The video side; absent for a device that libuvc does not take as a camera.
    bool hasVideo() const { return uvcHandle_ != nullptr; }
    // The first of the camera's format descriptors (a linked list), nullptr without video.
    const uvc_format_desc* formatDescriptors() const;

    // Negotiates the format and starts streaming; the callback gets every frame on libuvc's
    // stream thread until stopStreaming() returns. A usbstatus code.
    int startStreaming(const UvcStreamRequest& request, FrameCallback callback);
    // Returns once no frame callback runs any more.
    void stopStreaming();
    bool isStreaming() const { return stream_ != nullptr; }

private:
    struct Stream;
    LibusbCameraConnection(std::shared_ptr<LibusbContext> context, UsbDeviceInfo info);
    static void onFrame(uvc_frame* frame, void* user);

    std::shared_ptr<LibusbContext> context_;
    UsbDeviceInfo info_;
    uvc_context* uvcContext_ = nullptr;
    uvc_device_handle* uvcHandle_ = nullptr;
    libusb_device_handle* plainHandle_ = nullptr; // opened without libuvc
    std::shared_ptr<LibusbControlChannel> channel_;
    std::unique_ptr<Stream> stream_;
};

} // namespace kelvarion
